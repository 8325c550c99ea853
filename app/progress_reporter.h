// Shows a scan's progress on standard error while it runs, when standard error is a
// terminal: one line rewritten in place at most ten times a second, erased at the end.
// Nothing at all is written when standard error is not a terminal.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "scan_progress.h"

class ProgressReporter {
  public:
    // Starts a thread of its own that reads `progress` (which must outlive the reporter)
    // until stop(); does nothing when `enabled` is false or no thread can be started.
    ProgressReporter(const ScanProgress& progress, bool enabled);
    // Stops and erases the line.
    ~ProgressReporter() { stop(); }
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // Ends the updates and erases the line; the terminal is as it was before. Idempotent;
    // call from the thread that made the reporter.
    void stop();

    // At most this often the line is rewritten.
    static constexpr int kIntervalMs = 100;

  private:
    void run();

    const ScanProgress& progress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
