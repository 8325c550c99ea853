#include "progress_reporter.h"

#include <chrono>
#include <string>
#include <system_error>

#include "progress_line.h"
#include "terminal.h"

ProgressReporter::ProgressReporter(const ScanProgress& progress, bool enabled)
    : progress_(progress) {
    if (enabled) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to spare: the scan runs all the same, without its progress line.
        }
    }
}

void ProgressReporter::stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ProgressReporter::run() {
    // Blanks, not escape sequences, cover what was there: any terminal, any console.
    std::size_t shown = 0; // columns of the line on screen
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const int columns = StderrColumns();
        const std::string line = ProgressLine(progress_.snapshot(),
                                              columns > 0 ? static_cast<std::size_t>(columns) : 80);
        const std::size_t width = Columns(line);
        std::string out = "\r" + line;
        if (width < shown) {
            out.append(shown - width, ' ');
            out.append("\r" + line);
        }
        shown = width;
        lock.unlock();
        WriteStderr(out);
        lock.lock();
        wake_.wait_for(lock, std::chrono::milliseconds(kIntervalMs), [this] { return stopping_; });
    }
    if (shown > 0) {
        WriteStderr("\r" + std::string(shown, ' ') + "\r");
    }
}
