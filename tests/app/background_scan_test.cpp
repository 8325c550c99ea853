// A scan on a thread of its own under limits of memory around what a thread's stack and
// the tree need: it gives the whole tree, or says it ran out of memory; never an abort.
#include "background_scan.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "temp_tree.h"
#include "treegen.h"

namespace {

constexpr std::uint64_t kEntries = 20000;

// The process's figure `field` of /proc/self/status ("VmSize:"), in bytes.
long long statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoll(line.substr(std::strlen(field))) * 1024;
        }
    }
    return -1;
}

std::size_t nodesOf(Tree::SNode* root) {
    std::size_t count = 0;
    std::vector<Tree::SNode*> todo{root};
    while (!todo.empty()) {
        Tree::SNode* node = todo.back();
        todo.pop_back();
        ++count;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            todo.push_back(node->getChild(static_cast<int>(i)));
        }
    }
    return count;
}

struct LimitCase {
    const char* name;
    int resource;      // RLIMIT_AS or RLIMIT_DATA
    const char* field; // what the limit is counted above
    long long room;    // bytes allowed over what the process holds
    int threads;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class BackgroundScanLimit : public testing::TestWithParam<LimitCase> {
  protected:
    static void SetUpTestSuite() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return; // every case is skipped: no tree to write
#endif
        tree_ = new TempTree;
        treegen::Options options;
        options.entries = kEntries;
        options.seed = 5;
        std::string error;
        ASSERT_TRUE(treegen::WriteTree(options, tree_->path(), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete tree_;
    }
    static TempTree* tree_;
};

TempTree* BackgroundScanLimit::tree_ = nullptr;

// Exit codes of the child.
constexpr int kWhole = 0, kOutOfMemory = 3, kPartial = 4, kThrew = 6;

// Fault: the scan's thread ends the program (std::terminate) when memory runs out or the
// thread cannot be made, or hands over a tree with entries missing as if it were whole.
TEST_P(BackgroundScanLimit, GivesTheWholeTreeOrSaysItRanOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under such limits";
#endif
    ASSERT_NE(tree_, nullptr);
    const LimitCase c = GetParam();
    const std::string path = tree_->path();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t limit = static_cast<rlim_t>(statusBytes(c.field) + c.room);
        const rlimit lower{limit, limit};
        if (setrlimit(c.resource, &lower) != 0) {
            _exit(5);
        }
        ScanOptions options;
        options.threads = c.threads;
        int code = kPartial;
        try {
            BackgroundScan scan(path, options);
            scan.wait();
            const std::unique_ptr<Tree> tree = scan.take();
            if (scan.outOfMemory()) {
                code = tree ? kPartial : kOutOfMemory;
            } else if (tree && nodesOf(tree->getRoot()) == kEntries + 1) {
                code = kWhole;
            }
        } catch (...) {
            code = kThrew; // never back into the test framework of the parent's copy
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WEXITSTATUS(status) == kWhole || WEXITSTATUS(status) == kOutOfMemory)
        << "exit " << WEXITSTATUS(status);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BackgroundScanLimit,
    testing::Values(LimitCase{"NoRoomForAThread", RLIMIT_AS, "VmSize:", 1 << 20, 1},
                    LimitCase{"RoomForAThreadNotTheTree", RLIMIT_AS, "VmSize:", 9 << 20, 1},
                    LimitCase{"RoomForAFewThreads", RLIMIT_AS, "VmSize:", 40 << 20, 4},
                    LimitCase{"LittleData", RLIMIT_DATA, "VmData:", 1 << 20, 4},
                    LimitCase{"SomeData", RLIMIT_DATA, "VmData:", 4 << 20, 1}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

} // namespace
