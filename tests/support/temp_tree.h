// A real temporary directory for the tests, removed with everything in it at the end.
#pragma once

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <vector>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TempTree {
  public:
    TempTree() {
        char pattern[] = "/tmp/disktree-test-XXXXXX";
        if (!mkdtemp(pattern)) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
    }
    ~TempTree() { removeAll(root_); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& path() const { return root_; }
    std::string at(const std::string& relative) const { return root_ + "/" + relative; }

    // A file of exactly `size` bytes; sizes past a few MiB are sparse.
    std::string file(const std::string& relative, long long size) const {
        std::string p = at(relative);
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ftruncate(fd, size) != 0) {
            throw std::runtime_error("cannot create " + p);
        }
        close(fd);
        return p;
    }
    std::string dir(const std::string& relative) const {
        std::string p = at(relative);
        if (mkdir(p.c_str(), 0755) != 0) {
            throw std::runtime_error("cannot create " + p);
        }
        return p;
    }
    std::string link(const std::string& target, const std::string& relative) const {
        std::string p = at(relative);
        if (symlink(target.c_str(), p.c_str()) != 0) {
            throw std::runtime_error("cannot link " + p);
        }
        return p;
    }

    // `depth` nested directories named `name` below the root, a file "leaf" of `leafSize`
    // bytes in the deepest; built relative to open directories, so any path length works.
    // Returns the deepest directory's full path.
    std::string chain(int depth, const std::string& name, long long leafSize) const {
        int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::string path = root_;
        for (int i = 0; i < depth && fd >= 0; ++i) {
            mkdirat(fd, name.c_str(), 0755);
            int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = sub;
            path += "/" + name;
        }
        int leaf =
            fd >= 0 ? openat(fd, "leaf", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
        if (leaf < 0 || ftruncate(leaf, leafSize) != 0) {
            throw std::runtime_error("cannot build the chain");
        }
        close(leaf);
        close(fd);
        return path;
    }

    // Removes `root` and everything below it, at any depth and path length (nftw cannot:
    // it builds full paths), restoring permissions on the way. Holds one descriptor.
    static void removeAll(const std::string& root) {
        struct Level {
            std::vector<std::string> subdirs;
            std::string name;
        };
        chmod(root.c_str(), 0700);
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            remove(root.c_str());
            return;
        }
        std::vector<Level> levels;
        levels.push_back({readAndUnlink(fd), ""});
        while (true) {
            Level& top = levels.back();
            if (!top.subdirs.empty()) {
                std::string name = top.subdirs.back();
                top.subdirs.pop_back();
                fchmodat(fd, name.c_str(), 0700, 0);
                int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) {
                    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
                    continue;
                }
                close(fd);
                fd = sub;
                levels.push_back({readAndUnlink(fd), name});
                continue;
            }
            std::string name = top.name;
            levels.pop_back();
            if (levels.empty()) {
                break;
            }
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

  private:
    // Unlinks every non-directory of the directory `fd` and returns its sub-directories.
    static std::vector<std::string> readAndUnlink(int fd) {
        std::vector<std::string> subdirs;
        int copy = dup(fd);
        DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
        if (!d) {
            if (copy >= 0) {
                close(copy);
            }
            return subdirs;
        }
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) {
                continue;
            }
            struct stat st;
            if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                subdirs.emplace_back(e->d_name);
            } else {
                unlinkat(fd, e->d_name, 0);
            }
        }
        closedir(d);
        return subdirs;
    }

    std::string root_;
};

// Runs the test body in another working directory and comes back.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::string& dir) {
        char* here = getcwd(nullptr, 0);
        old_ = here ? here : "/";
        std::free(here);
        if (chdir(dir.c_str()) != 0) {
            throw std::runtime_error("cannot enter " + dir);
        }
    }
    ~WorkingDirectory() {
        if (chdir(old_.c_str()) != 0) {
            std::perror("chdir");
        }
    }

  private:
    std::string old_;
};
