// The scan's work queue: jobs shared by a set of workers, a deque each. A worker takes its
// own newest job (depth first, so few directories wait open) and, when it has none, steals
// another's oldest, the shallowest, which holds the most work. An idle worker spins a
// little on the processor's pause (a system call costs more than most jobs), then parks on
// a condition variable until a job comes or the work ends: an idle pool costs no CPU.
// Beside it, TaskStore owns the tasks that jobs point to, so nothing is deleted by hand
// and whatever is left when a scan stops early is freed with the store.
//
// Workers are numbers 0, 1, ... in the order they join (join()); at most `capacity`.
// Threads: any thread may make any call; `self` names the worker's deque a call works
// on, and pop is meant for that worker's own thread. The queue outlives its workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace scan {

// Where idle workers wait: the condition variable and the counts its waits are checked
// against, with no job type. Internal to WorkQueue.
class Parking {
  public:
    // Parks the calling worker `self` until `ready(self)` holds (checked under the lock
    // after registering, so a wake between the check and the wait is never lost).
    template <class Ready> void park(Ready ready) {
        std::unique_lock<std::mutex> lock(mutex_);
        parked_.fetch_add(1, std::memory_order_seq_cst);
        while (!ready()) {
            wake_.wait(lock);
        }
        parked_.fetch_sub(1, std::memory_order_relaxed);
    }

    // After `n` jobs were made visible (with a seq_cst store): wakes up to `n` parked
    // workers. Returns how many were woken.
    unsigned wake(std::size_t n);

    // After the end or a change of the limit was made visible: wakes every parked worker.
    void wakeAll();

    unsigned parked() const { return parked_.load(std::memory_order_seq_cst); }

    // A few dozen cycles of the processor's pause; never a system call.
    static void pause();

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<unsigned> parked_{0};
};

template <class Job> class WorkQueue {
  public:
    explicit WorkQueue(unsigned capacity) : lanes_(capacity) {
        for (auto& lane : lanes_) {
            lane = std::make_unique<Lane>();
        }
    }
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    unsigned capacity() const { return static_cast<unsigned>(lanes_.size()); }

    // A number for one more worker, or -1 when `capacity` have joined. Any thread.
    int join() {
        unsigned n = joined_.load(std::memory_order_relaxed);
        while (n < lanes_.size()) {
            if (joined_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) {
                return static_cast<int>(n);
            }
        }
        return -1;
    }

    // Gives back the last number join() handed out, for a worker whose thread could not
    // be started (its lane is still empty). The caller serialises join and unjoin.
    void unjoin() { joined_.fetch_sub(1, std::memory_order_acq_rel); }

    unsigned joined() const { return joined_.load(std::memory_order_acquire); }

    // Workers numbered `limit` and above take no job and stay parked until the limit rises
    // again or the work ends; their queued jobs are taken by the others. Any thread.
    void setLimit(unsigned limit) {
        limit_.store(limit, std::memory_order_seq_cst);
        benched_.wakeAll();
    }

    unsigned limit() const { return limit_.load(std::memory_order_relaxed); }

    // Worker `self` queues `jobs` on its own deque, the last one to be taken first by it,
    // and wakes up to `share` parked workers for them (the rest it takes itself). Returns
    // how many of those `share` no parked worker was woken for (for the caller to start
    // threads, if it likes).
    std::size_t push(unsigned self, const Job* jobs, std::size_t count, std::size_t share) {
        {
            Lane& lane = *lanes_[self];
            std::lock_guard<std::mutex> lock(lane.mutex);
            lane.jobs.insert(lane.jobs.end(), jobs, jobs + count);
        }
        queued_.fetch_add(static_cast<std::int64_t>(count), std::memory_order_seq_cst);
        const unsigned woken = parking_.parked() == 0 ? 0 : parking_.wake(share);
        return share > woken ? share - woken : 0;
    }

    // Worker `self`'s next job: its own newest, or another's oldest. Spins, then parks,
    // while there is none. False once finish() was called: `job` is then untouched.
    bool pop(unsigned self, Job& job) {
        unsigned idle = 0;
        while (!done_.load(std::memory_order_acquire)) {
            if (self >= limit_.load(std::memory_order_seq_cst)) {
                // Apart from those who wait for work, so that a wake for a job never
                // lands on a worker that may not take it.
                benched_.park([this, self] {
                    return done_.load(std::memory_order_seq_cst) ||
                           self < limit_.load(std::memory_order_seq_cst);
                });
                continue;
            }
            if (takeOne(self, job)) {
                return true;
            }
            if (++idle < kSpins) {
                Parking::pause();
                continue;
            }
            idle = 0;
            parking_.park([this, self] {
                return done_.load(std::memory_order_seq_cst) ||
                       self >= limit_.load(std::memory_order_seq_cst) ||
                       queued_.load(std::memory_order_seq_cst) > 0;
            });
        }
        return false;
    }

    // One attempt, no waiting: worker `self`'s own newest job, else another's oldest.
    bool takeOne(unsigned self, Job& job) {
        {
            Lane& own = *lanes_[self];
            std::lock_guard<std::mutex> lock(own.mutex);
            if (!own.jobs.empty()) {
                job = std::move(own.jobs.back());
                own.jobs.pop_back();
                queued_.fetch_sub(1, std::memory_order_relaxed);
                return true;
            }
        }
        if (queued_.load(std::memory_order_relaxed) <= 0) {
            return false; // nothing anywhere: no lock of any other lane
        }
        const unsigned n = joined();
        for (unsigned k = 1; k < n; ++k) {
            Lane& victim = *lanes_[(self + k) % n];
            std::unique_lock<std::mutex> lock(victim.mutex, std::try_to_lock);
            if (lock.owns_lock() && !victim.jobs.empty()) {
                job = std::move(victim.jobs.front());
                victim.jobs.pop_front();
                queued_.fetch_sub(1, std::memory_order_relaxed);
                return true;
            }
        }
        return false;
    }

    // The work is over (done, or abandoned): every pop returns false from now on, parked
    // workers wake for it. Jobs still queued are dropped with the queue. Any thread.
    void finish() {
        done_.store(true, std::memory_order_seq_cst);
        parking_.wakeAll();
        benched_.wakeAll();
    }

    bool finished() const { return done_.load(std::memory_order_acquire); }

    // Jobs queued and not taken yet, across all workers; a snapshot.
    std::int64_t queued() const { return queued_.load(std::memory_order_relaxed); }

    // Workers parked now, for want of work or over the limit; a snapshot.
    unsigned parked() const { return parking_.parked() + benched_.parked(); }

  private:
    // Idle rounds of 32 pauses before parking: about a tenth of a millisecond.
    static constexpr unsigned kSpins = 200;

    struct Lane {
        std::mutex mutex;
        std::deque<Job> jobs; // newest at the back
    };

    std::vector<std::unique_ptr<Lane>> lanes_;
    std::atomic<unsigned> joined_{0};
    std::atomic<unsigned> limit_{~0u};
    std::atomic<std::int64_t> queued_{0};
    std::atomic<bool> done_{false};
    Parking parking_; // workers under the limit with nothing to take
    Parking benched_; // workers over the limit
};

