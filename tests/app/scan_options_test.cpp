// What each scan option changes, on real temporary trees, at one thread and at several;
// and the progress a scan reports.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "startup.h"
#include "temp_tree.h"
#include "tree_nodes.h"

namespace {

ScanOptions withThreads(unsigned threads) {
    ScanOptions options;
    options.threads = threads;
    return options;
}

struct Stat {
    double size = -1;
    double allocated = -1;
};

Stat statOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return {};
    }
    return {static_cast<double>(st.st_size), static_cast<double>(st.st_blocks) * 512};
}

// Every node's path (as the scan tool forms it) to its weight, in pre-order.
std::vector<std::pair<std::string, double>> preOrder(Tree::SNode* root,
                                                     const std::string& rootPath) {
    std::vector<std::pair<std::string, double>> out;
    std::vector<std::pair<Tree::SNode*, std::string>> todo{{root, rootPath}};
    while (!todo.empty()) {
        auto [node, path] = todo.back();
        todo.pop_back();
        out.emplace_back(path, node->weight);
        for (unsigned i = node->getNbChild(); i-- > 0;) {
            Tree::SNode* child = node->getChild(static_cast<int>(i));
            todo.emplace_back(child, path + "/" + child->getName());
        }
    }
    return out;
}

void writeData(const std::string& path, std::size_t bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::string data(bytes, 'x');
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ASSERT_EQ(fsync(fd), 0); // allocated now, not at some later write-back
    close(fd);
}

class Options : public testing::TestWithParam<unsigned> {
  protected:
    TempTree t;
    Tree::SNode* scan(ScanOptions options) {
        options.threads = GetParam();
        ScanRoot(t.path().c_str(), options);
        return tree->getRoot();
    }
};

// Files weigh the blocks allocated to them: a sparse file almost nothing, a written one
// at least its size; folders their own blocks and their entries', as du counts.
TEST_P(Options, DiskUsageWeighsAllocatedSpace) {
    ASSERT_NO_FATAL_FAILURE(writeData(t.at("written"), 10000));
    t.file("sparse", 1LL << 30);
    t.dir("empty");
    t.dir("sub");
    ASSERT_NO_FATAL_FAILURE(writeData(t.at("sub/inner"), 5000));
    t.link("written", "link");
    ScanOptions options;
    options.diskUsage = true;
    Tree::SNode* root = scan(options);
    double total = 0;
    for (const char* name : {"written", "sparse", "empty", "link"}) {
        ASSERT_NE(childNamed(root, name), nullptr) << name;
        EXPECT_EQ(childNamed(root, name)->weight, statOf(t.at(name)).allocated) << name;
        total += statOf(t.at(name)).allocated;
    }
    EXPECT_GE(childNamed(root, "written")->weight, 10000);
    EXPECT_LT(childNamed(root, "sparse")->weight, 1 << 20);
    const double sub = statOf(t.at("sub")).allocated + statOf(t.at("sub/inner")).allocated;
    EXPECT_EQ(childNamed(root, "sub")->weight, sub);
    EXPECT_EQ(root->weight, statOf(t.path()).allocated + total + sub);
}

