#include "startup.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "files.h"
#include "process.h"
#include "records.h"
#include "scan_process.h"
#include "scoped.h"
#include "temp_tree.h"
#include "tree_nodes.h"

namespace {

std::map<std::string, double> childWeights(Tree::SNode* node) {
    std::map<std::string, double> out;
    for (unsigned int i = 0; i < node->getNbChild(); ++i) {
        out[node->getChild(static_cast<int>(i))->getName()] =
            node->getChild(static_cast<int>(i))->weight;
    }
    return out;
}

double ownSize(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : -1;
}

class Scan : public testing::Test {
  protected:
    TempTree t;
    Tree::SNode* scan(const std::string& root) {
        ScanRoot(root.c_str());
        return tree->getRoot();
    }
};

TEST_F(Scan, FilesWeighTheirSizeDirectoriesTheSum) {
    t.file("a", 10);
    t.file("b", 20);
    t.dir("sub");
    t.file("sub/c", 5);
    t.dir("onlyEmpty");
    t.dir("onlyEmpty/empty");
    Tree::SNode* root = scan(t.path());
    EXPECT_STREQ(root->getName(), t.path().c_str());
    auto w = childWeights(root);
    EXPECT_EQ(w.size(), 4u); // no "." or ".."
    EXPECT_EQ(w["a"], 10);
    EXPECT_EQ(w["sub"], 5);
    // A directory holding only an empty directory weighs what is reported for that one.
    EXPECT_EQ(w["onlyEmpty"], ownSize(t.at("onlyEmpty/empty")));
    EXPECT_EQ(root->weight, 10 + 20 + 5 + ownSize(t.at("onlyEmpty/empty")));
}

struct BigCase {
    const char* label;
    long long size;
    int status;
};

void PrintTo(const BigCase& c, std::ostream* os) {
    *os << c.label;
}

class BigFiles : public testing::TestWithParam<BigCase> {};

// A disk-usage view must rank big files by their true size.
TEST_P(BigFiles, WeighTheirExactSize) {
    TempTree t;
    std::string p = t.file("big", GetParam().size);
    unsigned long long size = 7;
    EXPECT_EQ(FileSize(p.c_str(), &size), GetParam().status);
    EXPECT_EQ(size, static_cast<unsigned long long>(GetParam().size));
    ScanRoot(t.path().c_str());
    EXPECT_EQ(tree->getRoot()->weight, static_cast<double>(GetParam().size));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BigFiles,
                         testing::Values(BigCase{"two_GiB", 2147483648LL, 0},
                                         BigCase{"below_4GiB", 4294967295LL, 0},
                                         BigCase{"at_4GiB", 4294967296LL, 2},
                                         BigCase{"five_GB", 5000000000LL, 2},
                                         BigCase{"eight_GiB", 8589934592LL, 2}),
                         [](const auto& info) { return info.param.label; });

TEST(FileSize, UnreadableWritesNothing) {
    unsigned long long size = 1234;
    EXPECT_EQ(FileSize("/nonexistent/disktree/x", &size), 1);
    EXPECT_EQ(size, 1234u);
}

TEST_F(Scan, SumsStayExactPastFourGiB) {
    t.file("x", 5000000000LL);
    t.file("y", 3000000000LL);
    t.file("z", 1);
    Tree::SNode* root = scan(t.path());
    EXPECT_EQ(root->weight, 8000000001.0);
    EXPECT_GT(childNamed(root, "x")->weight, childNamed(root, "y")->weight);
}

TEST_F(Scan, LinksAreLeavesWeighingThemselves) {
    t.dir("d");
    t.file("d/f", 100);
    t.link("..", "d/up"); // to an ancestor
    t.link(".", "self");  // to its own directory
    t.link("missing", "dangling");
    Tree::SNode* root = scan(t.path());
    Tree::SNode* up = childNamed(childNamed(root, "d"), "up");
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->getNbChild(), 0u);
    EXPECT_EQ(up->weight, 2); // strlen("..")
    EXPECT_EQ(childNamed(root, "self")->getNbChild(), 0u);
    EXPECT_EQ(childNamed(root, "self")->weight, 1);
    EXPECT_EQ(childNamed(root, "dangling")->weight, 7);
    EXPECT_EQ(root->weight, 100 + 2 + 1 + 7);
}

