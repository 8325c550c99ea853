// Directory search and attribute queries of the Win32 kernel API, on POSIX.
//
// Two things differ from a plain translation, both on purpose:
// - a search reads all names (with each entry's attributes and size) when it
//   starts and closes the directory at once, so one search per level of a deep tree holds
//   no descriptor per level;
// - a path of PATH_MAX bytes or more is opened piecewise with the openat family,
//   relative to the directory reached so far, so no path is too long to query.

#include "winapi.h"

#include "long_path.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Directories opened only to pass through on the way to a long path's last name.
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

DWORD errorFromErrno(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

void failWith(int e) {
    SetLastError(errorFromErrno(e));
}

DWORD attributesOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return FILE_ATTRIBUTE_DIRECTORY;
    }
    if (S_ISLNK(mode)) {
        return FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return FILE_ATTRIBUTE_NORMAL;
}

// An open descriptor that closes itself.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd = o.fd;
            o.fd = -1;
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
    }
};

// Where a path leads: a directory descriptor (or AT_FDCWD) and a name relative to it.
struct Location {
    int dirfd = AT_FDCWD;
    const char* name = nullptr;
    std::string ownedName;
};

// The directory reached for the last long path, kept so that the next query in the same
// directory, the usual case in a depth-first scan, costs one relative lookup.
struct LongPathCache {
    std::string dir;
    Fd fd;
    dev_t cwdDev = 0; // a relative entry is only good while the working directory stays
    ino_t cwdIno = 0;
};
thread_local LongPathCache longPathCache;

bool fits(std::size_t length) {
    return length < PATH_MAX;
}

// Splits `path` into a descriptor of its directory and its last name, opening the
// directory only when the whole path is too long for the kernel.
bool splitAtLastName(const char* path, Location& where) {
    std::size_t length = std::strlen(path);
    if (fits(length)) {
        where.dirfd = AT_FDCWD;
        where.name = path;
        return true;
    }
    std::string full(path, length);
    std::size_t slash = full.rfind('/');
    if (slash == std::string::npos) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::string dir = full.substr(0, slash == 0 ? 1 : slash);
    where.ownedName = full.substr(slash + 1);
    if (where.ownedName.empty()) {
        where.ownedName = "."; // "dir/" means the directory itself
    }
    where.name = where.ownedName.c_str();

    LongPathCache& cache = longPathCache;
    struct stat cwd {};
    if (dir[0] != '/') {
        if (stat(".", &cwd) != 0) {
            return false;
        }
        if (cwd.st_dev != cache.cwdDev || cwd.st_ino != cache.cwdIno) {
            cache.fd.reset();
        }
    }
    if (cache.fd.fd >= 0 && cache.dir == dir) {
        where.dirfd = cache.fd.fd;
        return true;
    }
    Fd opened;
    if (cache.fd.fd >= 0 && dir.size() > cache.dir.size() && dir[cache.dir.size()] == '/' &&
        dir.compare(0, cache.dir.size(), cache.dir) == 0) {
        const std::size_t from = cache.dir.size() + 1;
        opened = Fd(OpenPiecewise(cache.fd.fd, dir.data() + from, dir.size() - from, kPassFlags));
    } else {
        opened = Fd(OpenPiecewise(AT_FDCWD, dir.data(), dir.size(), kPassFlags));
    }
    if (opened.fd < 0) {
        return false;
    }
    cache.dir = std::move(dir);
    cache.fd = std::move(opened);
    cache.cwdDev = cwd.st_dev;
    cache.cwdIno = cwd.st_ino;
    where.dirfd = cache.fd.fd;
    return true;
}

