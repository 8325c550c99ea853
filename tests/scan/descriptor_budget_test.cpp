// The descriptor budget: never more places taken than there are, from any number of
// threads, and every place given back can be taken again.
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "descriptor_budget.h"

namespace {

// The parameter is the number of places asked for. A negative one must behave as 0.
class Budget : public testing::TestWithParam<int> {};

TEST_P(Budget, TakesExactlyItsPlaces) {
    scan::DescriptorBudget budget(GetParam());
    const int places = GetParam() < 0 ? 0 : GetParam();
    EXPECT_EQ(budget.places(), places);
    // The second round finds every place again only if giveBack restored them and the refused
    // calls left the count alone.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < places; ++i) {
            EXPECT_TRUE(budget.tryTake()) << i;
        }
        EXPECT_FALSE(budget.tryTake());
        EXPECT_FALSE(budget.tryTake()) << "a refusal owes nothing, and takes nothing";
        for (int i = 0; i < places; ++i) {
            budget.giveBack();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, Budget, testing::Values(-3, 0, 1, 2, 1000));

TEST(Budget, NeverOverTakenAcrossThreads) {
    constexpr int kPlaces = 5;
    scan::DescriptorBudget budget(kPlaces);
    // Raised after a take and lowered before the place is given back, so it never exceeds the
    // places really taken: a peak above 5 proves an overrun.
    std::atomic<int> held{0};
    std::atomic<int> most{0};
    std::atomic<long> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                if (!budget.tryTake()) {
                    continue;
                }
                const int now = held.fetch_add(1) + 1;
                // Raises the maximum without a lock. A failed exchange reloads seen, and the loop
                // ends once the stored peak is at least now.
                for (int seen = most.load();
                     now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                ++taken;
                held.fetch_sub(1);
                budget.giveBack();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_LE(most.load(), kPlaces);
    EXPECT_GT(taken.load(), 0);
    // All threads have returned their places by now, so exactly five takes must succeed.
    for (int i = 0; i < kPlaces; ++i) {
        EXPECT_TRUE(budget.tryTake()) << "a place lost on the way: " << i;
    }
    EXPECT_FALSE(budget.tryTake());
}

} // namespace
