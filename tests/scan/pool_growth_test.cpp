// The pool's growth rule: more workers only while they wait on the disk with work queued
// and CPUs to spare, twice as many at most per step and never past the bound; back down
// to the CPUs' count once they compute, or when the CPUs are all busy; a machine busy with
// other work (workers preempted, not waiting) is no reason to grow.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "pool_growth.h"

namespace {

using scan::PoolGrowth;
using scan::PoolSample;

// 5 ms in which `active` workers used `cpus` processors and waited `waitsPerWorker` times
// a second each, with `queued` jobs left.
PoolSample sample(double active, double cpus, double waitsPerWorker, long queued,
                  bool waitsKnown = true) {
    PoolSample s;
    s.seconds = 0.005;
    s.cpuSeconds = 0.005 * cpus;
    s.waits = static_cast<std::uint64_t>(0.005 * active * waitsPerWorker);
    s.waitsKnown = waitsKnown;
    s.active = active;
    s.queued = queued;
    return s;
}

struct GrowthCase {
    std::string name;
    std::vector<PoolSample> samples; // fed in turn to a pool of 15 CPUs, at most 120
    std::vector<unsigned> expected;  // the workers after each
};

class PoolGrowthRule : public testing::TestWithParam<GrowthCase> {};

TEST_P(PoolGrowthRule, WorkersAfterEachSample) {
    const GrowthCase& c = GetParam();
    PoolGrowth growth(15, 120);
    ASSERT_EQ(growth.workers(), 15u);
    std::vector<unsigned> got;
    for (const PoolSample& s : c.samples) {
        got.push_back(growth.next(s));
    }
    EXPECT_EQ(got, c.expected);
}

const PoolSample kCold = sample(15, 3, 5000, 50);         // waits on the disk, 3 CPUs used
const PoolSample kWarm = sample(15, 14, 60, 50);          // computes on 14 CPUs
const PoolSample kPreempted = sample(15, 6, 40, 50);      // other work has the CPUs
const PoolSample kColdNoWork = sample(15, 3, 5000, 0);    // waits, but nothing is queued
const PoolSample kColdAllCpus = sample(60, 13, 3000, 50); // waits, yet the CPUs are busy
const PoolSample kIdle = sample(0, 0, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Samples, PoolGrowthRule,
    testing::Values(
        GrowthCase{"warm_stays_at_the_cpus", {kWarm, kWarm, kWarm}, {15, 15, 15}},
        GrowthCase{"preempted_is_not_waiting", {kPreempted, kPreempted}, {15, 15}},
        GrowthCase{"cold_doubles_per_step", {kCold, kCold}, {30, 60}},
        // Each worker uses a fifth of a CPU at 15: 75 would keep the CPUs busy.
        GrowthCase{"cold_aims_at_busy_cpus",
                   {kCold, kCold, kCold, sample(75, 3, 5000, 50)},
                   {30, 60, 75, 120}},
        GrowthCase{"never_past_the_bound",
                   {kCold, kCold, kCold, sample(75, 1, 5000, 50), sample(120, 1, 5000, 50)},
                   {30, 60, 75, 120, 120}},
        GrowthCase{"no_queued_work_no_growth", {kColdNoWork, kColdNoWork}, {15, 15}},
        GrowthCase{"busy_cpus_no_growth", {kCold, kColdAllCpus, kColdAllCpus}, {30, 23, 18}},
        GrowthCase{"back_down_once_computing",
                   {kCold, kCold, sample(60, 14, 50, 50), sample(45, 14, 50, 50),
                    sample(34, 14, 50, 50), sample(26, 14, 50, 50), sample(20, 14, 50, 50),
                    sample(16, 14, 50, 50)},
                   {30, 60, 45, 34, 26, 20, 15, 15}},
        GrowthCase{"nobody_working_nothing_judged", {kCold, kIdle, kIdle}, {30, 30, 30}},
        GrowthCase{"between_the_thresholds_holds", {kCold, sample(30, 5, 300, 50)}, {30, 30}},
        GrowthCase{"without_wait_counts_by_cpu_share",
                   {sample(15, 1.5, 0, 50, false), sample(30, 1.5, 0, 50, false),
                    sample(60, 13, 0, 50, false)},
                   {30, 60, 45}}),
    [](const testing::TestParamInfo<GrowthCase>& info) { return info.param.name; });

} // namespace
