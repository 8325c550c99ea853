// The scan tool under a descriptor limit (as prlimit --nofile sets it), against the
// independent walk: from the few the scan needs up, every entry is there, at any thread
// count; below, one line says so.
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

#include "compare.h"
#include "temp_tree.h"

namespace {

// A comb 80 levels deep, a folder and a file beside each level: more levels than the
// lower limits leave descriptors to keep open.
void makeComb(TempTree& t) {
    std::string path = "comb";
    t.dir(path);
    for (int level = 0; level < 80; ++level) {
        t.file(path + "/f", level);
        t.dir(path + "/side");
        t.file(path + "/side/g", 1000 + level);
        path += "/d";
        t.dir(path);
    }
}

struct Case {
    int descriptors; // RLIMIT_NOFILE of the scan: 3 of them are its standard streams
    int threads;
};

class DescriptorLimit : public testing::TestWithParam<Case> {};

TEST_P(DescriptorLimit, EveryEntryIsThere) {
    TempTree t;
    makeComb(t);
    ScanToolOptions options;
    options.descriptorLimit = GetParam().descriptors;
    options.arguments = {"-j", std::to_string(GetParam().threads)};
    Records scanned;
    ASSERT_NO_FATAL_FAILURE(scanAndCompare(t.at("comb"), options, scanned));
}

INSTANTIATE_TEST_SUITE_P(Limits, DescriptorLimit,
                         testing::Values(Case{6, 1}, Case{6, 4}, Case{8, 2}, Case{12, 1},
                                         Case{20, 1}, Case{20, 2}, Case{40, 4}, Case{64, 8}),
                         [](const auto& info) {
                             return "nofile" + std::to_string(info.param.descriptors) + "_j" +
                                    std::to_string(info.param.threads);
                         });

// Two descriptors beside the standard streams: one line on stderr, status 1.
TEST(DescriptorLimit, TooFewAreSaidOnce) {
    TempTree t;
    makeComb(t);
    ScanToolOptions options;
    options.descriptorLimit = 5;
    const ScanRun run = runScanTool(t.at("comb"), options);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    EXPECT_EQ(run.err, "disktree-scan: too few file descriptors free to scan '" + t.at("comb") +
                           "' whole: raise the limit (ulimit -n)\n");
}

} // namespace
