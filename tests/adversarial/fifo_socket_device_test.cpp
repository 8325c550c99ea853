// FIFOs, sockets and device nodes are leaves weighing their own size, and the scan never
// opens them, nor any other non-directory: an open FIFO blocks, an open device acts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "compare.h"
#include "temp_tree.h"

namespace {

// Names of the non-directories opened in one directory since the last call.
class OpenWatch {
  public:
    explicit OpenWatch(const std::string& dir) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) {
            inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
        }
    }
    ~OpenWatch() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool ok() const { return fd_ >= 0; }
    std::set<std::string> openedFiles() {
        std::set<std::string> names;
        alignas(inotify_event) char buffer[65536];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len > 0 && !(e->mask & IN_ISDIR)) {
                    names.insert(e->name);
                }
                p += sizeof(inotify_event) + e->len;
            }
        }
        return names;
    }

  private:
    int fd_ = -1;
};

struct SpecialCase {
    const char* label;
    // Makes the node at `path`; empty when done, else why it cannot be made here.
    std::string (*make)(const std::string& path, int* keep);
};

std::string makeFifo(const std::string& path, int*) {
    return mkfifo(path.c_str(), 0644) == 0 ? "" : "mkfifo failed";
}

std::string makeSocket(const std::string& path, int* keep) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return "socket path too long";
    }
    path.copy(address.sun_path, path.size());
    *keep = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*keep < 0 || bind(*keep, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(*keep, 1) != 0) {
        return "cannot bind a socket";
    }
    return "";
}

std::string makeDevice(const std::string& path, mode_t type, dev_t device) {
    if (mknod(path.c_str(), type | 0644, device) != 0) {
        return "mknod refused (needs root and a device-permitting mount)";
    }
    return "";
}

std::string makeCharDevice(const std::string& path, int*) {
    return makeDevice(path, S_IFCHR, makedev(1, 3)); // the null device: opening works
}

std::string makeBlockDevice(const std::string& path, int*) {
    return makeDevice(path, S_IFBLK, makedev(7, 0)); // the first loop device
}

void PrintTo(const SpecialCase& c, std::ostream* out) {
    *out << c.label;
}

class SpecialFile : public testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFile, IsALeafNeverOpened) {
    TempTree t;
    t.file("plain", 12);
    t.dir("sub");
    t.file("sub/inner", 3);
    int keep = -1;
    const std::string node = t.at("node");
    std::string why = GetParam().make(node, &keep);
    if (!why.empty()) {
        if (keep >= 0) {
            close(keep);
        }
        GTEST_SKIP() << why;
    }
    OpenWatch watch(t.path());
    ASSERT_TRUE(watch.ok());
    // The watch sees opens by other processes: check it on a file the test opens itself.
    close(open(t.at("plain").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(watch.openedFiles(), std::set<std::string>{"plain"});

    ScanToolOptions options;
    options.timeoutSeconds = 30; // a FIFO opened for reading would block for good
    Records scanned;
    ASSERT_NO_FATAL_FAILURE(scanAndCompare(t.path(), options, scanned));
    EXPECT_EQ(watch.openedFiles(), std::set<std::string>{}) << "the scan opened a file";
    struct stat st;
    ASSERT_EQ(lstat(node.c_str(), &st), 0);
    EXPECT_EQ(weightOf(scanned, node), static_cast<uint64_t>(st.st_size));
    expectLeaf(scanned, node);

    // Given as the root itself: a childless root weighing its own size, still not opened.
    Records alone;
    ASSERT_NO_FATAL_FAILURE(scanAndCompare(node, options, alone));
    EXPECT_EQ(alone, (Records{{node, static_cast<uint64_t>(st.st_size)}}));
    EXPECT_EQ(watch.openedFiles(), std::set<std::string>{}) << "the scan opened its root";
    if (keep >= 0) {
        close(keep);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFile,
                         testing::Values(SpecialCase{"fifo", makeFifo},
                                         SpecialCase{"socket", makeSocket},
                                         SpecialCase{"char_device", makeCharDevice},
                                         SpecialCase{"block_device", makeBlockDevice}),
                         [](const auto& info) { return info.param.label; });

} // namespace
