// The scan's directory lister on POSIX (Linux): openat relative to the parent, getdents64,
// one fstatat per entry.

#include "dirscan.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "long_path.h"

// An open directory. The descriptor belongs to it until CloseScanDir closes it and frees the
// struct; ScanOpenNow builds one on its stack and closes the descriptor itself.
struct ScanDir {
    int fd;
};

namespace {

// One per thread, so threads that scan at the same time can't overwrite each other's reason.
// Successful calls don't reset it: it is only meaningful right after a failure.
thread_local ScanFault lastFault = ScanFault::None;

ScanFault faultOf(int error) {
    switch (error) {
    case ENOENT:
        return ScanFault::Missing;
    case ENOTDIR:
    case ELOOP: // O_NOFOLLOW met a link: not a folder of the tree
        return ScanFault::NotFolder;
    case EACCES:
    case EPERM:
        return ScanFault::Denied;
    case EMFILE:
    case ENFILE:
        return ScanFault::NoDescriptors;
    case ENAMETOOLONG:
        return ScanFault::TooLong;
    case EIO:
        return ScanFault::InputOutput;
    default:
        return ScanFault::Other;
    }
}

// Records errno's reason and returns `result`, for the failing returns.
template <typename T> T failed(T result) {
    lastFault = faultOf(errno);
    return result;
}

// For reasons errno doesn't carry, such as Changed.
template <typename T> T failedWith(ScanFault fault, T result) {
    lastFault = fault;
    return result;
}

// What the root `path` is, when opening it as a directory failed with `error`.
ScanFault rootFault(const char* path, int error) {
    struct stat st;
    // A path past the limit can't be given to stat whole, and a lack of descriptors says nothing
    // about the path, so the open's own error stands.
    if (std::strlen(path) >= PATH_MAX || error == EMFILE || error == ENFILE) {
        return faultOf(error);
    }
    // An empty path means the working directory here; stat of "" would fail with ENOENT.
    const char* named = *path ? path : ".";
    if (stat(named, &st) == 0) {
        if (S_ISFIFO(st.st_mode)) {
            return ScanFault::Fifo;
        }
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            return ScanFault::Device;
        }
        if (S_ISSOCK(st.st_mode)) {
            return ScanFault::Socket;
        }
        // It is a folder after all, so the open's error is the reason: EACCES gives Denied, for
        // example.
        return S_ISDIR(st.st_mode) ? faultOf(error) : ScanFault::NotFolder;
    }
    if (errno == ELOOP) {
        return ScanFault::LinkLoop;
    }
    // stat follows links and lstat doesn't, so a link whose target is gone fails the first and
    // passes the second.
    if (errno == ENOENT || errno == ENOTDIR) {
        // A file on the way is no folder to list either: there is nothing of that name.
        return lstat(named, &st) == 0 && S_ISLNK(st.st_mode) ? ScanFault::DanglingLink
                                                             : ScanFault::Missing;
    }
    return faultOf(errno);
}

// O_NONBLOCK: a FIFO swapped in for a directory must not hang the open.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::Directory;
    }
    if (S_ISLNK(mode)) {
        return EntryKind::Link;
    }
    return EntryKind::Other;
}

void fill(const struct stat& st, EntryAttributes* out) {
    out->kind = kindOf(st.st_mode);
    out->size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes. A sparse file can have less allocated than its size.
    out->allocated = st.st_blocks > 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
    out->volume = static_cast<std::uint64_t>(st.st_dev);
    out->fileId = static_cast<std::uint64_t>(st.st_ino);
    out->links = static_cast<std::uint32_t>(st.st_nlink);
}

// An inode number is unique only within its device, so both must agree. A fileId of 0 means the
// identity isn't known, and then anything matches.
bool sameFile(const struct stat& st, const EntryAttributes& seen) {
    return seen.fileId == 0 || (static_cast<std::uint64_t>(st.st_dev) == seen.volume &&
                                static_cast<std::uint64_t>(st.st_ino) == seen.fileId);
}

// Keeps `fd` as a ScanDir if fstat says it is the directory `expected` describes.
ScanDir* adoptIfSame(int fd, const EntryAttributes& expected) {
    if (fd < 0) {
        return failed<ScanDir*>(nullptr);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Before close, which may change errno.
        lastFault = faultOf(errno);
        close(fd);
        return nullptr;
    }
    // The name may have been given to another directory since it was looked up; comparing the
    // opened descriptor leaves no gap between check and use.
    if (!S_ISDIR(st.st_mode) || !sameFile(st, expected)) {
        close(fd);
        return failedWith<ScanDir*>(ScanFault::Changed, nullptr);
    }
    return new ScanDir{fd};
}

// The record layout getdents64 writes. Records vary in length, and d_reclen covers the name and
// its padding.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

ScanFault LastScanFault() {
    return lastFault;
}

ScanDir* OpenScanRoot(const char* path, EntryAttributes* self) {
    int fd = OpenPiecewise(AT_FDCWD, path, std::strlen(path), kDirFlags);
    if (fd < 0) {
        // Saved first, because the stat calls in rootFault overwrite errno.
        const int error = errno;
        return failedWith<ScanDir*>(rootFault(path, error), nullptr);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        lastFault = faultOf(errno);
        close(fd);
        return nullptr;
    }
    fill(st, self);
    return new ScanDir{fd};
}

