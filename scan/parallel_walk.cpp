// The parallel scan: one task per directory, on a pool of threads sharing a work queue
// (work_queue.h: a deque each, stealing, idle workers parked). A directory's weight is
// summed by whoever finishes its last sub-directory, so no thread ever waits for another.
// Threads start only once there is work to share, one per job no parked worker took.
// Left to choose its count, the pool also has a governor: a thread that looks every few
// milliseconds at how the workers spend their time (pool_growth.h) and lets more run
// while they wait on the disk, fewer once they compute again.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "pool_growth.h"
#include "process_resources.h"
#include "walk.h"
#include "work_queue.h"

namespace scan {

namespace {

// Directories bigger than this are weighed in pieces that other threads may take.
constexpr std::size_t kPiecesFrom = 4096;
constexpr std::size_t kPiece = 2048;

// A directory from its opening until its whole subtree is weighed.
struct DirTask {
    Tree::SNode* node = nullptr;
    DirTask* up = nullptr;                 // the parent's task; null for the top
    std::atomic<std::uint32_t> pending{0}; // sub-directories whose subtree is not done
    ScanDirHandle dir;                     // open until every sub-directory has opened
    std::atomic<std::uint32_t> opensLeft{0};
    bool kept = false;    // holds a place of Shared::kept
    EntryAttributes self; // no path: a deep chain of waiting tasks must not hold depth² bytes
    std::vector<SubDir> subdirs;
    // Only while weighed in pieces:
    EntryNames names;
    std::vector<std::vector<SubDir>> pieceSubdirs;
    std::atomic<std::uint32_t> piecesLeft{0};
};

struct Job {
    DirTask* task;      // opening: the parent; a piece: the directory
    std::uint32_t item; // opening: the index into task->subdirs; a piece: its number
    bool piece;
};

struct Worker {
    unsigned index; // its number in the queue
    Lister lister;
};

class Pool {
  public:
    // `threads` workers, or, when `most` is more, from `threads` up to `most` as the
    // governor decides.
    Pool(Shared& shared, Tree* tree, unsigned threads, unsigned most)
        : shared_(shared), tree_(tree), queue_(std::max(threads, most)), tasks_(queue_.capacity()),
          workers_(queue_.capacity()), threads_(threads), most_(std::max(threads, most)) {
        queue_.setLimit(threads);
    }

    // Throws std::bad_alloc, once every thread has stopped, when memory ran out on any.
    void run(ScanDirHandle dir, Tree::SNode* node, const EntryAttributes& self,
             const std::string& path, std::vector<LinkNote>& links,
             std::vector<ScanProblem>& problems) {
        {
            std::lock_guard<std::mutex> lock(threadsMutex_);
            addWorker(); // the calling thread, worker 0
        }
        try {
            DirTask* top = tasks_.make(0);
            top->node = node;
            top->dir = std::move(dir);
            top->self = self; // a climb back to the top is checked against it
            rootPath_ = path;
            list(*workers_[0], top);
        } catch (const std::bad_alloc&) {
            stopForMemory();
        }
        std::thread governor;
        if (most_ > threads_ && !queue_.finished()) {
            try {
                governor = std::thread([this] { govern(); });
            } catch (const std::system_error&) {
                // No governor: the pool keeps to the CPUs' count.
            }
        }
        work(0);
        if (governor.joinable()) {
            {
                std::lock_guard<std::mutex> lock(governorMutex_);
                governorStop_ = true;
            }
            governorWake_.notify_all();
            governor.join();
        }
        std::vector<std::thread> started;
        {
            // From here on grow() starts nothing: the queue is finished.
            std::lock_guard<std::mutex> lock(threadsMutex_);
            started.swap(running_);
        }
        for (auto& t : started) {
            t.join();
        }
        shared_.threadsStarted = queue_.joined();
        if (outOfMemory_.load(std::memory_order_acquire)) {
            throw std::bad_alloc();
        }
        for (auto& w : workers_) {
            if (w) {
                links.insert(links.end(), w->lister.links.begin(), w->lister.links.end());
                problems.insert(problems.end(), w->lister.problems.begin(),
                                w->lister.problems.end());
            }
        }
    }

  private:
    void work(unsigned self) {
        Worker& w = *workers_[self];
        Job job;
        try {
            while (queue_.pop(self, job)) {
                if (job.piece) {
                    weighPiece(w, job.task, job.item);
                } else {
                    openAndList(w, job.task, job.item);
                }
            }
        } catch (const std::bad_alloc&) {
            stopForMemory();
        }
    }

