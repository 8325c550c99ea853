// How far a scan under way has come: entries and bytes so far, and the folder being
// listed. The scan's workers write it; any thread may read it at any time, while the scan
// runs or after. Writers batch their counts (one add per folder listed, not per entry), so
// it costs the scan nothing it would notice.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ScanProgress {
  public:
    struct Snapshot {
        std::uint64_t entries = 0;
        std::uint64_t bytes = 0;
        std::string folder;           // the path of a folder being listed, as the scan formed it
        std::uint64_t unreadable = 0; // folders that could not be listed
    };

    // Any worker: `entries` more entries weighing `bytes` more bytes have been read.
    void add(std::uint64_t entries, std::uint64_t bytes) {
        entries_.fetch_add(entries, std::memory_order_relaxed);
        bytes_.fetch_add(bytes, std::memory_order_relaxed);
    }

    // Any worker: the folder of `node` (a Tree::SNode) could not be listed. Rare: locks.
    void refused(const void* node) {
        std::lock_guard<std::mutex> lock(folderMutex_);
        refused_.push_back(node);
    }

    // The nodes of the folders that could not be listed, in no particular order.
    std::vector<const void*> refusedNodes() const {
        std::lock_guard<std::mutex> lock(folderMutex_);
        return refused_;
    }

    // Any worker: `path` is being listed. Skipped when another thread holds the name, so a
    // worker never waits on a reader.
    void enter(const char* path, std::size_t length) {
        std::unique_lock<std::mutex> lock(folderMutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            folder_.assign(path, length);
        }
    }

    Snapshot snapshot() const {
        Snapshot s;
        s.entries = entries_.load(std::memory_order_relaxed);
        s.bytes = bytes_.load(std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(folderMutex_);
        s.folder = folder_;
        s.unreadable = refused_.size();
        return s;
    }

  private:
    std::atomic<std::uint64_t> entries_{0};
    std::atomic<std::uint64_t> bytes_{0};
    mutable std::mutex folderMutex_;
    std::string folder_;
    std::vector<const void*> refused_;
};
