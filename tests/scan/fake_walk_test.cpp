// The walk's rarest paths, each reached on purpose over the fake disk: the climb back with
// "..", the redescent after a climb that found another parent, the give-up when that
// fails too, refused descriptors, and the descriptor promise at every limit.
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "fake_lister.h"
#include "scan.h"

namespace {

using fake_disk::Opening;

// Descriptors that leave the walk on one thread none to keep below its top: scan.cpp keeps
// 16 for others and 3 in hand.
constexpr unsigned kNoneToKeep = 19;

using Weights = std::map<std::string, double>;

Weights weightsOf(Tree& tree) {
    Weights out;
    struct Frame {
        Tree::SNode* node;
        std::string path;
    };
    std::vector<Frame> todo{{tree.getRoot(), tree.getRoot()->getName()}};
    while (!todo.empty()) {
        Frame f = todo.back();
        todo.pop_back();
        out[f.path] = f.node->weight;
        for (unsigned i = 0; i < f.node->getNbChild(); ++i) {
            Tree::SNode* child = f.node->getChild(static_cast<int>(i));
            todo.push_back({child, f.path + "/" + child->getName()});
        }
    }
    return out;
}

// No record below `path`: the walk did not enter it.
bool isLeaf(const Weights& weights, const std::string& path) {
    auto below = weights.lower_bound(path + "/");
    return below == weights.end() || below->first.compare(0, path.size() + 1, path + "/") != 0;
}

// Every weight of makeChain's tree: its files and the empty folder r/elsewhere.
constexpr double kChainTotal = 1 + 2 + 4 + 8 + fake_disk::kFolderSize;

struct Scanned {
    Weights weights;
    std::vector<ScanProblem> problems;
};

Scanned scanOf(const char* root, unsigned threads = 1) {
    ScanOptions options;
    options.threads = threads;
    Scanned s;
    std::unique_ptr<Tree> tree = ScanTree(root, options, nullptr, &s.problems);
    s.weights = weightsOf(*tree);
    return s;
}

class FakeWalk : public testing::Test {
  protected:
    void SetUp() override { fake_disk::Reset(); }
    void TearDown() override { EXPECT_EQ(fake_disk::OpenNow(), 0u) << "handles left open"; }
};

// r/p/q/m/deep/f with siblings at every level: deeper than any descriptor kept.
void makeChain() {
    fake_disk::MakeFolder("r");
    fake_disk::MakeFolder("r/p");
    fake_disk::MakeFolder("r/p/q");
    fake_disk::MakeFolder("r/p/q/m");
    fake_disk::MakeFolder("r/p/q/m/deep");
    fake_disk::MakeFile("r/p/q/m/deep/f", 1);
    fake_disk::MakeFolder("r/p/q/later");
    fake_disk::MakeFile("r/p/q/later/g", 2);
    fake_disk::MakeFolder("r/p/after");
    fake_disk::MakeFile("r/p/after/h", 4);
    fake_disk::MakeFolder("r/elsewhere");
    fake_disk::MakeFolder("r/steady");
    fake_disk::MakeFile("r/steady/s", 8);
}

// Runs `action` once, before the opening of the child `name`, from whichever thread
// opens it.
fake_disk::Hook onceBefore(const std::string& name, std::function<bool()> action) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [=](Opening what, const std::string& n) {
        if (what == Opening::Child && n == name && !done->exchange(true)) {
            return action();
        }
        return true;
    };
}

TEST_F(FakeWalk, ClimbsBackWithCheckedParents) {
    makeChain();
    fake_disk::SetDescriptorLimit(kNoneToKeep);
    const Scanned s = scanOf("r");
    EXPECT_GT(fake_disk::Climbs(), 0u) << "the walk kept every level open";
    EXPECT_LE(fake_disk::PeakOpen(), 3u);
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.weights.at("r"), kChainTotal);
    EXPECT_EQ(s.weights.at("r/p/q/m/deep/f"), 1);
    EXPECT_EQ(s.weights.at("r/steady/s"), 8);
}

// The case of a folder moved into a later sibling while the scan is inside it: the top
// stays open, so what did not move keeps all its entries.
TEST_F(FakeWalk, AMovedFolderCostsNoFolderThatStayed) {
    fake_disk::MakeFolder("r");
    fake_disk::MakeFolder("r/a");
    fake_disk::MakeFolder("r/a/slow");
    fake_disk::MakeFolder("r/a/slow/x");
    fake_disk::MakeFile("r/a/slow/x/f", 1);
    fake_disk::MakeFolder("r/other");
    fake_disk::MakeFolder("r/r");
    fake_disk::MakeFolder("r/r/keep");
    for (int i = 0; i < 50; ++i) {
        fake_disk::MakeFile("r/r/keep/k" + std::to_string(i), 10);
    }
    fake_disk::SetDescriptorLimit(kNoneToKeep);
    fake_disk::SetHook(onceBefore("x", [] { return fake_disk::Move("r/a", "r/other/a"); }));
    const Scanned s = scanOf("r");
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(s.weights.count("r/r/keep/k" + std::to_string(i)), 1u) << i;
    }
    EXPECT_EQ(s.weights.at("r/r"), 500);
    EXPECT_TRUE(s.problems.empty());
}