    // Every few milliseconds until the work is over: how the workers spent their time
    // meanwhile, and as many running as PoolGrowth says.
    void govern() {
        constexpr auto kEvery = std::chrono::milliseconds(5);
        PoolGrowth growth(threads_, most_);
        ProcessTimes before;
        ReadProcessTimes(&before);
        auto then = std::chrono::steady_clock::now();
        double activeBefore = active();
        std::unique_lock<std::mutex> lock(governorMutex_);
        while (!governorWake_.wait_for(lock, kEvery, [this] { return governorStop_; })) {
            ProcessTimes now;
            if (!ReadProcessTimes(&now)) {
                return;
            }
            const auto at = std::chrono::steady_clock::now();
            const double activeNow = active();
            PoolSample sample;
            sample.seconds = std::chrono::duration<double>(at - then).count();
            sample.cpuSeconds = now.cpuSeconds - before.cpuSeconds;
            sample.waits = now.waits - before.waits;
            sample.waitsKnown = now.waitsKnown;
            sample.active = (activeBefore + activeNow) / 2;
            sample.queued = queue_.queued();
            before = now;
            then = at;
            activeBefore = activeNow;
            const unsigned target = growth.next(sample);
            if (target != queue_.limit()) {
                queue_.setLimit(target);
            }
            // Threads for the jobs waiting, up to the target; the parked ones wake first.
            for (std::int64_t n = sample.queued - static_cast<std::int64_t>(queue_.parked());
                 n > 0 && queue_.joined() < target && grow(); --n) {
            }
        }
    }

    // Workers not parked now.
    double active() const {
        const unsigned joined = queue_.joined();
        const unsigned parked = queue_.parked();
        return joined > parked ? static_cast<double>(joined - parked) : 0.0;
    }

    // Memory ran out on some thread: every thread stops after its job in hand, the tasks
    // left are freed with the store, and run() reports it.
    void stopForMemory() {
        outOfMemory_.store(true, std::memory_order_release);
        queue_.finish();
    }

    // Worker `w` queues `jobs`, for others to take all but `keep` of them; starts threads
    // for those no parked worker was woken for.
    void share(Worker& w, const std::vector<Job>& jobs, std::size_t keep) {
        const std::size_t others = jobs.size() > keep ? jobs.size() - keep : 0;
        for (std::size_t n = queue_.push(w.index, jobs.data(), jobs.size(), others);
             n > 0 && grow(); --n) {
        }
    }

    void openAndList(Worker& w, DirTask* parent, std::uint32_t item) {
        const SubDir& sub = parent->subdirs[item];
        Tree::SNode* child = parent->node->getChild(static_cast<int>(sub.index));
        DirTask* task = tasks_.make(w.index); // before the opening: nothing open to lose
        EntryAttributes self;
        if (ScanDirHandle dir = EnterChild(w.lister, parent->dir.get(), parent->node, sub, &self)) {
            task->node = child;
            task->up = parent;
            task->dir = std::move(dir);
            task->self = self;
        } else {
            tasks_.release(w.index, task);
            task = nullptr;
        }
        // Everything of the parent's that an opening reads is read by now.
        if (parent->opensLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            parent->dir.reset();
            if (parent->kept) {
                shared_.kept.giveBack();
            }
            std::vector<SubDir>().swap(parent->subdirs);
        }
        if (!task) {
            childDone(w, parent); // gone, swapped or refused: a leaf weighing its own size
            return;
        }
        list(w, task);
    }

    // Lists the open directory of `task` into its node, in pieces when it is big.
    void list(Worker& w, DirTask* task) {
        Lister& lister = w.lister;
        if (shared_.progress && shared_.progress->folderWanted()) {
            const std::string path = pathOf(task);
            shared_.progress->enter(path.data(), path.size());
        }
        const bool read = ReadScanNames(task->dir.get(), lister.names);
        if (!read) {
            NoteProblem(lister, task->node, ScanStep::Listing);
        }
        if (!read || lister.names.count() == 0) {
            task->dir.reset();
            complete(w, task); // a leaf weighing its own size
            return;
        }
        const std::size_t n = lister.names.count();
        lister.arena->giveChildren(task->node, static_cast<std::uint32_t>(n));
        if (n <= kPiecesFrom || queue_.capacity() == 1) {
            NameChildren(lister, task->node, lister.names, 0, n);
            std::uint64_t bytes = WeighChildren(lister, task->dir.get(), task->node, lister.names,
                                                0, n, task->subdirs);
            if (shared_.progress) {
                shared_.progress->add(n, bytes);
            }
            finishListing(w, task);
            return;
        }
        task->names = std::move(lister.names);
        lister.names = EntryNames();
        const auto pieces = static_cast<std::uint32_t>((n + kPiece - 1) / kPiece);
        task->pieceSubdirs.resize(pieces);
        task->piecesLeft.store(pieces, std::memory_order_relaxed);
        std::vector<Job> jobs;
        for (std::uint32_t p = pieces; p-- > 1;) {
            jobs.push_back({task, p, true});
        }
        share(w, jobs, 0);
        weighPiece(w, task, 0);
    }

    void weighPiece(Worker& w, DirTask* task, std::uint32_t piece) {
        const std::size_t begin = piece * kPiece;
        const std::size_t end = std::min(begin + kPiece, task->names.count());
        NameChildren(w.lister, task->node, task->names, begin, end);
        std::uint64_t bytes = WeighChildren(w.lister, task->dir.get(), task->node, task->names,
                                            begin, end, task->pieceSubdirs[piece]);
        if (shared_.progress) {
            shared_.progress->add(end - begin, bytes);
        }
        if (task->piecesLeft.fetch_sub(1, std::memory_order_acq_rel) != 1) {
            return;
        }
        for (auto& found : task->pieceSubdirs) {
            task->subdirs.insert(task->subdirs.end(), found.begin(), found.end());
        }
        std::vector<std::vector<SubDir>>().swap(task->pieceSubdirs);
        task->names = EntryNames();
        finishListing(w, task);
    }

