#include "oracle.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "directory_posix.h"
#include "process.h"

namespace {

struct Entry {
    std::string name;
    bool known; // its attributes could be read
    struct stat st;
};

// Set when something that is there could not be read: a directory not listed, an entry
// whose attributes are refused.
bool* incompleteWalk = nullptr;

void unreadable() {
    if (incompleteWalk) {
        *incompleteWalk = true;
    }
}

// The entries of the open directory `fd` but "." and "..", each with its lstat.
bool readEntries(int fd, std::vector<Entry>& entries) {
    std::vector<std::string> names;
    if (!entryNames(fd, names)) {
        unreadable();
        return false;
    }
    for (std::string& name : names) {
        Entry entry{std::move(name), false, {}};
        entry.known = fstatat(fd, entry.name.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!entry.known && errno != ENOENT) {
            unreadable();
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

uint64_t ownSize(const Entry& e) {
    return e.known ? static_cast<uint64_t>(e.st.st_size) : 0;
}

bool isDirectory(const Entry& e) {
    return e.known && S_ISDIR(e.st.st_mode);
}

// A directory being walked: its path as the scan forms it, its entries, the next one.
struct Level {
    std::string path;
    std::vector<Entry> entries;
    std::size_t next;
    uint64_t sum;
};

// A child's path as the scan forms it: an empty root stands for the working directory,
// whose entries go by their bare names.
// A root ending with a slash is not given a second one.
std::string childPath(const std::string& parent, const std::string& name) {
    return parent.empty() || parent.back() == '/' ? parent + name : parent + "/" + name;
}

} // namespace

Records walkTree(const std::string& root, bool* incomplete) {
    Records out;
    incompleteWalk = incomplete;
    int fd = open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        unreadable(); // the root itself, whatever the reason
    }
    std::vector<Entry> entries;
    if (fd < 0 || !readEntries(fd, entries) || entries.empty()) {
        struct stat st;
        const char* own = root.empty() ? "." : root.c_str();
        out[root] = lstat(own, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        if (fd >= 0) {
            close(fd);
        }
        return out;
    }
    // `fd` is always the directory of the top level; the way back up is "..", which is
    // only taken from directories whose entries could be read, so it can be searched.
    std::vector<Level> stack;
    stack.push_back({root, std::move(entries), 0, 0});
    while (true) {
        Level& top = stack.back();
        if (top.next == top.entries.size()) {
            uint64_t weight = top.sum;
            out[top.path] = weight;
            stack.pop_back();
            if (stack.empty()) {
                break;
            }
            stack.back().sum += weight;
            int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = parent;
            if (fd < 0) {
                throw std::runtime_error("walk: cannot go back up from " + top.path);
            }
            continue;
        }
        const Entry& e = top.entries[top.next++];
        const std::string path = childPath(top.path, e.name);
        if (isDirectory(e)) {
            int sub = openat(fd, e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 && errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
                unreadable();
            }
            std::vector<Entry> subEntries;
            if (sub >= 0 && readEntries(sub, subEntries) && !subEntries.empty()) {
                bool descends = false;
                for (const Entry& s : subEntries) {
                    descends = descends || isDirectory(s);
                }
                if (descends) {
                    close(fd);
                    fd = sub;
                    stack.push_back({path, std::move(subEntries), 0, 0});
                    continue;
                }
                // Only leaves below: weighed here, so no unsearchable directory is entered.
                uint64_t sum = 0;
                for (const Entry& s : subEntries) {
                    out[childPath(path, s.name)] = ownSize(s);
                    sum += ownSize(s);
                }
                close(sub);
                out[path] = sum;
                top.sum += sum;
                continue;
            }
            if (sub >= 0) {
                close(sub);
            }
        }
        out[path] = ownSize(e);
        top.sum += ownSize(e);
    }
    close(fd);
    return out;
}

Records walkTreeAsNobody(const std::string& root, std::string& error, bool* incomplete) {
    const passwd* user = getpwnam("nobody");
    const group* grp = getgrnam("nogroup");
    if (!user || !grp) {
        error = "no user nobody or group nogroup";
        return {};
    }
    const uid_t uid = user->pw_uid;
    const gid_t gid = grp->gr_gid;
    ProcessOptions walk;
    walk.body = [&]() {
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
            setresuid(uid, uid, uid) != 0) {
            return 3;
        }
        std::string out;
        bool missed = false;
        try {
            for (const auto& [path, weight] : walkTree(root, &missed)) {
                appendRecord(out, weight, path);
            }
        } catch (const std::exception&) {
            return 4;
        }
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = write(1, out.data() + done, out.size() - done);
            if (n <= 0) {
                return 5;
            }
            done += static_cast<std::size_t>(n);
        }
        return missed ? 6 : 0;
    };
    const Captured run = runCaptured(walk, 600 * 1000);
    const bool missed = run.finished && exitCode(run.status) == 6;
    if (incomplete) {
        *incomplete = missed;
    }
    if (!run.finished || (exitCode(run.status) != 0 && !missed)) {
        error = "the walk as nobody failed, status " + std::to_string(run.status) + " " + run.err;
        return {};
    }
    return parseRecords(run.out, error);
}
