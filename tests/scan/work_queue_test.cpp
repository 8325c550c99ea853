// The scan's work queue: a worker takes its newest job and steals the oldest of another;
// idle workers park and wake for work, for a raised limit and for the end; no job is lost
// or run twice, whatever the number of workers; tasks left behind are freed by the store.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "work_queue.h"

namespace {

using scan::TaskStore;
using scan::WorkQueue;

// Waits until `done` holds, at most 10 s; false when it never did.
template <class Condition> bool eventually(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(WorkQueue, OwnNewestFirstOthersOldest) {
    WorkQueue<int> queue(2);
    ASSERT_EQ(queue.join(), 0);
    ASSERT_EQ(queue.join(), 1);
    EXPECT_EQ(queue.join(), -1); // full
    const int jobs[] = {1, 2, 3};
    queue.push(0, jobs, 3, 0);
    EXPECT_EQ(queue.queued(), 3);
    int job = 0;
    ASSERT_TRUE(queue.takeOne(0, job));
    EXPECT_EQ(job, 3); // its own newest
    ASSERT_TRUE(queue.takeOne(1, job));
    EXPECT_EQ(job, 1); // another's oldest
    ASSERT_TRUE(queue.takeOne(1, job));
    EXPECT_EQ(job, 2);
    EXPECT_FALSE(queue.takeOne(0, job));
    EXPECT_FALSE(queue.takeOne(1, job));
    EXPECT_EQ(queue.queued(), 0);
}

// A job is a number; job n makes jobs 2n+1 and 2n+2 below `total`, like a directory its
// sub-directories. Every job must run once, and the workers end once the last is done.
struct TreeCase {
    unsigned workers;
    int total;
};

class WorkQueueTree : public testing::TestWithParam<TreeCase> {};

TEST_P(WorkQueueTree, EveryJobRunsOnceAndAllWorkersEnd) {
    const TreeCase c = GetParam();
    WorkQueue<int> queue(c.workers);
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.total));
    std::atomic<int> left{c.total};
    std::vector<std::atomic<int>> byWorker(c.workers);
    auto body = [&](unsigned self) {
        int job = 0;
        while (queue.pop(self, job)) {
            runs[static_cast<std::size_t>(job)].fetch_add(1);
            byWorker[self].fetch_add(1);
            std::vector<int> children;
            for (int child : {2 * job + 2, 2 * job + 1}) {
                if (child < c.total) {
                    children.push_back(child);
                }
            }
            if (!children.empty()) {
                queue.push(self, children.data(), children.size(), children.size() - 1);
            }
            if (left.fetch_sub(1) == 1) {
                queue.finish();
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < c.workers; ++i) {
        const int self = queue.join();
        ASSERT_EQ(self, static_cast<int>(i));
        threads.emplace_back(body, i);
    }
    const int first = 0;
    // Pushed from here onto worker 0's deque, which worker 0 may be reading meanwhile.
    queue.push(0, &first, 1, 1);
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < c.total; ++i) {
        ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "job " << i;
    }
    EXPECT_EQ(queue.queued(), 0);
    EXPECT_TRUE(queue.finished());
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkQueueTree,
                         testing::Values(TreeCase{1, 1}, TreeCase{1, 1000}, TreeCase{2, 1},
                                         TreeCase{2, 20000}, TreeCase{4, 20000},
                                         TreeCase{16, 20000}, TreeCase{64, 5000}),
                         [](const testing::TestParamInfo<TreeCase>& info) {
                             return "w" + std::to_string(info.param.workers) + "_jobs" +
                                    std::to_string(info.param.total);
                         });

// Worker 0 queues jobs and takes none: the others, with nothing of their own, must steal
// every one of them.
TEST(WorkQueue, IdleWorkersStealAnothersJobs) {
    const unsigned n = 4;
    WorkQueue<int> queue(n);
    ASSERT_EQ(queue.join(), 0);
    std::atomic<int> taken{0};
    std::vector<std::thread> thieves;
    for (unsigned i = 1; i < n; ++i) {
        ASSERT_EQ(queue.join(), static_cast<int>(i));
        thieves.emplace_back([&queue, &taken, i] {
            int job = 0;
            while (queue.pop(i, job)) {
                taken.fetch_add(1);
            }
        });
    }
    std::vector<int> jobs(100);
    queue.push(0, jobs.data(), jobs.size(), jobs.size());
    const bool all = eventually([&] { return taken.load() == 100; });
    queue.finish();
    for (auto& t : thieves) {
        t.join();
    }
    EXPECT_TRUE(all) << taken.load() << " of 100 stolen";
    EXPECT_EQ(queue.queued(), 0);
}

// With nothing to do, workers park (they spin only briefly); a job wakes one, the end
// wakes them all.
TEST(WorkQueue, IdleWorkersParkAndWakeForWorkAndForTheEnd) {
    const unsigned n = 3;
    WorkQueue<int> queue(n);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i) {
        ASSERT_EQ(queue.join(), static_cast<int>(i));
        threads.emplace_back([&queue, &done, i] {
            int job = 0;
            while (queue.pop(i, job)) {
                done.fetch_add(job);
            }
        });
    }
    EXPECT_TRUE(eventually([&] { return queue.parked() == n; }));
    const int job = 7;
    EXPECT_EQ(queue.push(0, &job, 1, 1), 0u); // a parked worker was woken for it
    EXPECT_TRUE(eventually([&] { return done.load() == 7; }));
    EXPECT_TRUE(eventually([&] { return queue.parked() == n; }));
    queue.finish();
    for (auto& t : threads) {
        t.join(); // a parked worker that missed the end would hang here
    }
    EXPECT_EQ(queue.parked(), 0u);
}