    // The directory is listed and weighed: on to its sub-directories.
    void finishListing(Worker& w, DirTask* task) {
        const auto m = static_cast<std::uint32_t>(task->subdirs.size());
        if (m == 0) {
            task->dir.reset();
            complete(w, task);
            return;
        }
        if (!shared_.kept.tryTake()) {
            // No descriptor to spare for waiting: this thread walks the subtree itself.
            WalkSerial(w.lister, std::move(task->dir), task->node, task->self,
                       std::move(task->subdirs), pathOf(task), 0);
            complete(w, task);
            return;
        }
        task->kept = true;
        task->pending.store(m, std::memory_order_relaxed);
        task->opensLeft.store(m, std::memory_order_relaxed);
        std::vector<Job> jobs;
        for (std::uint32_t i = m; i-- > 0;) {
            jobs.push_back({task, i, false}); // the first sub-directory on top
        }
        share(w, jobs, 1);
    }

    // The path of `task`'s directory, spelled from the chain of tasks above it: only a
    // walk on one thread and the progress ask for it, and each keeps one at a time.
    std::string pathOf(const DirTask* task) const {
        std::vector<const char*> names;
        for (; task->up; task = task->up) {
            names.push_back(task->node->getName());
        }
        std::string path = rootPath_;
        for (std::size_t i = names.size(); i-- > 0;) {
            AppendPathName(path, names[i]);
        }
        return path;
    }

    // One more thread, while there are fewer than the queue holds: started only once
    // there is work to share, so a small tree costs no thread. False when no more can
    // start: all are running, the work is over, or the system refused one (the scan then
    // goes on with those it has).
    bool grow() {
        if (noMore_.load(std::memory_order_relaxed)) {
            return false;
        }
        std::lock_guard<std::mutex> lock(threadsMutex_);
        if (queue_.finished() || noMore_.load(std::memory_order_relaxed) ||
            queue_.joined() >= queue_.limit()) {
            return false;
        }
        try {
            Worker* w = addWorker();
            if (!w) {
                noMore_.store(true, std::memory_order_relaxed);
                return false;
            }
            try {
                running_.emplace_back([this, w] { work(w->index); });
            } catch (...) {
                workers_[w->index].reset();
                queue_.unjoin();
                throw;
            }
        } catch (const std::system_error&) {
            refused();
            return false;
        } catch (const std::bad_alloc&) {
            refused();
            return false;
        }
        return true;
    }

    void refused() {
        shared_.threadsRefused = true;
        noMore_.store(true, std::memory_order_relaxed);
    }

    // The next worker of the queue with its lister and arena; null when the queue is
    // full. Under threadsMutex_.
    Worker* addWorker() {
        const int index = queue_.join();
        if (index < 0) {
            return nullptr;
        }
        try {
            auto w = std::make_unique<Worker>();
            w->index = static_cast<unsigned>(index);
            w->lister.shared = &shared_;
            w->lister.arena = tree_->newArena();
            workers_[w->index] = std::move(w);
        } catch (...) {
            queue_.unjoin();
            throw;
        }
        return workers_[static_cast<unsigned>(index)].get();
    }

    void childDone(Worker& w, DirTask* parent) {
        if (parent->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            complete(w, parent);
        }
    }

    // The subtree of `task` is weighed: its sum, and up while parents finish with it.
    void complete(Worker& w, DirTask* task) {
        while (true) {
            SumChildren(task->node, shared_.options.diskUsage);
            DirTask* up = task->up;
            tasks_.release(w.index, task);
            if (!up) {
                queue_.finish();
                return;
            }
            if (up->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) {
                return;
            }
            task = up;
        }
    }

    Shared& shared_;
    Tree* tree_;
    std::string rootPath_;
    WorkQueue<Job> queue_;
    TaskStore<DirTask> tasks_;
    std::vector<std::unique_ptr<Worker>> workers_; // by index; null until it joins
    std::atomic<bool> outOfMemory_{false};
    std::atomic<bool> noMore_{false}; // no thread is to be started any more
    std::mutex threadsMutex_;
    std::vector<std::thread> running_;
    const unsigned threads_; // workers to run, or to start from when the governor decides
    const unsigned most_;    // workers the governor may let run
    std::mutex governorMutex_;
    std::condition_variable governorWake_;
    bool governorStop_ = false;
};

} // namespace

void WalkParallel(Shared& shared, Tree* tree, ScanDirHandle dir, Tree::SNode* node,
                  const EntryAttributes& self, const std::string& path, unsigned threads,
                  unsigned most, std::vector<LinkNote>& links, std::vector<ScanProblem>& problems) {
    Pool pool(shared, tree, threads, most);
    pool.run(std::move(dir), node, self, path, links, problems);
}

} // namespace scan
