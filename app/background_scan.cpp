/*
 * Runs one ScanTree on a worker thread and hands over its result through a shared block. run()
 * fills the block and sets done last; the release there pairs with the acquire in done(), so a
 * caller that sees true also sees the finished tree and problems.
 */
#include "background_scan.h"

#include <new>
#include <system_error>

void BackgroundScan::run(Shared& shared, const std::string& path, const ScanOptions& options) {
    try {
        shared.tree = ScanTree(path.c_str(), options, shared.progress.get(), &shared.problems);
    } catch (const std::bad_alloc&) {
        // The scan freed what it held before throwing; the problems may name its nodes.
        shared.problems.clear();
        shared.outOfMemory = true;
    }
    shared.done.store(true, std::memory_order_release);
}

BackgroundScan::BackgroundScan(std::string path, const ScanOptions& options)
    : path_(std::move(path)), shared_(std::make_shared<Shared>()) {
    // The lambda holds this copy, not the object, so the block outlives an abandoned scan.
    std::shared_ptr<Shared> shared = shared_;
    try {
        thread_ =
            std::thread([shared, scanned = path_, options] { run(*shared, scanned, options); });
    } catch (const std::system_error&) {
        // thread_ stays unjoinable here, which makes wait() and abandon() do nothing.
        run(*shared_, path_, options);
    }
}

BackgroundScan::~BackgroundScan() {
    wait();
}

void BackgroundScan::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::unique_ptr<Tree> BackgroundScan::take() {
    if (!done()) {
        return nullptr;
    }
    wait();
    return std::move(shared_->tree);
}

void BackgroundScan::abandon() {
    if (thread_.joinable()) {
        thread_.detach(); // the thread holds its own share of what it writes
    }
}