// Unlike the root, a child may not be a link: O_NOFOLLOW makes the open fail instead of leaving
// the tree.
ScanDir* OpenScanChild(ScanDir* parent, const char* name, const EntryAttributes& seen) {
    return adoptIfSame(openat(parent->fd, name, kDirFlags | O_NOFOLLOW), seen);
}

// For a child without earlier attributes to compare: `found` is filled from the opened descriptor,
// so it describes exactly the directory returned.
ScanDir* OpenScanChildDescribed(ScanDir* parent, const char* name, EntryAttributes* found) {
    int fd = openat(parent->fd, name, kDirFlags | O_NOFOLLOW);
    if (fd < 0) {
        return failed<ScanDir*>(nullptr);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        lastFault = ScanFault::NotFolder; // fstat of an open descriptor fails only so
        close(fd);
        return nullptr;
    }
    fill(st, found);
    return new ScanDir{fd};
}

bool QueryScanChild(ScanDir* parent, const char* name, EntryAttributes* out) {
    struct stat st;
    if (fstatat(parent->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return failed(false);
    }
    fill(st, out);
    return true;
}

// If `dir` was moved meanwhile, ".." leads to a different parent; the comparison with `expected`
// then fails with Changed. `dir` stays open either way.
ScanDir* OpenScanParent(ScanDir* dir, const EntryAttributes& expected) {
    return adoptIfSame(openat(dir->fd, "..", kDirFlags | O_NOFOLLOW), expected);
}

void CloseScanDir(ScanDir* dir) {
    close(dir->fd);
    delete dir;
}

// Reads on from the descriptor's current position and never rewinds, so a second call on the same
// `dir` doesn't list it again.
bool ReadScanNames(ScanDir* dir, EntryNames& names) {
    names.clear();
    alignas(8) char buffer[8192]; // small: every thread keeps one on its stack
    bool any = false;
    while (true) {
        long n = syscall(SYS_getdents64, dir->fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // An error after the first batch keeps the names read so far and counts as success;
            // only a failure of the first read is reported.
            return any || failed(false);
        }
        if (n == 0) {
            return true;
        }
        any = true;
        for (long at = 0; at < n;) {
            auto* e = reinterpret_cast<LinuxDirent64*>(buffer + at);
            at += e->d_reclen;
            if (!isDotOrDotDot(e->d_name)) {
                // Some file systems give DT_UNKNOWN, so a false flag doesn't prove that the entry
                // is no directory; QueryScanEntry settles it.
                names.add(e->d_name, std::strlen(e->d_name), e->d_type == DT_DIR);
            }
        }
    }
}

bool QueryScanEntry(ScanDir* dir, const EntryNames& names, std::size_t index,
                    EntryAttributes* out) {
    struct stat st;
    if (fstatat(dir->fd, names.name(index), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return failed(false);
    }
    fill(st, out);
    return true;
}

bool QueryScanPath(const char* path, EntryAttributes* out) {
    std::size_t length = std::strlen(path);
    struct stat st;
    if (length < PATH_MAX) {
        if (fstatat(AT_FDCWD, length ? path : ".", &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return failed(false);
        }
        fill(st, out);
        return true;
    }
    const char* slash = static_cast<const char*>(memrchr(path, '/', length));
    if (!slash) {
        return failedWith(ScanFault::TooLong, false); // one name past the limit
    }
    // For "/name" the folder is "/" itself, so its one byte is kept.
    std::size_t dirLength = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    // O_PATH suffices for a relative lookup and needs no read permission on the folder.
    int fd = OpenPiecewise(AT_FDCWD, path, dirLength, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failed(false);
    }
    // After a trailing slash no name is left: "a/b/" asks about "." inside "a/b".
    const char* name = slash[1] ? slash + 1 : ".";
    bool ok = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!ok) {
        lastFault = faultOf(errno);
    }
    close(fd);
    if (ok) {
        fill(st, out);
    }
    return ok;
}

unsigned ScanOpenLimit() {
    rlimit limit{};
    // No limit, an unknown one and a huge one all give 1048576, which also keeps the cast below in
    // range.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > 1u << 20) {
        return 1u << 20;
    }
    return static_cast<unsigned>(limit.rlim_cur);
}

// /proc/self/fd has one entry per open descriptor, including the one opened to list it: 6 names
// give 5. A failure gives 0.
unsigned ScanOpenNow() {
    int fd = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    ScanDir dir{fd};
    EntryNames names;
    ReadScanNames(&dir, names);
    close(fd);
    return names.count() > 0 ? static_cast<unsigned>(names.count() - 1) : 0; // not this one
}

// Counts the CPUs this thread may run on, not those of the machine: bound to 2 of 16, it gives 2.
// Never less than 1.
unsigned ScanCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

// A hint to the processor for spin loops; it doesn't yield to the scheduler, and on other
// architectures it does nothing.
void ScanCpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
