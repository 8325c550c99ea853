// How far a scan under way has come: entries and bytes so far, and the folder being
// listed. The scan's workers write it; any thread may read it at any time, while the scan
// runs or after. Writers batch their counts (one add per folder listed, not per entry), so
// it costs the scan nothing it would notice.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

class ScanProgress {
  public:
    struct Snapshot {
        std::uint64_t entries = 0;
        std::uint64_t bytes = 0;
        std::string folder; // the path of a folder being listed, as the scan formed it
    };

    // Any worker: `entries` more entries weighing `bytes` more bytes have been read.
    void add(std::uint64_t entries, std::uint64_t bytes) {
        entries_.fetch_add(entries, std::memory_order_relaxed);
        bytes_.fetch_add(bytes, std::memory_order_relaxed);
    }

    // Any worker: `path` is being listed. Skipped when another thread holds the name, so a
    // worker never waits on a reader.
    void enter(const char* path, std::size_t length) {
        std::unique_lock<std::mutex> lock(folderMutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            folder_.assign(path, length);
            folderTime_.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                              std::memory_order_relaxed);
        }
    }

    // Any worker: whether the folder shown is old enough to be worth a new one, for a
    // worker that must spell the path before it can say it. True at first.
    bool folderWanted() const {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return now - folderTime_.load(std::memory_order_relaxed) >= kFolderEvery;
    }

    Snapshot snapshot() const {
        Snapshot s;
        s.entries = entries_.load(std::memory_order_relaxed);
        s.bytes = bytes_.load(std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(folderMutex_);
        s.folder = folder_;
        return s;
    }

  private:
    // 10 ms in the clock's ticks: far more often than any display of it.
    static constexpr std::int64_t kFolderEvery =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(10))
            .count();

    std::atomic<std::uint64_t> entries_{0};
    std::atomic<std::int64_t> folderTime_{std::numeric_limits<std::int64_t>::min() / 2};
    std::atomic<std::uint64_t> bytes_{0};
    mutable std::mutex folderMutex_;
    std::string folder_;
};
