/*
 * Lists a directory through a duplicate descriptor, since closedir also closes the one under its
 * stream and the caller's must stay open.
 */
#include "directory_posix.h"

#include <cstring>
#include <dirent.h>
#include <unistd.h>

bool entryNames(int fd, std::vector<std::string>& names) {
    int copy = dup(fd);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!d) {
        // fdopendir takes over the copy only on success.
        if (copy >= 0) {
            close(copy);
        }
        return false;
    }
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            names.emplace_back(e->d_name);
        }
    }
    closedir(d);
    return true;
}
