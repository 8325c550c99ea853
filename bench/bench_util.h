// What the benchmarks share: a command run and timed, the median of a sample, the
// generated trees kept on disk between runs, and the clock and memory figures of the
// window benchmarks. POSIX only, as the benchmarks are.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "process.h"

// One run of a command: whether it exited with 0, its wall time and its peak memory.
struct Run {
    bool ok = false;
    double seconds = 0;
    long maxRssKiB = 0;
};

// Starts the process `options` describe and waits for its end; a process that cannot
// start is a failed run of no time.
Run RunTimed(const ProcessOptions& options);

// The median of `v`; 0 for none.
double Median(std::vector<double> v);

// Two commands timed side by side: medians of their times and of their per-round ratios.
struct Pair {
    double ours = 0;   // median time of our command
    double theirs = 0; // median time of the other
    double ratio = 0;  // median of the paired ratios
    bool ok = true;    // every run succeeded
};

// Runs `ours` and `theirs` alternately, `rounds` times each, after one warm-up of both; the
// one that goes first turns every round.
Pair PairedRuns(const std::function<Run()>& ours, const std::function<Run()>& theirs, int rounds);

// The generated tree of `entries` entries below `trees` (`trees`/N/tree), written once and
// kept for later runs: a ".complete" file beside it says it was written to the end. When
// it cannot be written, prints `program`: why on stderr and exits with 1.
std::string TreeOnDisk(const std::string& trees, std::uint64_t entries, const char* program);

// Tree sizes as a command line gives them: numbers separated by commas ("100,1000000").
std::vector<std::uint64_t> ParseSizes(const char* text);

// Seconds on the monotonic clock.
double MonotonicSeconds();

// Sleeps `ms` milliseconds.
void SleepMs(int ms);

// The peak resident memory of process `pid` so far (VmHWM), in bytes; 0 when unknown.
double PeakRss(pid_t pid);
