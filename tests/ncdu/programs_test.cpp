// The export through the programs: disktree-scan --export then --import gives the scan's
// records byte for byte on hostile trees in every weighing; ncdu's and gdu's own exports of a
// tree read as disktree's scan of it weighs it; ncdu reads disktree's export back.

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files.h"
#include "process.h"
#include "records.h"
#include "scan_process.h"
#include "temp_tree.h"

namespace {

Captured RunChild(std::vector<std::string> argv, int timeoutMs = 120000) {
    ProcessOptions options;
    options.argv = std::move(argv);
    return runCaptured(options, timeoutMs);
}

// The scan tool's records with `args`, checked to have ended well.
std::string Records0(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::vector<std::string> argv{DISKTREE_SCAN, "-0"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Captured run = RunChild(argv);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(exitCode(run.status), 0) << run.err;
    if (err) {
        *err = run.err;
    }
    return run.out;
}

bool Have(const char* program) {
    return exitCode(RunChild({"sh", "-c", std::string("command -v ") + program}).status) == 0;
}

void MakeFifo(const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}

// A small tree with one of each: names to escape (quote, backslash, controls, DEL, a line
// feed, bytes that are not UTF-8 when `anyBytes`), hard links in one folder and across
// two, a link, a FIFO, an empty folder, a sparse file, a folder beside files.
void Fixture(TempTree& t, bool anyBytes) {
    t.dir("d");
    t.file("d/plain", 1234);
    t.file("d/q\"b\\s", 5);
    t.file("d/c\x01\x1f\t\nx", 6);
    if (anyBytes) {
        t.file("d/del\x7f", 7);
        t.file("d/bad\xff\xfe", 8);
    }
    t.file("d/linked", 3000);
    ASSERT_EQ(link(t.at("d/linked").c_str(), t.at("d/second").c_str()), 0);
    t.dir("e");
    ASSERT_EQ(link(t.at("d/linked").c_str(), t.at("e/third").c_str()), 0);
    t.link("../d/plain", "e/symlink");
    MakeFifo(t.at("e/fifo"));
    t.dir("e/empty");
    t.file("e/sparse", 50 << 20);
    t.chain(40, "deep", 99);
}

struct Weighing {
    const char* label;
    std::vector<std::string> options;
};

const std::vector<Weighing> kWeighings = {
    {"plain", {}},
    {"x", {"-x"}},
    {"diskUsage", {"--disk-usage"}},
    {"linksOnce", {"--links-once"}},
    {"xDiskUsage", {"-x", "--disk-usage"}},
    {"xLinksOnce", {"-x", "--links-once"}},
    {"diskUsageLinksOnce", {"--disk-usage", "--links-once"}},
    {"all", {"-x", "--disk-usage", "--links-once", "-j", "3"}},
};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void PrintTo(const Weighing& w, std::ostream* out) {
    *out << w.label;
}

class RoundTrip : public ::testing::TestWithParam<Weighing> {};

// Fault: an attribute the weighing needs is not written, a name comes back changed, a
// folder's place or order is lost, a deep tree breaks the writer or the reader.
TEST_P(RoundTrip, ImportGivesTheScansRecords) {
    const Weighing& w = GetParam();
    TempTree t;
    Fixture(t, true);
    t.chain(3000, "c", 1);
    // /dev holds mount points in most containers: -x has something to leave out.
    for (const std::string& root : {t.path(), std::string("/dev")}) {
        const std::string file = t.path() + ".json";
        const std::string scanned = Records0(With(w.options, {"--export", file, "--", root}));
        const std::string imported = Records0(With(w.options, {"--import", file}));
        EXPECT_EQ(imported, scanned) << root;
        EXPECT_FALSE(scanned.empty());
        unlink(file.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Weighings, RoundTrip, ::testing::ValuesIn(kWeighings),
                         [](const auto& info) { return std::string(info.param.label); });

// Fault: a file given as the root written as a file, which no reader takes as a root.
TEST(Export, AFileAsTheRootComesBack) {
    TempTree t;
    const std::string root = t.file("alone", 4321);
    const std::string file = t.path() + "/alone.json";
    // Said and weighed all the same: a root that is no folder cannot be listed.
    const Captured run = RunChild({DISKTREE_SCAN, "-0", "--export", file, "--", root});
    EXPECT_EQ(exitCode(run.status), 1);
    EXPECT_NE(run.err.find("not a folder"), std::string::npos) << run.err;
    EXPECT_EQ(Records0({"--import", file}), run.out);
    EXPECT_EQ(run.out, "4321\t" + root + std::string(1, '\0'));
}

// Fault: the export on standard output mixed with records, or not the same as in a file.
TEST(Export, ToStandardOutputIsTheExportAlone) {
    TempTree t;
    Fixture(t, true);
    const std::string file = t.path() + ".json";
    Records0({"--export", file, "--", t.path()});
    const Captured run = RunChild({DISKTREE_SCAN, "--export", "-", "--", t.path()});
    ASSERT_EQ(exitCode(run.status), 0) << run.err;
    // The timestamps may differ by a second: compare from the root on.
    const std::string written = readFile(file);
    ASSERT_NE(written.find("},\n"), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.find("},\n")), written.substr(written.find("},\n")));
    unlink(file.c_str());
}

// The names of the entries an export marks with read_error.
std::vector<std::string> ReadErrors(const std::string& json) {
    std::vector<std::string> names;
    for (std::size_t at = json.find("\"read_error\":true"); at != std::string::npos;
         at = json.find("\"read_error\":true", at + 1)) {
        const std::size_t name = json.rfind("{\"name\":\"", at) + 9;
        names.push_back(json.substr(name, json.find('"', name) - name));
    }
    return names;
}

// Fault: an export that marks other entries than those the scan says it could not read, or
// an export on standard output whose status hides them.
TEST(Export, ReadErrorsAreTheScansProblems) {
    if (std::string why = whyNoNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempTree t;
    chmod(t.path().c_str(), 0755);
    t.dir("closed");
    t.file("closed/hidden", 1000);
    t.dir("noSearch");
    t.file("noSearch/one", 10);
    t.file("sibling", 5);
    chmod(t.at("closed").c_str(), 0);
    chmod(t.at("noSearch").c_str(), 0644);
    ScanToolOptions asNobody;
    asNobody.asNobody = true;
    const ScanRun scan = runScanTool(t.path(), asNobody);
    asNobody.arguments = {"--export", "-"};
    const ScanRun exported = runScanTool(t.path(), asNobody);
    ASSERT_TRUE(exported.finished);
    EXPECT_EQ(exitCode(scan.status), 1) << scan.err;
    EXPECT_EQ(exitCode(exported.status), 1) << exported.err;
    EXPECT_EQ(exported.err, scan.err);
    EXPECT_EQ(std::count(scan.err.begin(), scan.err.end(), '\n'), 2) << scan.err;
    std::vector<std::string> marked = ReadErrors(exported.out);
    std::sort(marked.begin(), marked.end()); // in the order the file system lists them
    EXPECT_EQ(marked, (std::vector<std::string>{"closed", "one"}));
    // Marked, the entries weigh what the scan gave them.
    const std::string file = t.path() + ".json";
    writeFile(file, exported.out);
    EXPECT_EQ(Records0({"--import", file}), scan.out);
    unlink(file.c_str());
}

struct Tool {
    const char* label;
    bool linksOnce;
};

class NcduInterop : public ::testing::TestWithParam<Tool> {};

// Fault: a file ncdu writes is read with other weights than the scan's, or ncdu cannot read
// what disktree writes (it says so on stderr, yet exits 0).
TEST_P(NcduInterop, BothWaysTheSameEntriesAndWeights) {
    if (!Have("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed";
    }
    const std::vector<std::string> weighing = GetParam().linksOnce
                                                  ? std::vector<std::string>{"--links-once"}
                                                  : std::vector<std::string>{};
    TempTree t;
    Fixture(t, true);
    const std::string theirs = t.path() + ".ncdu.json";
    const Captured ncdu = RunChild({"ncdu", "-0", "-o", theirs, t.path()});
    ASSERT_EQ(exitCode(ncdu.status), 0) << ncdu.err;
    const std::string scanned = Records0(With(weighing, {"--", t.path()}));
    EXPECT_EQ(Records0(With(weighing, {"--import", theirs})), scanned);

    const std::string ours = t.path() + ".ours.json";
    const std::string again = t.path() + ".again.json";
    Records0({"--export", ours, "--", t.path()});
    const Captured back = RunChild({"ncdu", "-0", "-f", ours, "-o", again});
    EXPECT_EQ(exitCode(back.status), 0);
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(Records0(With(weighing, {"--import", again})), scanned);
    for (const std::string& f : {theirs, ours, again}) {
        unlink(f.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Weighings, NcduInterop,
                         ::testing::Values(Tool{"bytes", false}, Tool{"linksOnce", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// gdu: its own order and no folder sizes, so only what gdu keeps is compared: the set of
// paths, and the weight of every entry that is not a folder.
TEST(GduInterop, FilesWeighAsScanned) {
    if (!Have("gdu")) {
        GTEST_SKIP() << "gdu is not installed";
    }
    TempTree t;
    Fixture(t, false); // gdu rewrites bytes that are not UTF-8, and writes DEL raw
    const std::string theirs = t.path() + ".gdu.json";
    const Captured gdu = RunChild({"gdu", "-n", "-o", theirs, t.path()});
    ASSERT_EQ(exitCode(gdu.status), 0) << gdu.err;
    std::string error;
    const Records scanned = parseRecords(Records0({"--", t.path()}), error);
    const Records imported = parseRecords(Records0({"--import", theirs}), error);
    ASSERT_EQ(imported.size(), scanned.size());
    for (const auto& [path, weight] : scanned) {
        ASSERT_EQ(imported.count(path), 1u) << path;
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        if (!S_ISDIR(st.st_mode)) {
            EXPECT_EQ(imported.at(path), weight) << path;
        }
    }
    unlink(theirs.c_str());
}

} // namespace
