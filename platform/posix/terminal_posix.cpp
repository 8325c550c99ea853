// Standard error as a terminal on POSIX: isatty, TIOCGWINSZ, write(2).
#include "terminal.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

// Asks the system about descriptor 2 and writes to it with plain system calls, keeping no state
// between calls.
bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

int StderrColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

void WriteStderr(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        // A write may take only part: of 10 bytes with 4 taken, done is 4 and 6 are left.
        done += static_cast<std::size_t>(n);
    }
}
