// A directory swapped for a link to elsewhere, between the scan's look at the entry and
// its listing, must not lead the scan out of the tree: links are never followed, even
// then. The swap is atomic (renameat2 RENAME_EXCHANGE), so any user who can write in the
// scanned tree can win this race at will.
//
// Without the lister's checks (O_NOFOLLOW, and the same device and inode as the query
// saw), about a quarter of the scans below list the outside directory.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "startup.h"
#include "temp_tree.h"

namespace {

ScanOptions threads(unsigned count) {
    ScanOptions options;
    options.threads = count;
    return options;
}

bool holdsNodeNamed(Tree::SNode* root, const std::string& name) {
    std::vector<Tree::SNode*> pending{root};
    while (!pending.empty()) {
        Tree::SNode* node = pending.back();
        pending.pop_back();
        if (name == node->getName()) {
            return true;
        }
        for (unsigned int i = 0; i < node->getNbChild(); ++i) {
            pending.push_back(node->getChild(static_cast<int>(i)));
        }
    }
    return false;
}

class LinkSwapDuringScan : public testing::TestWithParam<unsigned> {};

TEST_P(LinkSwapDuringScan, NeverLeadsOutOfTheTree) {
    TempTree t;
    t.dir("root");
    t.dir("root/d");
    t.file("root/d/inner", 1);
    t.dir("outside");
    t.file("outside/marker", 1);
    t.link("../outside", "root/swap");
    int fd = open(t.at("root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (renameat2(fd, "d", fd, "swap", RENAME_EXCHANGE) != 0 ||
        renameat2(fd, "d", fd, "swap", RENAME_EXCHANGE) != 0) {
        close(fd);
        GTEST_SKIP() << "this file system cannot exchange two names";
    }

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stop && std::chrono::steady_clock::now() < end) {
            if (renameat2(fd, "d", fd, "swap", RENAME_EXCHANGE) == 0) {
                ++swaps;
            }
        }
    });
    const int scans = 2000;
    int escaped = 0;
    for (int i = 0; i < scans; ++i) {
        ScanRoot(t.at("root").c_str(), threads(GetParam()));
        escaped += holdsNodeNamed(tree->getRoot(), "marker") ? 1 : 0;
    }
    stop = true;
    swapper.join();
    close(fd);
    delete tree;
    tree = nullptr;
    EXPECT_GT(swaps, 0);
    EXPECT_EQ(escaped, 0) << "scans that listed the directory outside the tree, of " << scans;
}

// At every thread count, the plain walk of one thread included.
INSTANTIATE_TEST_SUITE_P(Threads, LinkSwapDuringScan, testing::Values(1u, 2u, 3u, 8u, 64u),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

} // namespace