bool statNoFollow(const char* path, struct stat& st) {
    Location where;
    return splitAtLastName(path, where) &&
           fstatat(where.dirfd, where.name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A search keeps each entry's attributes and size as the find record carries them.
struct Found {
    DWORD attributes;
    DWORD sizeHigh, sizeLow;
};

// A search: the names of one directory, read at once, and the position of the next one.
struct Search {
    std::vector<char> names; // each name followed by its NUL
    std::vector<Found> found;
    std::size_t nextOffset = 0;
    std::size_t nextIndex = 0;
};

bool matchesAll(const char* wildcard) {
    return std::strcmp(wildcard, "*") == 0 || std::strcmp(wildcard, "*.*") == 0;
}

void fillFindData(const char* name, const Found& found, WIN32_FIND_DATAA* data) {
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = found.attributes;
    data->nFileSizeHigh = found.sizeHigh;
    data->nFileSizeLow = found.sizeLow;
    std::size_t n = std::strlen(name);
    if (n >= sizeof(data->cFileName)) {
        n = sizeof(data->cFileName) - 1; // cannot happen: names have at most 255 bytes
    }
    std::memcpy(data->cFileName, name, n);
    data->cFileName[n] = '\0';
}

// Opens the directory `dir` for reading, whatever its length. A final link is followed,
// as FindFirstFile does. Never blocks on a FIFO.
int openDirForReading(const std::string& dir) {
    Location where;
    if (!splitAtLastName(dir.c_str(), where)) {
        return -1;
    }
    return openat(where.dirfd, where.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

Found foundOf(int dirFd, const dirent* e) {
    Found found{};
    struct stat st;
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        found.attributes = attributesOf(st.st_mode);
        uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        found.sizeHigh = static_cast<DWORD>(size >> 32);
        found.sizeLow = static_cast<DWORD>(size);
        return found;
    }
    // Listed but not searchable: the kind from the listing, no size.
    if (e->d_type == DT_DIR) {
        found.attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (e->d_type == DT_LNK) {
        found.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    } else {
        found.attributes = FILE_ATTRIBUTE_NORMAL;
    }
    return found;
}

bool readNames(int fd, const char* wildcard, Search& search) {
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    bool all = matchesAll(wildcard);
    errno = 0;
    while (dirent* e = readdir(d)) {
        if (!all && std::strcmp(e->d_name, wildcard) != 0) {
            continue;
        }
        std::size_t n = std::strlen(e->d_name) + 1;
        search.names.insert(search.names.end(), e->d_name, e->d_name + n);
        search.found.push_back(foundOf(dirfd(d), e));
        errno = 0;
    }
    int readError = errno;
    closedir(d);
    if (readError != 0 && search.found.empty()) {
        errno = readError;
        return false;
    }
    return true;
}

bool nextEntry(Search& s, WIN32_FIND_DATAA* data) {
    if (s.nextIndex >= s.found.size()) {
        return false;
    }
    const char* name = s.names.data() + s.nextOffset;
    fillFindData(name, s.found[s.nextIndex], data);
    s.nextOffset += std::strlen(name) + 1;
    ++s.nextIndex;
    return true;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    std::string full(pattern);
    std::size_t slash = full.rfind('/');
    std::string dir;
    std::string wildcard;
    if (slash == std::string::npos) {
        dir = ".";
        wildcard = full;
    } else {
        dir = full.substr(0, slash == 0 ? 1 : slash);
        wildcard = full.substr(slash + 1);
    }
    if (wildcard.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int fd = openDirForReading(dir);
    if (fd < 0) {
        failWith(errno);
        return INVALID_HANDLE_VALUE;
    }
    Search* search = new (std::nothrow) Search;
    if (!search) {
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    if (!readNames(fd, wildcard.c_str(), *search)) {
        failWith(errno);
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    if (!nextEntry(*search, data)) {
        delete search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return search;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!nextEntry(*static_cast<Search*>(handle), data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<Search*>(handle);
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
    struct stat st;
    if (!statNoFollow(path, st)) {
        failWith(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(st.st_mode);
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID out) {
    if (level != GetFileExInfoStandard || out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    if (!statNoFollow(path, st)) {
        failWith(errno);
        return FALSE;
    }
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(out);
    data->dwFileAttributes = attributesOf(st.st_mode);
    uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    timespec t{static_cast<time_t>(milliseconds / 1000),
               static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}
