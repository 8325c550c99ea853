// How many workers a scan's pool runs when the count is left to it: as many as the CPUs
// while they compute, more while they wait on the disk, so that a cold disk always has
// enough reads in flight (a device answers most reads per second with about a hundred
// outstanding), up to a bound; back down towards the CPUs once they compute again.
// Pure: fed what the process did since the last sample, every few milliseconds, it says
// how many workers to run from then on. One thread at a time.
#pragma once

#include <cstdint>

namespace scan {

// What the pool did between two samples.
struct PoolSample {
    double seconds = 0;      // wall time between them
    double cpuSeconds = 0;   // processor time the process used meanwhile
    std::uint64_t waits = 0; // times its threads gave up the processor to wait meanwhile
    bool waitsKnown = false; // false: judge from the processor time alone
    double active = 0;       // workers not parked, on average
    std::int64_t queued = 0; // jobs waiting for a worker at the end
};

class PoolGrowth {
  public:
    // Between `cpus` and `most` workers (most >= cpus >= 1); starts at `cpus`.
    PoolGrowth(unsigned cpus, unsigned most);

    // The workers to run after `sample`.
    unsigned next(const PoolSample& sample);

    unsigned workers() const { return target_; }

  private:
    unsigned cpus_;
    unsigned most_;
    unsigned target_;
};

} // namespace scan