// A file of several links weighs once, at its first place in the tree's order, and 0 at
// the others; a file of one link as always.
TEST_P(Options, LinksOnceWeighsAFileAtItsFirstPlace) {
    t.dir("a");
    t.dir("b");
    t.dir("b/c");
    t.file("a/orig", 1000);
    t.file("solo", 10);
    t.file("b/pair1", 300);
    for (const char* other : {"b/one", "b/c/two", "three"}) {
        ASSERT_EQ(link(t.at("a/orig").c_str(), t.at(other).c_str()), 0);
    }
    ASSERT_EQ(link(t.at("b/pair1").c_str(), t.at("a/pair2").c_str()), 0);
    ScanOptions options;
    options.linksOnce = true;
    Tree::SNode* root = scan(options);
    std::map<std::string, std::vector<std::string>> groups{
        {"orig", {"a/orig", "b/one", "b/c/two", "three"}}, {"pair", {"b/pair1", "a/pair2"}}};
    std::map<std::string, double> sizes{{"orig", 1000}, {"pair", 300}};
    std::map<std::string, std::string> groupOf;
    for (const auto& [group, paths] : groups) {
        for (const auto& p : paths) {
            groupOf[t.at(p)] = group;
        }
    }
    std::map<std::string, bool> seen;
    for (const auto& [path, weight] : preOrder(root, t.path())) {
        auto it = groupOf.find(path);
        if (it == groupOf.end()) {
            continue;
        }
        EXPECT_EQ(weight, seen[it->second] ? 0 : sizes[it->second]) << path;
        seen[it->second] = true;
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(childNamed(root, "solo")->weight, 10);
    EXPECT_EQ(root->weight, 1000 + 300 + 10);

    // Without the option every link weighs in full.
    Tree::SNode* plain = scan(ScanOptions{});
    EXPECT_EQ(plain->weight, 4 * 1000 + 2 * 300 + 10);
}

// A folder on another file system is a leaf weighing its own size under oneFileSystem.
// Needs a file system of its own: a tmpfs mounted here, which only root may do.
TEST_P(Options, OneFileSystemStopsAtAMountPoint) {
    t.dir("mnt");
    t.dir("plain");
    t.file("plain/f", 7);
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    if (mount("tmpfs", t.at("mnt").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{t.at("mnt")};
    t.file("mnt/inside", 5000);
    const double mountPointSize = statOf(t.at("mnt")).size; // the tmpfs root's own size
    ScanOptions options;
    options.oneFileSystem = true;
    Tree::SNode* root = scan(options);
    Tree::SNode* mnt = childNamed(root, "mnt");
    ASSERT_NE(mnt, nullptr);
    EXPECT_EQ(mnt->getNbChild(), 0u);
    EXPECT_EQ(mnt->weight, mountPointSize);
    EXPECT_EQ(root->weight, 7 + mountPointSize);
    Tree::SNode* all = scan(ScanOptions{});
    EXPECT_EQ(childNamed(all, "mnt")->weight, 5000);
}

// The progress ends with every entry and every file's bytes counted, whoever counted.
TEST_P(Options, ProgressCountsEveryEntry) {
    t.dir("d");
    t.dir("d/e");
    for (int i = 0; i < 50; ++i) {
        t.file("d/e/f" + std::to_string(i), i);
        t.file("g" + std::to_string(i), 2 * i);
    }
    ScanProgress progress;
    ScanOptions options;
    options.threads = GetParam();
    ScanRoot(t.path().c_str(), options, &progress);
    const ScanProgress::Snapshot s = progress.snapshot();
    EXPECT_EQ(s.entries, 102u);
    EXPECT_EQ(s.bytes, static_cast<std::uint64_t>(tree->getRoot()->weight));
    EXPECT_EQ(s.folder.compare(0, t.path().size(), t.path()), 0) << s.folder;
}

// Read while the scan runs, from another thread: counts only grow, and end complete.
TEST_P(Options, ProgressCanBeReadWhileTheScanRuns) {
    for (int d = 0; d < 40; ++d) {
        t.dir("d" + std::to_string(d));
        for (int f = 0; f < 100; ++f) {
            t.file("d" + std::to_string(d) + "/f" + std::to_string(f), f);
        }
    }
    ScanProgress progress;
    std::atomic<bool> done{false};
    bool grew = true;
    std::thread reader([&] {
        std::uint64_t last = 0;
        while (!done) {
            const ScanProgress::Snapshot s = progress.snapshot();
            grew = grew && s.entries >= last;
            last = s.entries;
        }
    });
    ScanOptions options;
    options.threads = GetParam();
    ScanRoot(t.path().c_str(), options, &progress);
    done = true;
    reader.join();
    EXPECT_TRUE(grew);
    EXPECT_EQ(progress.snapshot().entries, 40u * 101);
}

// Any thread count gives the same tree, names, order and weights; a folder of 9,000
// entries is weighed in pieces by several threads.
TEST_P(Options, ThreadCountChangesNothing) {
    for (int d = 0; d < 30; ++d) {
        t.dir("d" + std::to_string(d));
        for (int f = 0; f < 20; ++f) {
            t.file("d" + std::to_string(d) + "/f" + std::to_string(f), d * f);
        }
    }
    t.dir("wide");
    for (int f = 0; f < 9000; ++f) {
        if (f % 1000 == 0) {
            t.dir("wide/s" + std::to_string(f));
            t.file("wide/s" + std::to_string(f) + "/in", f);
        } else {
            t.file("wide/f" + std::to_string(f), f % 97);
        }
    }
    ScanRoot(t.path().c_str(), withThreads(1));
    const auto single = preOrder(tree->getRoot(), t.path());
    EXPECT_EQ(preOrder(scan(ScanOptions{}), t.path()), single);
}

INSTANTIATE_TEST_SUITE_P(Threads, Options, testing::Values(1u, 2u, 8u),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

// PopulateNode fills a node of any tree, node by node, as the scan does.
TEST(PopulateNode, FillsTheSubtreeAsTheScanDoes) {
    TempTree t;
    t.dir("sub");
    t.file("sub/a", 3);
    t.file("b", 4);
    t.dir("empty");
    Tree own;
    Tree::SNode* root = own.addRoot("r");
    PopulateNode(root, t.path().c_str());
    treepoids(root);
    ScanRoot(t.path().c_str());
    std::ostringstream filled, scanned;
    filled << *root;
    scanned << *tree->getRoot();
    EXPECT_EQ(filled.str().substr(1), scanned.str().substr(t.path().size()));
    EXPECT_EQ(root->weight, tree->getRoot()->weight);
    EXPECT_EQ(childNamed(childNamed(root, "sub"), "a")->weight, 3);
}

} // namespace
