// Entry kinds on POSIX: lstat, or for a path past PATH_MAX the same question asked one
// folder at a time relative to open directories.
#include "entry_kind.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

EntryKind KindOfMode(mode_t mode) {
    if (S_ISLNK(mode)) {
        return EntryKind::Link;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::Directory;
    }
    return S_ISREG(mode) ? EntryKind::File : EntryKind::Other;
}

// lstat for any path length: folders before the last component are entered as lstat
// would resolve them (links there followed), then the last one is asked about.
bool LongLstat(const std::string& path, struct stat& st) {
    std::size_t start = 0;
    int dir = AT_FDCWD;
    if (!path.empty() && path[0] == '/') {
        dir = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        start = 1;
    }
    bool ok = false;
    while (dir != -1) {
        const std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            ok = fstatat(dir, path.c_str() + start, &st, AT_SYMLINK_NOFOLLOW) == 0;
            break;
        }
        if (slash == start) { // an empty component, as in "a//b"
            start = slash + 1;
            continue;
        }
        const std::string component = path.substr(start, slash - start);
        const int next = openat(dir, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir != AT_FDCWD) {
            close(dir);
        }
        dir = next;
        start = slash + 1;
    }
    if (dir != -1 && dir != AT_FDCWD) {
        close(dir);
    }
    return ok;
}

} // namespace

EntryKind KindOfEntry(const char* path) {
    if (!path || *path == '\0') {
        return EntryKind::Other;
    }
    struct stat st;
    if (lstat(path, &st) == 0) {
        return KindOfMode(st.st_mode);
    }
    if (errno == ENAMETOOLONG && LongLstat(path, st)) {
        return KindOfMode(st.st_mode);
    }
    return EntryKind::Other;
}
