/*
 * Builds and removes trees by stepping from one open directory to the next by a single name, so
 * the path length never limits the depth. removeAll keeps a stack of levels whose top describes
 * the directory open as `fd` and lists the sub-directories still to enter. It goes down with
 * openat and up through "..", removing each directory from its parent once it is done.
 */
#include "temp_tree.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "directory_posix.h"

std::string TempTree::chain(int depth, const std::string& name, long long leafSize) const {
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = root_;
    for (int i = 0; i < depth && fd >= 0; ++i) {
        // The result is not looked at: an existing directory will do, and any other failure shows
        // when the directory is opened. That leaves fd at -1, which ends the loop and leads to the
        // throw.
        mkdirat(fd, name.c_str(), 0755);
        int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = sub;
        path += "/" + name;
    }
    int leaf = fd >= 0 ? openat(fd, "leaf", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (leaf < 0 || ftruncate(leaf, leafSize) != 0) {
        throw std::runtime_error("cannot build the chain");
    }
    close(leaf);
    close(fd);
    return path;
}

namespace {

// Unlinks every non-directory of the directory `fd` and returns its sub-directories.
std::vector<std::string> unlinkAllButDirectories(int fd) {
    std::vector<std::string> subdirs;
    std::vector<std::string> names;
    if (!entryNames(fd, names)) {
        return subdirs;
    }
    for (const std::string& name : names) {
        // Most entries are not directories: one call removes them, and only what it
        // refuses is looked at (the trees of the big tests hold 100,000 files and more).
        if (unlinkat(fd, name.c_str(), 0) == 0) {
            continue;
        }
        struct stat st;
        // The link itself is examined, so a symbolic link to a directory is not entered.
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            subdirs.push_back(name);
        }
    }
    return subdirs;
}

} // namespace

// nftw cannot do this: it builds full paths.
void TempTree::removeAll(const std::string& root) {
    struct Level {
        std::vector<std::string> subdirs;
        std::string name;
    };
    chmod(root.c_str(), 0700);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A root that is a plain file or a symbolic link cannot be opened this way and is removed
        // as it is.
        remove(root.c_str());
        return;
    }
    std::vector<Level> levels;
    levels.push_back({unlinkAllButDirectories(fd), ""});
    while (true) {
        // push_back below may move the levels, so `top` must not be used after it.
        Level& top = levels.back();
        if (!top.subdirs.empty()) {
            std::string name = top.subdirs.back();
            top.subdirs.pop_back();
            // Permissions come back before the directory is opened, as listing and emptying it
            // needs all three owner bits.
            fchmodat(fd, name.c_str(), 0700, 0);
            int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The name has left the list already, so a directory that cannot be opened gets one
            // attempt at removal and is not met again.
            if (sub < 0) {
                unlinkat(fd, name.c_str(), AT_REMOVEDIR);
                continue;
            }
            close(fd);
            fd = sub;
            levels.push_back({unlinkAllButDirectories(fd), name});
            continue;
        }
        std::string name = top.name;
        levels.pop_back();
        // The root's own level is finished. It has no name to remove from a parent, so rmdir takes
        // it by path at the end.
        if (levels.empty()) {
            break;
        }
        // For root/a/b, finishing b opens a through ".." and then removes "b" from it.
        int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = parent;
        if (fd < 0) {
            return;
        }
        unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    close(fd);
    rmdir(root.c_str());
}
