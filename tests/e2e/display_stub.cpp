// Stand-in for the display program in the end-to-end tests: records its own path and its
// exact arguments (see launch_log.h), optionally sleeps, records its end, exits 0.

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <time.h>
#include <unistd.h>

#include "launch_log.h"

namespace {

void append(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    // One write per record keeps records whole.
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
}

std::string counted(const std::string& s) {
    return std::to_string(s.size()) + ":" + s;
}

} // namespace

int main(int argc, char** argv) {
    const char* log = std::getenv(kLaunchLogVariable);
    if (!log) {
        return 0;
    }
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    std::string record =
        "S " + counted(std::string(self, n > 0 ? n : 0)) + " " + std::to_string(argc - 1);
    for (int i = 1; i < argc; ++i) {
        record += " " + counted(argv[i]);
    }
    append(log, record + "\n");

    if (const char* ms = std::getenv(kLaunchSleepVariable)) {
        long wait = std::atol(ms);
        timespec pause{wait / 1000, (wait % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0) {
        }
    }
    append(log, "E\n");
    return 0;
}
