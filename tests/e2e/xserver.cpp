#include "xserver.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Xvfb writes the display number it chose, then a newline, once it accepts clients.
bool readDisplayNumber(int fd, Clock::time_point deadline, std::string& number) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, msLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        if (c == '\n') {
            return !number.empty();
        }
        number += c;
    }
}

} // namespace

bool XServer::Start(const std::string& xvfb, const std::string& logPath, int timeoutMs) {
    Stop();
    error_.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    ProcessOptions options;
    options.argv = {xvfb,        "-displayfd", std::to_string(fds[1]),
                    "-screen",   "0",          "1024x1024x24",
                    "-nolisten", "tcp",        "-noreset"};
    options.stderrPath = logPath;
    options.keepFd = fds[1];
    bool started = process_.start(options);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        error_ = "cannot start " + xvfb;
        return false;
    }

    std::string number;
    bool announced = readDisplayNumber(fds[0], deadline, number);
    close(fds[0]);
    if (!announced) {
        error_ = "Xvfb announced no display (see " + logPath + ")";
        Stop();
        return false;
    }
    display_ = ":" + number;

    // The announcement comes once the listener is up; one connection proves it. Without
    // -noreset the server would reset when that probe leaves, refusing the next client.
    for (;;) {
        if (::Display* d = XOpenDisplay(display_.c_str())) {
            XCloseDisplay(d);
            return true;
        }
        if (msLeft(deadline) == 0) {
            error_ = "cannot connect to " + display_;
            Stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void XServer::Stop() {
    if (process_.running()) {
        process_.signal(SIGTERM);
        // Xvfb quits at once on SIGTERM; a hung one is killed rather than waited for.
        if (!process_.wait(5000)) {
            process_.kill();
        }
    }
    process_.kill();
    display_.clear();
}
