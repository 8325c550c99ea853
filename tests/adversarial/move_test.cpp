// A directory moved out of the tree while the scan is inside it, back and forth. With few
// descriptors to spare the scan climbs back up with "..": a climb from the moved
// directory reaches the folder outside, which must never be listed. Nothing may crash,
// every sum must hold, and what does not move keeps its weight.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "startup.h"
#include "temp_tree.h"

namespace {

// Walks the tree: true when a node bears `name`; fails when a sum does not hold.
bool holdsNamed(Tree::SNode* root, const std::string& name) {
    bool found = false;
    std::vector<Tree::SNode*> pending{root};
    while (!pending.empty()) {
        Tree::SNode* node = pending.back();
        pending.pop_back();
        found = found || name == node->getName();
        double sum = 0;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            sum += node->getChild(static_cast<int>(i))->weight;
            pending.push_back(node->getChild(static_cast<int>(i)));
        }
        if (node->getNbChild() != 0) {
            EXPECT_EQ(node->weight, sum) << node->getName();
        }
    }
    return found;
}

Tree::SNode* childNamed(Tree::SNode* node, const std::string& name) {
    for (unsigned i = 0; i < node->getNbChild(); ++i) {
        if (name == node->getChild(static_cast<int>(i))->getName()) {
            return node->getChild(static_cast<int>(i));
        }
    }
    return nullptr;
}

// A lower descriptor limit for the scans of one test, given back after.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = soft;
        setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &old_); }

  private:
    rlimit old_{};
};

struct MoveCase {
    unsigned threads;
    rlim_t descriptors; // 20: none left to keep a folder open for its sub-folders
};

class MoveDuringScan : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveDuringScan, NeverLeadsOutOfTheTree) {
    TempTree t;
    t.dir("root");
    t.dir("root/top");
    t.file("root/steady", 1234);
    // A folder that never moves: a climb that fails must not cost it its entries.
    t.dir("root/keep");
    for (int i = 0; i < 50; ++i) {
        t.file("root/keep/k" + std::to_string(i), 10);
    }
    t.dir("outside");
    t.file("outside/marker", 1);
    // 60 levels, two sub-folders each, below the folder that moves: deeper than the
    // descriptors the scan may keep under the limit below.
    int fd = open(t.at("root/top").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mkdirat(fd, "mover", 0755), 0);
    for (int level = 0; level < 60; ++level) {
        int sub = openat(fd, level == 0 ? "mover" : "a", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = sub;
        ASSERT_GE(fd, 0);
        ASSERT_EQ(mkdirat(fd, "a", 0755), 0);
        ASSERT_EQ(mkdirat(fd, "b", 0755), 0);
        int file = openat(fd, "b/f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        close(file);
    }
    close(fd);

    std::atomic<bool> stop{false};
    std::atomic<long> moves{0};
    const std::string inside = t.at("root/top/mover"), away = t.at("outside/mover");
    std::thread mover([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool out = false;
        while (!stop && std::chrono::steady_clock::now() < end) {
            if (std::rename(out ? away.c_str() : inside.c_str(),
                            out ? inside.c_str() : away.c_str()) == 0) {
                out = !out;
                ++moves;
            }
        }
        if (out) {
            std::rename(away.c_str(), inside.c_str());
        }
    });
    int escaped = 0;
    {
        DescriptorLimit few(GetParam().descriptors);
        ScanOptions options;
        options.threads = GetParam().threads;
        for (int i = 0; i < 300; ++i) {
            ScanRoot(t.at("root").c_str(), options);
            Tree::SNode* root = tree->getRoot();
            escaped += holdsNamed(root, "marker") ? 1 : 0;
            ASSERT_NE(childNamed(root, "steady"), nullptr);
            ASSERT_EQ(childNamed(root, "steady")->weight, 1234);
            ASSERT_NE(childNamed(root, "keep"), nullptr);
            ASSERT_EQ(childNamed(root, "keep")->getNbChild(), 50u) << "scan " << i;
            ASSERT_EQ(childNamed(root, "keep")->weight, 500) << "scan " << i;
        }
    }
    stop = true;
    mover.join();
    delete tree;
    tree = nullptr;
    EXPECT_GT(moves, 0);
    EXPECT_EQ(escaped, 0) << "scans that listed the folder outside the tree";
}

INSTANTIATE_TEST_SUITE_P(Threads, MoveDuringScan,
                         testing::Values(MoveCase{1, 48}, MoveCase{2, 48}, MoveCase{8, 48},
                                         MoveCase{1, 20}, MoveCase{2, 20}),
                         [](const auto& info) {
                             return "j" + std::to_string(info.param.threads) + "_nofile" +
                                    std::to_string(info.param.descriptors);
                         });

} // namespace
