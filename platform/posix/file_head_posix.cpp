// The start of a regular file, on POSIX: stat before open, so nothing but a regular file
// is ever opened (opening a device may act on it), then O_NONBLOCK, so a file swapped for
// a named pipe meanwhile cannot block the open, and fstat again on what was opened.

#include "file_head.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NotRegular(mode_t mode) {
    const char* what = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "something";
    return std::string(what) + ", not a regular file";
}

FileHeadStatus Refuse(std::string* head, std::string* why, std::string reason) {
    head->clear();
    *why = std::move(reason);
    return FileHeadStatus::Refused;
}

} // namespace

FileHeadStatus ReadFileHead(const char* path, std::size_t limit, char stop, std::string* head,
                            std::string* why) {
    head->clear();
    why->clear();
    struct stat st;
    if (stat(path, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return FileHeadStatus::Missing;
        }
        return Refuse(head, why, std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return Refuse(head, why, NotRegular(st.st_mode));
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? FileHeadStatus::Missing : Refuse(head, why, std::strerror(errno));
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        close(fd);
        return Refuse(head, why,
                      S_ISREG(st.st_mode) ? std::strerror(error) : NotRegular(st.st_mode));
    }
    constexpr std::size_t kChunk = 64 * 1024;
    while (head->size() < limit) {
        const std::size_t at = head->size();
        const std::size_t want = limit - at < kChunk ? limit - at : kChunk;
        head->resize(at + want);
        const ssize_t got = read(fd, &(*head)[at], want);
        if (got < 0 && errno == EINTR) {
            head->resize(at);
            continue;
        }
        if (got < 0) {
            const int error = errno;
            close(fd);
            return Refuse(head, why, std::strerror(error));
        }
        head->resize(at + static_cast<std::size_t>(got));
        if (got == 0 || std::memchr(head->data() + at, stop, static_cast<std::size_t>(got))) {
            break;
        }
    }
    close(fd);
    return FileHeadStatus::Read;
}
