// The scan tool under memcheck, on a small tree that takes every road of the scan: files,
// empty and nested directories, links, a FIFO, odd names and paths past PATH_MAX. The
// tree is kept until the program ends, so its blocks are still reachable at exit; that
// is expected and only reported. Errors and lost blocks, possibly lost ones included,
// fail.
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "records.h"
#include "scan_process.h"
#include "temp_tree.h"

namespace {

// The byte count of a "<kind>: N bytes in M blocks" line of the leak summary, or -1.
long long leakBytes(const std::string& log, const std::string& kind) {
    std::smatch m;
    std::regex line(kind + ": ([0-9,]+) bytes in");
    if (!std::regex_search(log, m, line)) {
        return -1;
    }
    std::string digits = m[1];
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    return std::stoll(digits);
}

void buildTree(TempTree& t) {
    t.file("a", 10);
    t.dir("sub");
    t.file("sub/b", 20);
    t.dir("sub/empty");
    t.link("..", "sub/up");
    t.link("missing", "dangling");
    mkfifo(t.at("fifo").c_str(), 0644);
    t.file("new\nline \xff", 3);
    // 20 levels of 240-byte names: the paths below run past PATH_MAX.
    std::string level(240, 'p');
    t.chain(20, level, 7);
}

TEST(Memcheck, ScanIsCleanAndLosesNothing) {
    TempTree t;
    buildTree(t);
    TempTree logs; // outside the scanned tree, which must not change between the runs
    const std::string log = logs.at("memcheck.log");

    ScanToolOptions plain;
    ScanRun reference = runScanTool(t.path(), plain);
    ASSERT_TRUE(reference.finished && WIFEXITED(reference.status) &&
                WEXITSTATUS(reference.status) == 0)
        << reference.err;

    ScanToolOptions checked;
    checked.wrapper = {DISKTREE_VALGRIND,
                       "--tool=memcheck",
                       "--leak-check=full",
                       "--show-leak-kinds=all",
                       "--errors-for-leak-kinds=definite,indirect,possible",
                       "--error-exitcode=99",
                       "--log-file=" + log};
    checked.timeoutSeconds = 240;
    ScanRun run = runScanTool(t.path(), checked);
    ASSERT_TRUE(run.finished) << "memcheck did not end";
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    const std::string report = text.str();
    ASSERT_TRUE(WIFEXITED(run.status)) << report;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;

    const bool allFreed = report.find("All heap blocks were freed") != std::string::npos;
    if (!allFreed) {
        EXPECT_EQ(leakBytes(report, "definitely lost"), 0) << report;
        EXPECT_EQ(leakBytes(report, "indirectly lost"), 0) << report;
        EXPECT_EQ(leakBytes(report, "possibly lost"), 0) << report;
    }
    std::cout << "[ memcheck ] still reachable at exit (the tree, kept by design): "
              << (allFreed ? 0 : leakBytes(report, "still reachable")) << " bytes\n";

    // Under memcheck the scan must still see the same tree.
    std::string error;
    Records expected = parseRecords(reference.out, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(parseRecords(run.out, error), expected) << error;
    EXPECT_GT(expected.size(), 25u);
}

} // namespace