// m moves out of q while the walk is below it, q and p closed: the climb from m finds
// another parent, the walk goes back down r, p, q by name, checked, and goes on with q.
TEST_F(FakeWalk, RedescendsWhenTheClimbFindsAnotherParent) {
    makeChain();
    fake_disk::SetDescriptorLimit(kNoneToKeep);
    fake_disk::SetHook(
        onceBefore("deep", [] { return fake_disk::Move("r/p/q/m", "r/elsewhere/m"); }));
    const Scanned s = scanOf("r");
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.weights.at("r/p/q/m/deep/f"), 1); // listed from its handle before the climb
    EXPECT_EQ(s.weights.at("r/p/q/later/g"), 2);
    EXPECT_EQ(s.weights.at("r/p/after/h"), 4);
    EXPECT_EQ(s.weights.at("r/elsewhere/m/deep/f"), 1); // met again where it went
    EXPECT_EQ(s.weights.at("r/steady/s"), 8);
}

// The same, and p moves too: the way back down is gone, the stretch p..q is given up (its
// folders not entered stay leaves), and the walk goes on at the top, where it finds them.
TEST_F(FakeWalk, GivesUpAStretchThatMovedAndGoesOn) {
    makeChain();
    fake_disk::MakeFolder("r/z");
    fake_disk::SetDescriptorLimit(kNoneToKeep);
    fake_disk::SetHook(onceBefore("deep", [] {
        return fake_disk::Move("r/p/q/m", "r/elsewhere/m") && fake_disk::Move("r/p", "r/z/p");
    }));
    const Scanned s = scanOf("r");
    EXPECT_TRUE(s.problems.empty()) << "a move is no fault of reading";
    // Leaves; their parents closed and gone, their size cannot be read: 0.
    EXPECT_TRUE(isLeaf(s.weights, "r/p/q/later"));
    EXPECT_EQ(s.weights.at("r/p/q/later"), 0);
    EXPECT_TRUE(isLeaf(s.weights, "r/p/after"));
    EXPECT_EQ(s.weights.at("r/z/p/q/later/g"), 2);
    EXPECT_EQ(s.weights.at("r/z/p/after/h"), 4);
    EXPECT_EQ(s.weights.at("r/steady/s"), 8);
}

// A climb refused for want of a descriptor is taken for a move: back down by name, and
// nothing is lost.
TEST_F(FakeWalk, ARefusedClimbLosesNothing) {
    makeChain();
    fake_disk::SetDescriptorLimit(kNoneToKeep);
    auto refused = std::make_shared<bool>(false);
    fake_disk::SetHook([refused](Opening what, const std::string&) {
        if (what == Opening::Parent && !*refused) {
            *refused = true;
            return false;
        }
        return true;
    });
    const Scanned s = scanOf("r");
    EXPECT_TRUE(*refused);
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.weights.at("r"), kChainTotal);
    EXPECT_EQ(s.weights.at("r/p/q/later/g"), 2);
}

// Refused on the way back down too: what could not be entered is a problem, said with
// its path and why, and the rest goes on.
TEST_F(FakeWalk, ARefusedRedescentIsAProblemNotASilence) {
    makeChain();
    fake_disk::SetDescriptorLimit(kNoneToKeep);
    int parents = 0;
    bool refuseNextChild = false;
    fake_disk::SetHook([&](Opening what, const std::string&) {
        if (what == Opening::Parent && ++parents == 1) {
            refuseNextChild = true;
            return false;
        }
        if (what == Opening::Child && refuseNextChild) {
            refuseNextChild = false;
            return false;
        }
        return true;
    });
    const Scanned s = scanOf("r");
    ASSERT_FALSE(s.problems.empty());
    for (const ScanProblem& p : s.problems) {
        EXPECT_EQ(p.fault, ScanFault::NoDescriptors) << p.path;
        EXPECT_EQ(p.step, ScanStep::Listing) << p.path;
        EXPECT_TRUE(isLeaf(s.weights, p.path)) << p.path;
    }
    EXPECT_EQ(s.problems.front().path, "r/p/q/later"); // in the tree's order
    EXPECT_EQ(s.weights.at("r/steady/s"), 8);
}

struct Limit {
    unsigned descriptors;
    unsigned threads;
};

class FakeLimits : public FakeWalk, public testing::WithParamInterface<Limit> {};

