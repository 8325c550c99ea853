// The descriptors of one scan that directories may keep open while their sub-directories
// wait, shared by all its threads: a fixed number of places, each taken by one directory
// and given back by whoever closes it, never more taken than there are. Any thread.
#pragma once

#include <atomic>

namespace scan {

class DescriptorBudget {
  public:
    explicit DescriptorBudget(int places) : places_(places < 0 ? 0 : places), left_(places_) {}

    DescriptorBudget(const DescriptorBudget&) = delete;
    DescriptorBudget& operator=(const DescriptorBudget&) = delete;

    // Takes a place when one is left: true, and the caller owes a giveBack(). False when
    // all are taken; nothing is owed then.
    bool tryTake() {
        int left = left_.load(std::memory_order_relaxed);
        while (left > 0) {
            if (left_.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }

    // Gives back a place taken by tryTake, from any thread.
    void giveBack() { left_.fetch_add(1, std::memory_order_relaxed); }

    // How many places there are in all.
    int places() const { return places_; }

  private:
    const int places_;
    std::atomic<int> left_;
};

} // namespace scan
