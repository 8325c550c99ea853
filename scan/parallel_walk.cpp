// The parallel scan: one task per directory, on a pool of threads with a deque each. A
// thread takes its newest task (depth first, so few directories wait open) and, when it
// has none, steals another's oldest, the shallowest, which holds the most work. Idle
// threads spin on the processor's pause, a few cycles, before they sleep: a system call
// costs more than most tasks. A directory's weight is summed by whoever finishes its
// last sub-directory, so no thread ever waits for another.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "walk.h"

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
    std::mutex mutex;
    std::deque<Job> jobs; // newest at the back
    Lister lister;
};

class Pool {
  public:
    Pool(Shared& shared, Tree* tree, unsigned threads) : shared_(shared), workers_(threads) {
        for (auto& w : workers_) {
            w = std::make_unique<Worker>();
            w->lister.shared = &shared;
            w->lister.arena = tree->newArena();
        }
    }

    void run(ScanDirHandle dir, Tree::SNode* node, const EntryAttributes& self,
             const std::string& path, std::vector<LinkNote>& links,
             std::vector<ScanProblem>& problems) {
        auto* top = new DirTask;
        top->node = node;
        top->dir = std::move(dir);
        top->self = self; // a climb back to the top is checked against it
        rootPath_ = path;
        list(*workers_[0], top);
        work(0);
        std::vector<std::thread> started;
        {
            // From here on grow() starts nothing: done_ is set.
            std::lock_guard<std::mutex> lock(threadsMutex_);
            started.swap(threads_);
        }
        for (auto& t : started) {
            t.join();
        }
        for (auto& w : workers_) {
            links.insert(links.end(), w->lister.links.begin(), w->lister.links.end());
            problems.insert(problems.end(), w->lister.problems.begin(), w->lister.problems.end());
        }
    }

  private:
    void work(unsigned self) {
        unsigned idle = 0;
        Job job;
        while (!done_.load(std::memory_order_acquire)) {
            if (take(self, job)) {
                idle = 0;
                if (job.piece) {
                    weighPiece(*workers_[self], job.task, job.item);
                } else {
                    openAndList(*workers_[self], job.task, job.item);
                }
                continue;
            }
            if (++idle < 200) {
                for (int i = 0; i < 32; ++i) {
                    ScanCpuRelax();
                }
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }

    bool take(unsigned self, Job& job) {
        {
            Worker& own = *workers_[self];
            std::lock_guard<std::mutex> lock(own.mutex);
            if (!own.jobs.empty()) {
                job = own.jobs.back();
                own.jobs.pop_back();
                return true;
            }
        }
        const unsigned n = static_cast<unsigned>(workers_.size());
        for (unsigned k = 1; k < n; ++k) {
            Worker& victim = *workers_[(self + k) % n];
            std::unique_lock<std::mutex> lock(victim.mutex, std::try_to_lock);
            if (lock.owns_lock() && !victim.jobs.empty()) {
                job = victim.jobs.front();
                victim.jobs.pop_front();
                return true;
            }
        }
        return false;
    }

    void openAndList(Worker& w, DirTask* parent, std::uint32_t item) {
        const SubDir& sub = parent->subdirs[item];
        Tree::SNode* child = parent->node->getChild(static_cast<int>(sub.index));
        DirTask* task = nullptr;
        EntryAttributes self;
        if (ScanDirHandle dir = EnterChild(w.lister, parent->dir.get(), parent->node, sub, &self)) {
            task = new DirTask;
            task->node = child;
            task->up = parent;
            task->dir = std::move(dir);
            task->self = self;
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
            childDone(parent); // gone, swapped or refused: a leaf weighing its own size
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
            complete(task); // a leaf weighing its own size
            return;
        }
        const std::size_t n = lister.names.count();
        lister.arena->giveChildren(task->node, static_cast<std::uint32_t>(n));
        if (n <= kPiecesFrom || workers_.size() == 1) {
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
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            for (std::uint32_t p = pieces; p-- > 1;) {
                w.jobs.push_back({task, p, true});
            }
        }
        for (std::uint32_t p = 1; p < pieces && grow(); ++p) {
        }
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
            complete(task);
            return;
        }
        if (!shared_.kept.tryTake()) {
            // No descriptor to spare for waiting: this thread walks the subtree itself.
            WalkSerial(w.lister, std::move(task->dir), task->node, task->self,
                       std::move(task->subdirs), pathOf(task), 0);
            complete(task);
            return;
        }
        task->kept = true;
        task->pending.store(m, std::memory_order_relaxed);
        task->opensLeft.store(m, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            for (std::uint32_t i = m; i-- > 0;) {
                w.jobs.push_back({task, i, false}); // the first sub-directory on top
            }
        }
        for (std::uint32_t i = 1; i < m && grow(); ++i) {
        }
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

    // One more thread, while there are fewer than asked: started only once there is
    // work to share (one per job beyond the first), so a small tree costs no thread.
    // False when every thread asked for is started.
    bool grow() {
        if (started_.load(std::memory_order_relaxed) >= workers_.size()) {
            return false;
        }
        const unsigned next = started_.fetch_add(1, std::memory_order_relaxed);
        if (next >= workers_.size()) {
            started_.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        std::lock_guard<std::mutex> lock(threadsMutex_);
        if (!done_.load(std::memory_order_acquire)) {
            threads_.emplace_back([this, next] { work(next); });
        }
        return true;
    }

    void childDone(DirTask* parent) {
        if (parent->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            complete(parent);
        }
    }

    // The subtree of `task` is weighed: its sum, and up while parents finish with it.
    void complete(DirTask* task) {
        while (true) {
            SumChildren(task->node, shared_.options.diskUsage);
            DirTask* up = task->up;
            delete task;
            if (!up) {
                done_.store(true, std::memory_order_release);
                return;
            }
            if (up->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) {
                return;
            }
            task = up;
        }
    }

    Shared& shared_;
    std::string rootPath_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<bool> done_{false};
    std::atomic<unsigned> started_{1}; // worker 0 is the calling thread
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

} // namespace

void WalkParallel(Shared& shared, Tree* tree, ScanDirHandle dir, Tree::SNode* node,
                  const EntryAttributes& self, const std::string& path, unsigned threads,
                  std::vector<LinkNote>& links, std::vector<ScanProblem>& problems) {
    Pool pool(shared, tree, threads);
    pool.run(std::move(dir), node, self, path, links, problems);
}

} // namespace scan
