// A scan on a thread of its own, so that the explore mode's window keeps repainting and
// answering while it runs. Made and read on the main thread; the scan's own threads write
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
    // Starts scanning `path` with `options` at once.
    BackgroundScan(std::string path, const ScanOptions& options);
    // Waits for the scan to end. To quit in the middle of one, call abandon() instead.
    ~BackgroundScan();
    BackgroundScan(const BackgroundScan&) = delete;
    BackgroundScan& operator=(const BackgroundScan&) = delete;

    const std::string& path() const { return path_; }
    const ScanProgress& progress() const { return *shared_->progress; }
    bool done() const { return shared_->done.load(std::memory_order_acquire); }
    // The tree, once done(); null before, and after the first call.
    std::unique_ptr<Tree> take();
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
        std::atomic<bool> done{false};
    };
    std::string path_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
