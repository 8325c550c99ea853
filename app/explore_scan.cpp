/*
 * Scans on a worker thread that writes to a shared block and sets done last. take() gives null
 * until then; after it joins and moves the tree out, so a second call gives null too.
 */
#include "explore_scan.h"

BackgroundScan::BackgroundScan(std::string path, const ScanOptions& options)
    : path_(std::move(path)), shared_(std::make_shared<Shared>()) {
    // Capturing this copy keeps the block alive after abandon(), when the object may go first.
    std::shared_ptr<Shared> shared = shared_;
    const std::string scanned = path_;
    thread_ = std::thread([shared, scanned, options] {
        shared->tree =
            ScanTree(scanned.c_str(), options, shared->progress.get(), &shared->problems);
        shared->done.store(true, std::memory_order_release);
    });
}

BackgroundScan::~BackgroundScan() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::unique_ptr<Tree> BackgroundScan::take() {
    if (!done()) {
        return nullptr;
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    return std::move(shared_->tree);
}

void BackgroundScan::abandon() {
    if (thread_.joinable()) {
        thread_.detach(); // the thread holds its own share of what it writes
    }
}
