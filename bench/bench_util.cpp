/*
 * Gives the benchmarks their measuring tools: timed child processes, alternating comparisons,
 * reusable trees on disk, and clock and memory readings. PairedRuns calls its two functions in
 * turn and reduces their Run results through Median. TreeOnDisk relies on a marker file written
 * last, so a later run can tell a finished tree from an interrupted one.
 */
#include "bench_util.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "treegen.h"

namespace fs = std::filesystem;

Run RunTimed(const ProcessOptions& options) {
    Run run;
    Process child;
    // Taken before the start, so the time includes launching the process; the end is read right
    // after the wait, before the memory figure is asked for.
    const auto start = std::chrono::steady_clock::now();
    if (!child.start(options)) {
        return run;
    }
    const std::optional<int> status = child.wait(-1);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A wait that gives no status counts as a failed run, like an exit code other than 0.
    run.ok = status && exitCode(*status) == 0;
    run.maxRssKiB = child.peakMemoryKiB();
    return run;
}

// Sorts its own copy, so the caller's order stays. {3, 1, 2} gives 2 and {4, 1, 3, 2} gives (2 +
// 3) / 2 = 2.5; the test for 0 comes first because n / 2 - 1 would wrap around on an empty sample.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Pair PairedRuns(const std::function<Run()>& ours, const std::function<Run()>& theirs, int rounds) {
    ours();
    theirs();
    std::vector<double> a, b, ratios;
    Pair p;
    for (int r = 0; r < rounds; ++r) {
        Run x, y;
        if (r % 2 == 0) {
            x = ours();
            y = theirs();
        } else {
            y = theirs();
            x = ours();
        }
        p.ok = p.ok && x.ok && y.ok;
        a.push_back(x.seconds);
        b.push_back(y.seconds);
        // Divided within the round, so a slowdown that hits both commands cancels out: 1 s against
        // 2 s and 2 s against 4 s both give 0.5.
        ratios.push_back(x.seconds / y.seconds);
    }
    p.ours = Median(a);
    p.theirs = Median(b);
    p.ratio = Median(ratios);
    return p;
}

std::string TreeOnDisk(const std::string& trees, std::uint64_t entries, const char* program) {
    const fs::path dir = fs::path(trees) / std::to_string(entries);
    // Without the marker, whatever an interrupted run left is removed and the tree is written
    // anew. The marker lies beside `tree`, not in it, so it does not add an entry to what is
    // measured.
    if (!fs::exists(dir / ".complete")) {
        fs::remove_all(dir);
        fs::create_directories(dir / "tree");
        std::printf("  writing the tree of %llu entries to %s ...\n",
                    static_cast<unsigned long long>(entries), dir.c_str());
        std::fflush(stdout);
        treegen::Options options;
        options.entries = entries;
        std::string error;
        if (!treegen::WriteTree(options, (dir / "tree").string(), &error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            std::exit(1);
        }
        std::ofstream(dir / ".complete") << "";
    }
    return (dir / "tree").string();
}

std::vector<std::uint64_t> ParseSizes(const char* text) {
    std::vector<std::uint64_t> sizes;
    // For "100,1000000" the first number ends at the comma, which is skipped; the second ends at
    // the terminator, which ends the loop. An empty text gives no sizes.
    for (const char* p = text; *p;) {
        char* end = nullptr;
        sizes.push_back(std::strtoull(p, &end, 10));
        if (end == p) {
            break; // not a number: what was read so far
        }
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

// The starting point of this clock is arbitrary, so use differences between two calls; setting the
// system's date does not disturb them.
double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double PeakRss(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // The kernel gives the figure in kB and stod stops at the unit: "VmHWM: 2048 kB"
            // becomes 2048 * 1024 = 2097152 bytes. For a process that has ended there is no such
            // line to find, so call this while it still runs.
            return std::stod(line.substr(6)) * 1024;
        }
    }
    return 0;
}