// Workers at or above the limit take nothing, even of their own; raising it frees them.
TEST(WorkQueue, WorkersOverTheLimitWaitForItToRise) {
    WorkQueue<int> queue(2);
    ASSERT_EQ(queue.join(), 0);
    ASSERT_EQ(queue.join(), 1);
    queue.setLimit(1);
    std::atomic<int> taken{0};
    std::thread over([&] {
        int job = 0;
        while (queue.pop(1, job)) {
            taken.fetch_add(1);
        }
    });
    const int jobs[] = {1, 2};
    queue.push(1, jobs, 2, 2);
    EXPECT_TRUE(eventually([&] { return queue.parked() == 1; }));
    EXPECT_EQ(taken.load(), 0);
    int job = 0;
    ASSERT_TRUE(queue.takeOne(0, job)); // worker 0 may still take them
    EXPECT_EQ(job, 1);
    queue.setLimit(2);
    EXPECT_TRUE(eventually([&] { return taken.load() == 1; }));
    queue.finish();
    over.join();
}

struct Counted {
    static std::atomic<int> alive;
    int value = 0;
    Counted() { alive.fetch_add(1); }
    ~Counted() { alive.fetch_sub(1); }
};
std::atomic<int> Counted::alive{0};

TEST(TaskStore, ReusesReleasedTasksAndFreesTheRest) {
    {
        TaskStore<Counted> store(2);
        std::vector<Counted*> made;
        for (int i = 0; i < 200; ++i) {
            made.push_back(store.make(static_cast<unsigned>(i % 2)));
            made.back()->value = i;
        }
        EXPECT_EQ(Counted::alive.load(), 200);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(made[static_cast<std::size_t>(i)]->value, i); // no two share a slot
        }
        Counted* released = made[5];
        store.release(1, released); // made by worker 1, released by worker 1
        store.release(0, made[6]);  // made by worker 0, released by worker 0
        EXPECT_EQ(Counted::alive.load(), 198);
        Counted* again = store.make(1);
        EXPECT_EQ(again, released); // the slot is reused
        EXPECT_EQ(again->value, 0); // as a new task
        EXPECT_EQ(Counted::alive.load(), 199);
    }
    EXPECT_EQ(Counted::alive.load(), 0); // those never released died with the store
}

} // namespace