TEST_F(Scan, SpecialFilesAreLeaves) {
    ASSERT_EQ(mkfifo(t.at("fifo").c_str(), 0644), 0);
    Tree::SNode* root = scan(t.path());
    ASSERT_NE(childNamed(root, "fifo"), nullptr);
    EXPECT_EQ(childNamed(root, "fifo")->getNbChild(), 0u);
    EXPECT_EQ(childNamed(root, "fifo")->weight, 0);
}

TEST_F(Scan, TrailingSeparatorDoublesItInChildPathsOnly) {
    t.dir("s");
    t.file("s/f", 3);
    Tree::SNode* root = scan(t.path() + "/");
    EXPECT_EQ(std::string(root->getName()), t.path() + "/");
    EXPECT_EQ(childNamed(childNamed(root, "s"), "f")->weight, 3);
}

struct ChildlessCase {
    const char* label;
    const char* relative; // root path below the fixture
    bool exists;
};

void PrintTo(const ChildlessCase& c, std::ostream* os) {
    *os << c.label;
}

class ChildlessRoot : public testing::TestWithParam<ChildlessCase> {};

// A root that yields no child weighs its own size, or 0 when that cannot be read.
TEST_P(ChildlessRoot, WeighsItsOwnSize) {
    TempTree t;
    t.dir("empty");
    t.file("file", 77);
    std::string root = t.at(GetParam().relative);
    ScanRoot(root.c_str());
    EXPECT_EQ(tree->getRoot()->getNbChild(), 0u);
    EXPECT_EQ(tree->getRoot()->weight, GetParam().exists ? ownSize(root) : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Roots, ChildlessRoot,
                         testing::Values(ChildlessCase{"empty_directory", "empty", true},
                                         ChildlessCase{"a_file", "file", true},
                                         ChildlessCase{"nothing", "missing", false}),
                         [](const auto& info) { return info.param.label; });

// Five thousand levels whose paths run far past PATH_MAX: every level is found, with
// its true weight, and nothing overflows the stack.
TEST_F(Scan, DeepChainPastThePathLimitIsComplete) {
    const int depth = 5000;
    std::string deepest = t.chain(depth, "dd", 12345);
    ASSERT_GT(deepest.size(), 15000u);
    Tree::SNode* node = scan(t.path());
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(node->getNbChild(), 1u) << "level " << level;
        ASSERT_EQ(node->weight, 12345) << "level " << level;
        node = node->getChild(0);
    }
    ASSERT_EQ(node->getNbChild(), 1u);
    EXPECT_STREQ(node->getChild(0)->getName(), "leaf");
    EXPECT_EQ(node->getChild(0)->weight, 12345);
}

TEST_F(Scan, NamesAreKeptAsBytes) {
    std::vector<std::string> names{"new\nline", "bad\xff", std::string(255, 'z'), " b l ",
                                   "\xd0\x94\xd0\xb0"};
    for (const auto& n : names) {
        t.file(n, 2);
    }
    Tree::SNode* root = scan(t.path());
    for (const auto& n : names) {
        ASSERT_NE(childNamed(root, n), nullptr) << n;
        EXPECT_EQ(childNamed(root, n)->weight, 2);
    }
}

// --- the root path from "chemin.txt" ---

struct ChoiceCase {
    const char* label;
    const char* content; // nullptr: no file
    const char* expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.label;
}

class RootPathFile : public testing::TestWithParam<ChoiceCase> {};

