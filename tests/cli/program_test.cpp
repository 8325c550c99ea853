// Both programs as a user starts them: help, version and errors on the right stream with
// the right status, and DIR taking the place of chemin.txt.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "files.h"
#include "process.h"
#include "scan_process.h"
#include "temp_tree.h"

namespace {

struct Outcome {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out, err;
};

// Runs `program` with `args` in `cwd`, without a display, output captured.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& cwd) {
    ProcessOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = inheritedEnvironment({"DISPLAY", "WAYLAND_DISPLAY"});
    options.cwd = cwd;
    const Captured run = runCaptured(options, 60000);
    return {run.finished ? exitCode(run.status) : -1, run.out, run.err};
}

std::size_t Lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) {
        n += c == '\n';
    }
    return n;
}

struct Answer {
    const char* label;
    std::vector<std::string> args;
    int status;
    bool usageOnStdout, usageOnStderr;
    std::string firstLine; // of stdout, or of stderr for an error
};

void PrintTo(const Answer& a, std::ostream* out) {
    *out << a.label;
}

class Answers : public ::testing::TestWithParam<std::tuple<const char*, Answer>> {};

TEST_P(Answers, RightStreamAndStatus) {
    const std::string program = std::get<0>(GetParam());
    const Answer& a = std::get<1>(GetParam());
    const std::string name = program.substr(program.rfind('/') + 1);
    TempTree cwd;
    const Outcome run = runProgram(program, a.args, cwd.path());
    EXPECT_EQ(run.status, a.status) << run.err;
    const std::string& shown = a.status == 2 ? run.err : run.out;
    std::string first = shown.substr(0, shown.find('\n'));
    std::string want = a.firstLine;
    for (std::size_t at; (at = want.find("NAME")) != std::string::npos;) {
        want.replace(at, 4, name);
    }
    EXPECT_EQ(first, want);
    const std::string usage = "usage: " + name + " [OPTIONS] [DIR]\n";
    EXPECT_EQ(run.out.find(usage) != std::string::npos, a.usageOnStdout) << run.out;
    EXPECT_EQ(run.err.find(usage) != std::string::npos, a.usageOnStderr) << run.err;
    if (a.status == 0) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_GT(Lines(run.err), 1u); // the error line, then the usage
    }
}

const Answer kAnswers[] = {
    {"Help", {"--help"}, 0, true, false, "usage: NAME [OPTIONS] [DIR]"},
    {"HelpShort", {"-h", "/nonexistent"}, 0, true, false, "usage: NAME [OPTIONS] [DIR]"},
    {"Version", {"--version"}, 0, false, false, "NAME " DISKTREE_VERSION},
    {"Unknown", {"--bogus"}, 2, false, true, "NAME: unknown option '--bogus'"},
    {"SecondDir", {"a", "b"}, 2, false, true, "NAME: more than one DIR: 'a' and 'b'"},
    {"BadJobs",
     {"-j", "x"},
     2,
     false,
     true,
     "NAME: option -j wants a whole number of threads, not 'x'"},
};

INSTANTIATE_TEST_SUITE_P(Programs, Answers,
                         ::testing::Combine(::testing::Values(DISKTREE_VIEWER, DISKTREE_SCAN),
                                            ::testing::ValuesIn(kAnswers)),
                         [](const auto& info) {
                             const std::string program = std::get<0>(info.param);
                             return std::string(program.find("disktree-scan") != std::string::npos
                                                    ? "Scan"
                                                    : "Viewer") +
                                    std::get<1>(info.param).label;
                         });

// The root's own record comes first: its weight, a tab, the root path.
std::string RootRecord(const Outcome& run) {
    return run.out.substr(0, run.out.find('\n'));
}

TEST(ScanTool, DirTakesThePlaceOfChemin) {
    TempTree t;
    t.dir("named");
    t.file("named/a", 7);
    t.dir("given");
    t.file("given/b", 11);
    writeFile(t.at("chemin.txt"), t.at("named") + "\n");

    const Outcome withDir = runProgram(DISKTREE_SCAN, {t.at("given")}, t.path());
    EXPECT_EQ(withDir.status, 0) << withDir.err;
    EXPECT_EQ(RootRecord(withDir), "11\t" + t.at("given"));

    const Outcome withoutDir = runProgram(DISKTREE_SCAN, {}, t.path());
    EXPECT_EQ(withoutDir.status, 0) << withoutDir.err;
    EXPECT_EQ(RootRecord(withoutDir), "7\t" + t.at("named"));
}

TEST(ScanTool, DirArrivesAsBytes) {
    TempTree t;
    const std::string dir = t.dir(" two  blanks \xFF\xFE ");
    t.file(" two  blanks \xFF\xFE /a", 5);
    const Outcome run = runProgram(DISKTREE_SCAN, {dir}, t.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "5\t" + dir + "\n5\t" + dir + "/a\n");
}

TEST(ScanTool, OptionsAfterDirAndNulRecords) {
    TempTree t;
    t.file("a", 3);
    const Outcome run = runProgram(DISKTREE_SCAN, {t.path(), "-j", "2", "-0"}, "/");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "3\t" + t.path() + '\0' + "3\t" + t.path() + "/a" + '\0');
}

// A root that cannot be listed: one line naming the bytes of the path as read and why,
// then the records of what there is, as before.
struct RootCase {
    const char* label;
    bool viaChemin;     // the path is the first line of chemin.txt, else DIR
    std::string suffix; // appended to the fixture's path
    std::string line;   // expected stderr, with ROOT for the fixture's path
};

void PrintTo(const RootCase& c, std::ostream* out) {
    *out << c.label;
}

