// The growth rule. A worker that waits on the disk gives up the processor hundreds of
// times a second and uses little of it; one that computes, or waits for a processor on a
// busy machine, does neither the one nor, when it is preempted, the other voluntarily.

#include "pool_growth.h"

#include <algorithm>
#include <cmath>

namespace scan {

namespace {

// Voluntary waits per second and active worker above which the workers wait on the disk
// (a warm scan makes about a hundred, a cold one thousands), and below which they do not.
constexpr double kWaitingFrom = 500;
constexpr double kComputingBelow = 100;
// Without a count of waits: a worker using less than this share of a processor waits.
constexpr double kIdleShare = 0.3;
// The process using this share of every CPU: more workers would only queue for them.
constexpr double kSaturated = 0.8;

} // namespace

PoolGrowth::PoolGrowth(unsigned cpus, unsigned most)
    : cpus_(std::max(1u, cpus)), most_(std::max(most, std::max(1u, cpus))), target_(cpus_) {}

unsigned PoolGrowth::next(const PoolSample& s) {
    if (s.seconds <= 0 || s.active < 0.5) {
        return target_; // nothing measured, or nobody working: nothing to judge by
    }
    const double cpuRate = s.cpuSeconds / s.seconds;
    const double share = std::max(0.01, std::min(1.0, cpuRate / s.active));
    const bool saturated = cpuRate >= kSaturated * cpus_;
    bool waiting = false;
    bool computing = false;
    if (s.waitsKnown) {
        const double rate = static_cast<double>(s.waits) / s.seconds / s.active;
        waiting = rate >= kWaitingFrom;
        computing = rate < kComputingBelow;
    } else {
        waiting = share < kIdleShare;
        computing = share >= 2 * kIdleShare;
    }
    if (waiting && !saturated && s.queued > 0) {
        // Enough workers that the CPUs would be busy if each used what it uses now;
        // at most twice as many as before in one step.
        const double wanted = std::ceil(cpus_ / share);
        const double step = std::min(wanted, 2.0 * target_);
        target_ = std::max(target_, static_cast<unsigned>(std::min<double>(step, most_)));
    } else if ((computing || saturated) && target_ > cpus_) {
        target_ = std::max(cpus_, target_ - std::max(1u, target_ / 4));
    }
    return target_;
}

} // namespace scan