// Storage for the tasks that jobs point to, one free list per worker: any worker makes a
// task and any other may release it. Released slots are reused; every task not released
// is destroyed with the store. make and release are called by worker `self` only.
template <class Task> class TaskStore {
  public:
    explicit TaskStore(unsigned workers) : free_(workers) {}
    TaskStore(const TaskStore&) = delete;
    TaskStore& operator=(const TaskStore&) = delete;
    ~TaskStore() {
        for (auto& chunk : chunks_) {
            for (std::size_t i = 0; i < kChunk; ++i) {
                if (chunk[i].live) {
                    chunk[i].task()->~Task();
                }
            }
        }
    }

    // A new value-initialised task. Throws std::bad_alloc when memory runs out.
    Task* make(unsigned self) {
        Slot*& head = free_[self].head;
        if (!head) {
            refill(head);
        }
        Slot* slot = head;
        new (slot->bytes) Task();
        head = slot->next;
        slot->live = true;
        return slot->task();
    }

    void release(unsigned self, Task* task) {
        Slot* slot =
            reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(task) - offsetof(Slot, bytes));
        task->~Task();
        slot->live = false;
        slot->next = free_[self].head;
        free_[self].head = slot;
    }

  private:
    static constexpr std::size_t kChunk = 64;

    struct Slot {
        alignas(Task) unsigned char bytes[sizeof(Task)];
        Slot* next = nullptr;
        bool live = false;
        Task* task() { return std::launder(reinterpret_cast<Task*>(bytes)); }
    };

    struct alignas(64) FreeList { // one cache line each: workers do not share them
        Slot* head = nullptr;
    };

    void refill(Slot*& head) {
        auto chunk = std::make_unique<Slot[]>(kChunk);
        for (std::size_t i = 0; i < kChunk; ++i) {
            chunk[i].next = i + 1 < kChunk ? &chunk[i + 1] : nullptr;
        }
        Slot* first = &chunk[0];
        {
            std::lock_guard<std::mutex> lock(chunksMutex_);
            chunks_.push_back(std::move(chunk));
        }
        head = first;
    }

    std::vector<FreeList> free_;
    std::mutex chunksMutex_;
    std::vector<std::unique_ptr<Slot[]>> chunks_;
};

} // namespace scan