TEST_P(RootPathFile, FirstLineVerbatim) {
    TempTree t;
    std::string file = t.at("chemin.txt");
    if (GetParam().content) {
        writeFile(file, GetParam().content);
    }
    EXPECT_EQ(ReadRootPath(file.c_str()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, RootPathFile,
    testing::Values(ChoiceCase{"missing", nullptr, ""}, ChoiceCase{"empty", "", ""},
                    ChoiceCase{"empty_first_line", "\n/elsewhere\n", ""},
                    ChoiceCase{"crlf_and_more_lines", "D:/data\r\nsecond\r\n", "D:/data"},
                    ChoiceCase{"no_line_feed", "/a/b", "/a/b"},
                    ChoiceCase{"blanks_kept", "  /a b \t\n", "  /a b \t"},
                    ChoiceCase{"trailing_separator", "D:/data/\n", "D:/data/"},
                    ChoiceCase{"backslashes", "D:\\data\\\n", "D:\\data\\"},
                    ChoiceCase{"only_one_cr_removed", "x\r\r\n", "x\r"}),
    [](const auto& info) { return info.param.label; });

TEST(RootPathFile, UnreadableGivesEmpty) {
    TempTree t;
    t.dir("chemin.txt"); // a directory cannot be read as text
    EXPECT_EQ(ReadRootPath(t.at("chemin.txt").c_str()), "");
}

// The longest first line is taken whole, a CR LF after it too; one byte more is refused,
// however the file goes on.
struct LimitCase {
    const char* label;
    std::string content;
    std::size_t expectedLength; // of the root path; 0 with a problem
    bool problem;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.label;
}

class RootPathLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(RootPathLimit, LongestLineFits) {
    TempTree t;
    const std::string file = t.at("chemin.txt");
    writeFile(file, GetParam().content);
    std::string problem;
    const std::string root = ReadRootPath(file.c_str(), &problem);
    EXPECT_EQ(root.size(), GetParam().expectedLength);
    EXPECT_EQ(!problem.empty(), GetParam().problem) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
}

const std::string kLongest(kRootPathLimit, 'p');

INSTANTIATE_TEST_SUITE_P(
    Lengths, RootPathLimit,
    testing::Values(LimitCase{"FarPastPathMax", "/" + std::string(100000, 'a') + "\n", 100001,
                              false},
                    LimitCase{"Longest", kLongest, kRootPathLimit, false},
                    LimitCase{"LongestWithCrLf", kLongest + "\r\nnext\n", kRootPathLimit, false},
                    LimitCase{"OneTooLong", kLongest + "p", 0, true},
                    LimitCase{"OneTooLongThenLf", kLongest + "p\n", 0, true},
                    LimitCase{"OneTooLongThenCrLf", kLongest + "p\r\n", 0, true}),
    [](const auto& info) { return std::string(info.param.label); });

// A chemin.txt that is not a small regular file is said in one line on stderr, never a
// hang or memory without bound; the working directory is scanned instead, as for a
// missing file. Run as the scan tool in a child, so a hang is a failure, not a stuck test,
// and its memory watched, so a read without bound fails instead of filling memory.
struct HostileChemin {
    const char* label;
    std::function<void(const TempTree&)> make; // makes <root>/cwd/chemin.txt
    const char* said;                          // words of the one line; nullptr: no line
};

void PrintTo(const HostileChemin& c, std::ostream* os) {
    *os << c.label;
}

class CheminFile : public testing::TestWithParam<HostileChemin> {};

// Far more than a scan of a few entries holds, in any build; far less than a read of
// /dev/zero reaches within the test's time.
constexpr std::size_t kMemoryBound = 1u << 30;

// The resident memory of process `pid` now; 0 once it is gone.
std::size_t residentBytes(int pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST_P(CheminFile, SaidInOneLineAndNeverHangs) {
    TempTree t;
    t.dir("cwd");
    t.file("cwd/here", 5);
    GetParam().make(t);
    ProcessOptions options;
    options.argv = {DISKTREE_SCAN_TOOL};
    options.cwd = t.at("cwd");
    options.stdoutPath = t.at("out");
    options.stderrPath = t.at("err");
    Process scan;
    ASSERT_TRUE(scan.start(options));
    // Watched rather than capped (an address-space cap would stop a sanitizer build too):
    // killed at the first sight of memory without bound, or after 20 s.
    std::optional<int> status;
    std::size_t peak = 0;
    for (int round = 0; round < 400 && !status; ++round) {
        peak = std::max(peak, residentBytes(scan.pid()));
        if (peak > kMemoryBound) {
            break;
        }
        status = scan.wait(50);
    }
    scan.kill();
    ASSERT_LE(peak, kMemoryBound) << "memory without bound";
    ASSERT_TRUE(status.has_value()) << "still running after 20 s";
    const Captured run{true, *status, readFile(t.at("out")), readFile(t.at("err"))};
    EXPECT_EQ(exitCode(run.status), 0) << run.err;
    EXPECT_NE(run.out.find("here\n"), std::string::npos) << run.out;
    if (GetParam().said == nullptr) {
        EXPECT_EQ(run.err, "");
        return;
    }
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("chemin.txt"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheminFile,
    testing::Values(
        HostileChemin{
            "NamedPipe",
            [](const TempTree& t) { ASSERT_EQ(mkfifo(t.at("cwd/chemin.txt").c_str(), 0644), 0); },
            "named pipe"},
        HostileChemin{"LinkToDevZero",
                      [](const TempTree& t) { t.link("/dev/zero", "cwd/chemin.txt"); },
                      "character device"},
        HostileChemin{"Folder", [](const TempTree& t) { t.dir("cwd/chemin.txt"); }, "a folder"},
        HostileChemin{"HugeWithoutLineFeed",
                      [](const TempTree& t) { t.file("cwd/chemin.txt", 8LL << 30); },
                      "longer than 1 MiB"},
        HostileChemin{"DanglingLinkIsMissing",
                      [](const TempTree& t) { t.link("nowhere", "cwd/chemin.txt"); }, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

class StartUpIn : public testing::Test {
  protected:
    TempTree t;
    Tree::SNode* startIn(const std::string& dir) {
        ScopedCwd here(dir);
        StartUp();
        return tree->getRoot();
    }
};

// Without a root path the working directory is shown, its entries by bare name, and
// sizes and sub-listings come from there.
TEST_F(StartUpIn, NoChoiceShowsTheWorkingDirectory) {
    t.file("a", 11);
    t.dir("sub");
    t.file("sub/b", 22);
    Tree::SNode* root = startIn(t.path());
    EXPECT_STREQ(root->getName(), "");
    auto w = childWeights(root);
    EXPECT_EQ(w.size(), 2u);
    EXPECT_EQ(w["a"], 11);
    EXPECT_EQ(w["sub"], 22);
    EXPECT_EQ(root->weight, 33);
}

TEST_F(StartUpIn, EmptyWorkingDirectoryWeighsItself) {
    t.dir("w");
    Tree::SNode* root = startIn(t.at("w"));
    EXPECT_EQ(root->getNbChild(), 0u);
    EXPECT_EQ(root->weight, ownSize(t.at("w")));
}

TEST_F(StartUpIn, FirstLineNamesTheRoot) {
    t.dir("data");
    t.file("data/x", 9);
    t.dir("cwd");
    writeFile(t.at("cwd/chemin.txt"), t.at("data") + "\r\nignored\n");
    Tree::SNode* root = startIn(t.at("cwd"));
    EXPECT_EQ(std::string(root->getName()), t.at("data"));
    EXPECT_EQ(root->weight, 9);
}

// --- permissions, as a user the bits apply to ---

TEST(Permissions, RefusedDirectoriesDoNotHideTheirSiblings) {
    if (std::string why = whyNoNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempTree t;
    chmod(t.path().c_str(), 0755);
    t.dir("closed");
    t.file("closed/hidden", 1000);
    t.dir("noSearch");
    t.file("noSearch/one", 10);
    t.file("noSearch/two", 20);
    t.file("sibling", 5);
    chmod(t.at("closed").c_str(), 0);
    chmod(t.at("noSearch").c_str(), 0644);
    ScanToolOptions asNobody;
    asNobody.asNobody = true;
    ScanRun run = runScanTool(t.path(), asNobody);
    // Every record all the same, then status 1: not all could be read.
    ASSERT_TRUE(run.finished && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.err;
    // One line for the folder that cannot be listed, one per entry that cannot be read.
    EXPECT_NE(
        run.err.find("disktree-scan: cannot list '" + t.at("closed") + "': permission denied\n"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("disktree-scan: cannot read '" + t.at("noSearch/one") +
                           "': permission denied\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
    std::string error;
    Records records = parseRecords(run.out, error);
    ASSERT_TRUE(error.empty()) << error;
    // Cannot be listed: a leaf with its own size.
    EXPECT_EQ(records.count(t.at("closed/hidden")), 0u);
    EXPECT_EQ(records[t.at("closed")], ownSize(t.at("closed")));
    // Listed, but its entries' attributes cannot be read: each weighs 0.
    ASSERT_EQ(records.count(t.at("noSearch/one")), 1u);
    EXPECT_EQ(records[t.at("noSearch/one")], 0);
    EXPECT_EQ(records[t.at("noSearch/two")], 0);
    EXPECT_EQ(records[t.at("noSearch")], 0);
    EXPECT_EQ(records[t.at("sibling")], 5);
    EXPECT_EQ(records[t.path()], ownSize(t.at("closed")) + 5);
}

} // namespace
