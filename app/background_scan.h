// A scan on a thread of its own, so that the main thread can go on meanwhile: the explore
// mode's window keeps repainting and answering, and the default mode makes its window
// while the disk is read. Made and read on the main thread; the scan's own threads write
// only the progress and the tree, which the main thread takes once done() says so.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Tree.h"
#include "scan.h"

class BackgroundScan {
  public:
    // Starts scanning `path` with `options` at once. When the system refuses the thread,
    // the scan runs here instead, and is done when this returns: slower to answer, never
    // an abort.
    BackgroundScan(std::string path, const ScanOptions& options);
    // Waits for the scan to end. To quit in the middle of one, call abandon() instead.
    ~BackgroundScan();
    BackgroundScan(const BackgroundScan&) = delete;
    BackgroundScan& operator=(const BackgroundScan&) = delete;

    const std::string& path() const { return path_; }
    const ScanProgress& progress() const { return *shared_->progress; }
    bool done() const { return shared_->done.load(std::memory_order_acquire); }
    // Blocks until done().
    void wait();
    // The tree, once done(); null before, after the first call, and when the scan ran out
    // of memory.
    std::unique_ptr<Tree> take();
    // Once done(): true when the scan ran out of memory (scan.h); it holds nothing then.
    bool outOfMemory() const { return shared_->outOfMemory; }
    // What the scan met (scan.h), once done().
    const std::vector<ScanProblem>& problems() const { return shared_->problems; }

    // Lets the scan run on unattended, for a program that is about to end: what it
    // writes stays allocated until then.
    void abandon();

  private:
    struct Shared {
        std::unique_ptr<ScanProgress> progress = std::make_unique<ScanProgress>();
        std::unique_ptr<Tree> tree;
        std::vector<ScanProblem> problems;
        bool outOfMemory = false;
        std::atomic<bool> done{false};
    };
    static void run(Shared& shared, const std::string& path, const ScanOptions& options);

    std::string path_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