class RootProblems : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootProblems, OneLineQuotingThePath) {
    TempTree t;
    t.dir("folder");
    t.file("folder/a", 4);
    t.file("file", 9);
    const RootCase& c = GetParam();
    const std::string root = t.path() + c.suffix;
    std::vector<std::string> args;
    if (c.viaChemin) {
        writeFile(t.at("chemin.txt"), root + "\r\nignored\n");
    } else {
        args.push_back(root);
    }
    const Outcome run = runProgram(DISKTREE_SCAN, args, t.path());
    std::string want = c.line;
    want.replace(want.find("ROOT"), 4, t.path());
    EXPECT_EQ(run.err, want);
    EXPECT_EQ(run.status, 1);                                       // the root could not be listed
    EXPECT_EQ(run.out.substr(run.out.find('\t') + 1), root + "\n"); // the root's own record
}

INSTANTIATE_TEST_SUITE_P(
    Roots, RootProblems,
    ::testing::Values(
        RootCase{"Missing", false, "/missing",
                 "disktree-scan: cannot list 'ROOT/missing': no such file or folder\n"},
        RootCase{"AFile", false, "/file", "disktree-scan: cannot list 'ROOT/file': not a folder\n"},
        RootCase{"BelowAFile", false, "/file/x",
                 "disktree-scan: cannot list 'ROOT/file/x': no such file or folder\n"},
        RootCase{"TrailingBlank", true, "/folder ",
                 "disktree-scan: cannot list 'ROOT/folder ' (the first line of chemin.txt): no "
                 "such file or folder\n"},
        RootCase{"TrailingTab", true, "/folder\t",
                 "disktree-scan: cannot list 'ROOT/folder\\x09' (the first line of chemin.txt): "
                 "no such file or folder\n"},
        RootCase{"Quoted", false, "/'folder'",
                 "disktree-scan: cannot list 'ROOT/\\'folder\\'': no such file or folder\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Fault: a root that is a link to itself was "error 87", a dangling one said nothing.
// Each named plainly, after which the root's record comes all the same, and status 1.
TEST(RootProblems, TheRootsOwnKindIsNamed) {
    TempTree t;
    t.link("nowhere", "dangling");
    t.link("loop", "loop");
    ASSERT_EQ(mkfifo(t.at("fifo").c_str(), 0644), 0);
    const std::pair<std::string, std::string> cases[] = {
        {t.at("dangling"), "a link to nothing"},         {t.at("loop"), "a loop of links"},
        {t.at("fifo"), "a named pipe, not a folder"},    {"/dev/null", "a device, not a folder"},
        {t.at("nonexistent"), "no such file or folder"},
    };
    for (const auto& [root, reason] : cases) {
        const Outcome run = runProgram(DISKTREE_SCAN, {root}, t.path());
        EXPECT_EQ(run.err, "disktree-scan: cannot list '" + root + "': " + reason + "\n");
        EXPECT_EQ(run.status, 1) << root;
        EXPECT_EQ(run.out.substr(run.out.find('\t') + 1), root + "\n");
    }
}

// A root given as a link to a folder is that folder, followed as du -H does: an empty one
// weighs the folder's own size, not the link's.
TEST(RootProblems, ALinkToAFolderIsFollowed) {
    TempTree t;
    t.dir("empty");
    t.link("empty", "link");
    struct stat st;
    ASSERT_EQ(stat(t.at("empty").c_str(), &st), 0);
    const Outcome run = runProgram(DISKTREE_SCAN, {t.at("link")}, t.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::to_string(st.st_size) + "\t" + t.at("link") + "\n");
}

TEST(RootProblems, ByteOrderMarkFromNotepadIsShown) {
    TempTree t;
    t.dir("folder");
    writeFile(t.at("chemin.txt"), "\xEF\xBB\xBF" + t.at("folder") + "\n");
    const Outcome run = runProgram(DISKTREE_SCAN, {}, t.path());
    EXPECT_EQ(run.err, "disktree-scan: cannot list '\\xEF\\xBB\\xBF" + t.at("folder") +
                           "' (the first line of chemin.txt): no such file or folder\n");
}

TEST(RootProblems, GoodRootsSayNothing) {
    TempTree t;
    t.dir("empty");
    t.dir("full");
    t.file("full/a", 1);
    t.link("full", "link");
    for (const std::string& root : {t.at("empty"), t.at("full"), t.at("full/"), t.at("link")}) {
        const Outcome run = runProgram(DISKTREE_SCAN, {root}, t.path());
        EXPECT_EQ(run.err, "") << root;
        EXPECT_EQ(run.status, 0) << root;
    }
    // An empty root is the working directory.
    EXPECT_EQ(runProgram(DISKTREE_SCAN, {""}, t.path()).err, "");
}

TEST(RootProblems, FolderWithoutReadPermission) {
    const std::string why = whyNoNobody();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    TempTree t;
    t.dir("closed");
    t.file("closed/a", 1);
    chmod(t.path().c_str(), 0755);
    chmod(t.at("closed").c_str(), 0311); // may be entered, not listed
    ScanToolOptions options;
    options.asNobody = true;
    const ScanRun run = runScanTool(t.at("closed"), options);
    EXPECT_EQ(run.err, "disktree-scan: cannot list '" + t.at("closed") + "': permission denied\n");
}

// Faults: the viewer scans (and checks the root) before finding there is no display.
TEST(Viewer, NoDisplayIsTheOnlyWordAndComesFirst) {
    TempTree t;
    const Outcome run = runProgram(DISKTREE_VIEWER, {t.at("missing")}, t.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "disktree: cannot open the window: no display (DISPLAY is not set)\n");
    EXPECT_EQ(run.out, "");
}

} // namespace