// Under any limit from the three the walk needs, it never holds more, and reports
// everything, whatever the thread count asked for.
TEST_P(FakeLimits, EveryEntryWithinTheLimit) {
    fake_disk::MakeFolder("r");
    std::string path = "r";
    double files = 0;
    for (int level = 0; level < 40; ++level) {
        fake_disk::MakeFile(path + "/f", 1);
        fake_disk::MakeFolder(path + "/side");
        fake_disk::MakeFile(path + "/side/g", 2);
        files += 3;
        path += "/d";
        fake_disk::MakeFolder(path);
    }
    const Limit limit = GetParam();
    fake_disk::SetDescriptorLimit(limit.descriptors);
    const Scanned s = scanOf("r", limit.threads);
    EXPECT_LE(fake_disk::PeakOpen(), limit.descriptors);
    EXPECT_EQ(fake_disk::RefusedAtLimit(), 0u);
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.weights.at("r"), files + fake_disk::kFolderSize);
    EXPECT_EQ(s.weights.size(), 1u + 40 * 4);
}

INSTANTIATE_TEST_SUITE_P(Limits, FakeLimits,
                         testing::Values(Limit{3, 1}, Limit{4, 1}, Limit{19, 1}, Limit{20, 1},
                                         Limit{3, 4}, Limit{19, 4}, Limit{30, 2}, Limit{40, 4},
                                         Limit{60, 8}),
                         [](const auto& info) {
                             return "n" + std::to_string(info.param.descriptors) + "_j" +
                                    std::to_string(info.param.threads);
                         });

class FakeMoveUnderLimits : public FakeWalk, public testing::WithParamInterface<Limit> {};

// The same move, ten levels down, with a few places to keep folders open at several
// threads: wherever the walk on one thread starts, its top stays open, and the folder
// that did not move keeps every entry.
TEST_P(FakeMoveUnderLimits, AMovedFolderCostsNoFolderThatStayed) {
    std::string top = "r";
    fake_disk::MakeFolder(top);
    for (int level = 0; level < 10; ++level) {
        top += "/d";
        fake_disk::MakeFolder(top);
    }
    fake_disk::MakeFolder(top + "/a");
    fake_disk::MakeFolder(top + "/a/slow");
    fake_disk::MakeFolder(top + "/a/slow/x");
    fake_disk::MakeFile(top + "/a/slow/x/f", 1);
    fake_disk::MakeFolder(top + "/other");
    fake_disk::MakeFolder(top + "/keep");
    for (int i = 0; i < 50; ++i) {
        fake_disk::MakeFile(top + "/keep/k" + std::to_string(i), 10);
    }
    fake_disk::SetDescriptorLimit(GetParam().descriptors);
    fake_disk::SetHook(
        onceBefore("x", [top] { return fake_disk::Move(top + "/a", top + "/other/a"); }));
    const Scanned s = scanOf("r", GetParam().threads);
    EXPECT_EQ(s.weights.at(top + "/keep"), 500);
    EXPECT_TRUE(s.problems.empty());
    EXPECT_LE(fake_disk::PeakOpen(), GetParam().descriptors);
}

INSTANTIATE_TEST_SUITE_P(Limits, FakeMoveUnderLimits,
                         testing::Values(Limit{3, 1}, Limit{19, 1}, Limit{28, 2}, Limit{31, 2},
                                         Limit{40, 4}),
                         [](const auto& info) {
                             return "n" + std::to_string(info.param.descriptors) + "_j" +
                                    std::to_string(info.param.threads);
                         });

// Below the three: said, once, at the root.
TEST_F(FakeWalk, TooFewDescriptorsAreSaid) {
    fake_disk::MakeFolder("r");
    fake_disk::MakeFile("r/f", 1);
    fake_disk::SetDescriptorLimit(2);
    const Scanned s = scanOf("r");
    ASSERT_FALSE(s.problems.empty());
    EXPECT_EQ(s.problems.front().step, ScanStep::Descriptors);
    EXPECT_EQ(s.problems.front().path, "r");
}

} // namespace

namespace {

struct Join {
    const char* path;
    const char* name;
    const char* joined;
};

class PathJoin : public testing::TestWithParam<Join> {};

// Paths as find spells them: one separator between a folder and a name, never two.
TEST_P(PathJoin, OneSeparatorNeverTwo) {
    std::string path = GetParam().path;
    AppendPathName(path, GetParam().name);
    EXPECT_EQ(path, GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathJoin,
                         testing::Values(Join{"/", "etc", "/etc"}, Join{"fx/", "beta", "fx/beta"},
                                         Join{"fx", "beta", "fx/beta"}, Join{"", "a", "a"},
                                         Join{"//", "a", "//a"}, Join{"/r/s", "t", "/r/s/t"}));

} // namespace
