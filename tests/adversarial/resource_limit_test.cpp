// Limits the system sets never abort the scan. A refused thread: as nobody under a limit
// of 1 to 8 processes (prlimit --nproc, which counts threads), the scan tool gives the
// records of the independent walk, exits 0 and says once on stderr that it went on with
// fewer threads than asked. Memory: under a limit of address space or of data, it either
// gives the walk's records or says it ran out of memory and exits 1, with no record. Before, the
// first refused thread or allocation ended it with an uncaught exception (exit 134).
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compare.h"
#include "oracle.h"
#include "temp_tree.h"
#include "treegen.h"

namespace {

struct LimitCase {
    int processes; // RLIMIT_NPROC of the scan, as nobody
    std::string threads;
};

class ThreadLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(ThreadLimit, TheScanGoesOnWithTheThreadsThereAre) {
    const LimitCase c = GetParam();
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: cannot run the scan as a user of its own under a limit";
    }
    const std::string why = whyNoNobody();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    TempTree t;
    chmod(t.path().c_str(), 0755);
    treegen::Options tree;
    tree.entries = 5000;
    tree.seed = 11;
    std::string error;
    ASSERT_TRUE(treegen::WriteTree(tree, t.path(), &error)) << error;

    ScanToolOptions options;
    options.asNobody = true;
    options.wrapper = {"prlimit", "--nproc=" + std::to_string(c.processes)};
    options.arguments = {"-j", c.threads};
    options.timeoutSeconds = 60;
    const ScanRun run = runScanTool(t.path(), options);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(exitCode(run.status), 0) << describeStatus(run.status) << ": " << run.err;
    const Records scanned = parseRecords(run.out, error);
    ASSERT_TRUE(error.empty()) << error;
    const Records expected = walkTreeAsNobody(t.path(), error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(scanned.size(), tree.entries + 1);
    EXPECT_TRUE(scanned == expected) << "the records differ from the walk's";
    // The limit counts every thread of nobody's: the scan's own process takes one, so at
    // most `processes` threads, and fewer if nobody runs anything else meanwhile.
    const std::regex said(
        "disktree-scan: only ([0-9]+) of ([0-9]+) threads could be started; the scan went "
        "on with \\1\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.err, m, said)) << "stderr: " << run.err;
    const int started = std::stoi(m[1]);
    EXPECT_GE(started, 1);
    EXPECT_LE(started, c.processes);
    EXPECT_EQ(m[2], c.threads);
}

INSTANTIATE_TEST_SUITE_P(Processes, ThreadLimit,
                         testing::Values(LimitCase{1, "8"}, LimitCase{2, "8"}, LimitCase{4, "64"},
                                         LimitCase{8, "64"}),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                             return "nproc" + std::to_string(info.param.processes) + "_j" +
                                    info.param.threads;
                         });

// Limits of memory around what the program, its threads' stacks and the tree need: some
// leave no room for a thread, some none for the tree, on one thread or in the pool.
struct MemoryCase {
    std::string resource; // prlimit's: as (address space), data (data and stacks)
    int mebibytes;
};

class MemoryLimit : public testing::TestWithParam<MemoryCase> {
  protected:
    static void SetUpTestSuite() {
        tree_ = new TempTree;
        treegen::Options options;
        options.entries = 20000;
        options.seed = 5;
        std::string error;
        ASSERT_TRUE(treegen::WriteTree(options, tree_->path(), &error)) << error;
        expected_ = new Records(walkTree(tree_->path()));
    }
    static void TearDownTestSuite() {
        delete expected_;
        delete tree_;
    }
    static TempTree* tree_;
    static Records* expected_;
};

TempTree* MemoryLimit::tree_ = nullptr;
Records* MemoryLimit::expected_ = nullptr;

TEST_P(MemoryLimit, TheScanEndsWellOrSaysItRanOutOfMemory) {
    const MemoryCase c = GetParam();
    for (const char* threads : {"1", "4"}) {
        ScanToolOptions options;
        options.wrapper = {"prlimit",
                           "--" + c.resource + "=" + std::to_string(c.mebibytes * 1024LL * 1024)};
        options.arguments = {"-j", threads};
        options.timeoutSeconds = 60;
        const ScanRun run = runScanTool(tree_->path(), options);
        ASSERT_TRUE(run.finished);
        ASSERT_TRUE(WIFEXITED(run.status))
            << "-j " << threads << ": " << describeStatus(run.status) << ": " << run.err;
        if (exitCode(run.status) == 1) {
            EXPECT_EQ(run.err, "disktree-scan: out of memory: the tree is too big to scan\n");
            EXPECT_EQ(run.out, "") << "-j " << threads;
            continue;
        }
        ASSERT_EQ(exitCode(run.status), 0) << "-j " << threads << ": " << run.err;
        std::string error;
        const Records scanned = parseRecords(run.out, error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_TRUE(scanned == *expected_)
            << "-j " << threads << ": records differ from the walk's";
    }
}

INSTANTIATE_TEST_SUITE_P(Memory, MemoryLimit,
                         testing::Values(MemoryCase{"as", 8}, MemoryCase{"as", 100},
                                         MemoryCase{"data", 8}, MemoryCase{"data", 20}),
                         [](const testing::TestParamInfo<MemoryCase>& info) {
                             return info.param.resource + std::to_string(info.param.mebibytes);
                         });

} // namespace
