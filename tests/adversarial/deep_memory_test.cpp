// Memory of a scan of a deep chain of long names: O(entries + depth x path) at any thread
// count. Each waiting folder once kept its whole path, depth² x name bytes in all.
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process.h"
#include "temp_tree.h"

namespace {

// The peak resident size, in KiB, of the scan tool run on `root` with `threads`, its
// records thrown away; -1 when it fails. Measured as the child of a child, alone.
long peakKiB(const std::string& root, int threads) {
    ProcessOptions measure;
    measure.body = [&]() {
        const pid_t scan = fork();
        if (scan == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            const std::string jobs = std::to_string(threads);
            execl(DISKTREE_SCAN_TOOL, "disktree-scan", "-0", "-j", jobs.c_str(), root.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (scan < 0 || wait4(scan, &status, 0, &usage) != scan || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            return 1;
        }
        std::printf("%ld\n", usage.ru_maxrss);
        std::fflush(stdout);
        return 0;
    };
    const Captured run = runCaptured(measure, 120 * 1000);
    return run.finished && exitCode(run.status) == 0 ? std::stol(run.out) : -1;
}

TEST(DeepChain, LongNamesCostTheSameMemoryAtAnyThreadCount) {
    TempTree t;
    // 1,200 levels of 255-byte names: paths up to 300 KiB; kept by every waiting folder,
    // 180 MB.
    t.chain(1200, std::string(255, 'n'), 1);
    const long one = peakKiB(t.path(), 1);
    ASSERT_GT(one, 0);
    for (int threads : {2, 4}) {
        const long several = peakKiB(t.path(), threads);
        ASSERT_GT(several, 0);
        EXPECT_LE(several, 3 * one)
            << "-j " << threads << ": " << several << " KiB, -j 1: " << one << " KiB";
    }
}

} // namespace
