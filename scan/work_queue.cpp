// The parking side of the work queue: the condition variable and its wakes.

#include "work_queue.h"

#include "dirscan.h"

namespace scan {

unsigned Parking::wake(std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    const unsigned parked = parked_.load(std::memory_order_relaxed);
    const unsigned woken = n < parked ? static_cast<unsigned>(n) : parked;
    for (unsigned i = 0; i < woken; ++i) {
        wake_.notify_one();
    }
    return woken;
}

void Parking::wakeAll() {
    // Taking the lock orders the wake after a waiter's check of the state.
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
}

void Parking::pause() {
    for (int i = 0; i < 32; ++i) {
        ScanCpuRelax();
    }
}

} // namespace scan
