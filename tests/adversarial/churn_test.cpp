// The tree changing while the scan runs: entries vanish between the listing and the
// size query, directories disappear after being listed, names change kind. The scan
// must not crash, must keep every entry that does not change with its true size, and
// every directory must still weigh the sum of what it holds.
#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "startup.h"
#include "temp_tree.h"
#include "tree_nodes.h"

namespace {

ScanOptions threads(unsigned count) {
    ScanOptions options;
    options.threads = count;
    return options;
}

// Every weight finite and not negative; every node with children weighs their sum.
void expectConsistent(Tree::SNode* root) {
    std::vector<Tree::SNode*> pending{root};
    while (!pending.empty()) {
        Tree::SNode* node = pending.back();
        pending.pop_back();
        ASSERT_TRUE(std::isfinite(node->weight) && node->weight >= 0) << node->getName();
        if (node->getNbChild() == 0) {
            continue;
        }
        double sum = 0;
        for (unsigned int i = 0; i < node->getNbChild(); ++i) {
            sum += node->getChild(static_cast<int>(i))->weight;
            pending.push_back(node->getChild(static_cast<int>(i)));
        }
        ASSERT_EQ(node->weight, sum) << node->getName();
    }
}

// Creates and removes entries in `dir` until told to stop or `limit` has passed. Each of
// a few slots cycles through absent, file, absent, directory with contents.
class Churner {
  public:
    Churner(const std::string& dir, std::chrono::seconds limit)
        : thread_([this, dir, limit] { run(dir, limit); }) {}
    ~Churner() {
        stop_ = true;
        thread_.join();
    }
    long operations() const { return operations_; }

  private:
    void run(const std::string& dir, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int slots = 48;
        std::vector<int> state(slots, 0);
        for (long i = 0; fd >= 0 && !stop_ && std::chrono::steady_clock::now() < end; ++i) {
            const int slot = static_cast<int>(i % slots);
            const std::string name = "c" + std::to_string(slot);
            switch (state[slot]) {
            case 0: {
                int f = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (f >= 0) {
                    (void)!ftruncate(f, i % 5000);
                    close(f);
                }
                break;
            }
            case 1:
            case 3:
                if (state[slot] == 3) {
                    unlinkat(fd, (name + "/s/f").c_str(), 0);
                    unlinkat(fd, (name + "/s").c_str(), AT_REMOVEDIR);
                    unlinkat(fd, (name + "/g").c_str(), 0);
                    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
                } else {
                    unlinkat(fd, name.c_str(), 0);
                }
                break;
            case 2: {
                mkdirat(fd, name.c_str(), 0755);
                mkdirat(fd, (name + "/s").c_str(), 0755);
                for (const char* leaf : {"/s/f", "/g"}) {
                    int f = openat(fd, (name + leaf).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                    if (f >= 0) {
                        close(f);
                    }
                }
                break;
            }
            }
            state[slot] = (state[slot] + 1) % 4;
            ++operations_;
        }
        if (fd >= 0) {
            close(fd);
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<long> operations_{0};
    std::thread thread_;
};

class ChurnDuringScan : public testing::TestWithParam<unsigned> {};

TEST_P(ChurnDuringScan, StableEntriesKeepTheirTrueSizes) {
    TempTree t;
    const int dirs = 40, files = 250;
    std::map<std::string, std::map<std::string, double>> stable;
    double stableTotal = 0;
    t.dir("stable");
    for (int d = 0; d < dirs; ++d) {
        std::string dir = "stable/d" + std::to_string(d);
        t.dir(dir);
        for (int f = 0; f < files; ++f) {
            long long size = (d * files + f) % 1000 + 1;
            t.file(dir + "/f" + std::to_string(f), size);
            stable["d" + std::to_string(d)]["f" + std::to_string(f)] = static_cast<double>(size);
            stableTotal += static_cast<double>(size);
        }
    }
    t.dir("churn");

    long overlapping = 0;
    {
        Churner churner(t.at("churn"), std::chrono::seconds(30));
        for (int round = 0; round < 10; ++round) {
            const long before = churner.operations();
            ScanRoot(t.path().c_str(), threads(GetParam()));
            overlapping += churner.operations() - before;

            Tree::SNode* root = tree->getRoot();
            ASSERT_NO_FATAL_FAILURE(expectConsistent(root));
            ASSERT_NE(childNamed(root, "churn"), nullptr);
            Tree::SNode* top = childNamed(root, "stable");
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(top->weight, stableTotal) << "round " << round;
            ASSERT_EQ(top->getNbChild(), stable.size());
            for (const auto& [dirName, entries] : stable) {
                Tree::SNode* dir = childNamed(top, dirName);
                ASSERT_NE(dir, nullptr) << dirName;
                ASSERT_EQ(dir->getNbChild(), entries.size()) << dirName;
                for (const auto& [fileName, size] : entries) {
                    Tree::SNode* file = childNamed(dir, fileName);
                    ASSERT_NE(file, nullptr) << dirName << "/" << fileName;
                    ASSERT_EQ(file->weight, size) << dirName << "/" << fileName;
                }
            }
        }
    }
    delete tree;
    tree = nullptr;
    // Without overlap this would prove nothing.
    EXPECT_GT(overlapping, 0);
}

// At every thread count, the plain walk of one thread included.
INSTANTIATE_TEST_SUITE_P(Threads, ChurnDuringScan, testing::Values(1u, 2u, 3u, 8u, 64u),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

} // namespace
