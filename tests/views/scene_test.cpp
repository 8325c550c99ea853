// Both views in one frame, as the scene draws them: the zone table emptied, the treemap,
// then the diagram.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "diagram.h"
#include "recording_primitives.h"
#include "Tree.h"
#include "treemap.h"
#include "view_trees.h"
#include "zones.h"

namespace {

void drawFrame() {
    vider_boutons();
    treemap();
    base();
}

struct Zone {
    float xmin, xmax, ymin, ymax;
    std::string name;
};

// The layout of one frame written plainly as recursion, to hold the iterative views to
// the very same calls and the very same floats. Only for trees of modest depth.
class RecursiveFrame {
  public:
    std::vector<PrimitiveCall> calls;
    std::vector<Zone> zones;

    explicit RecursiveFrame(Tree::SNode* root) {
        parcours(root, 0, 0, 1, 1, 0, 0);
        float depth = profmax(root, 0);
        if (depth > 0) {
            float pas = 1 / depth;
            arbre(root, 0, -1, 2, pas, -1 + 2 / 2, 0, 0.01f);
        }
    }

  private:
    void parcours(Tree::SNode* node, float x1, float y1, float x2, float y2, float c, int dir) {
        if (node->getNbChild() == 0) {
            return;
        }
        double W = node->weight;
        float s = dir == 0 ? x1 : y1;
        float L = dir == 0 ? x2 - x1 : y2 - y1;
        float e = s;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            Tree::SNode* child = node->getChild(static_cast<int>(i));
            if (i > 0) {
                s = e;
            }
            e = W > 0 ? s + (L * child->weight) / W : s;
            c = c + 0.6;
            if (c > 1) {
                c = c - 1;
            }
            float l = dir == 0 ? s : x1, b = dir == 0 ? y1 : s;
            float r = dir == 0 ? e : x2, t = dir == 0 ? y2 : e;
            calls.push_back({PrimitiveCall::Quad, l, b, r, t, c});
            zones.push_back({l, r, b, t, child->getName()});
            parcours(child, l, b, r, t, c, 1);
        }
    }

    float profmax(Tree::SNode* node, float prof) {
        float result = prof;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            float v = profmax(node->getChild(static_cast<int>(i)), prof + 1);
            if (v > result) {
                result = v;
            }
        }
        return result;
    }

    void mark(Tree::SNode* k, float px, float py, float cx, float cy) {
        calls.push_back({PrimitiveCall::Ligne, px, py, cx, cy, 0});
        zones.push_back({static_cast<float>(cx - 0.1), static_cast<float>(cx + 0.1),
                         static_cast<float>(cy - 0.1), static_cast<float>(cy + 0.1), k->getName()});
    }

    void arbre(Tree::SNode* node, float y, float debut, float largeur, float pas, float px,
               float py, float ecart) {
        double W = node->weight;
        unsigned n = node->getNbChild();
        if (n == 0) {
            return;
        }
        unsigned L = n;
        bool placed = false;
        float start = debut, end = debut;
        for (unsigned i = 0; i < n; ++i) {
            Tree::SNode* k = node->getChild(static_cast<int>(i));
            if (k->getNbChild() == 0) {
                continue;
            }
            if (placed) {
                start = end + ecart;
            }
            end = W > 0 ? start + largeur * k->weight / W : start;
            float cx = start + (end - start) / 2, cy = y - pas;
            mark(k, px, py, cx, cy);
            placed = true;
            L = L - 1;
            arbre(k, cy, start, end - start, pas, cx, cy, ecart);
        }
        float pivot = placed ? start + (end - start) / 2 : debut;
        placed = false;
        float w = L > 0 ? (debut + largeur - pivot) / static_cast<float>(L) : 0;
        float cx = 0;
        for (unsigned i = 0; i < n; ++i) {
            Tree::SNode* k = node->getChild(static_cast<int>(i));
            if (k->getNbChild() > 0) {
                continue;
            }
            cx = placed ? cx + w : pivot + w;
            mark(k, px, py, cx, y - pas);
            placed = true;
        }
    }
};

struct RandomCase {
    unsigned seed;
    int nodes;
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << c.nodes << " nodes, seed " << c.seed;
}

class SceneMatchesRecursion : public ViewTestWithParam<RandomCase> {};

TEST_P(SceneMatchesRecursion, SameCallsSameFloatsSameOrder) {
    use(makeRandomTree(GetParam().seed, GetParam().nodes));
    RecursiveFrame expected(tree->getRoot());
    drawFrame();

    // The treemap's N - 1 zones come first, then the diagram's N - 1.
    ASSERT_EQ(countbtnr, 2 * (GetParam().nodes - 1));
    ASSERT_EQ(expected.zones.size(), static_cast<std::size_t>(countbtnr));
    const auto& calls = recordedCalls();
    ASSERT_EQ(calls.size(), expected.calls.size());
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const PrimitiveCall& got = calls[k];
        const PrimitiveCall& want = expected.calls[k];
        ASSERT_EQ(got.kind, want.kind) << "call " << k;
        ASSERT_EQ(got.kind, k < calls.size() / 2 ? PrimitiveCall::Quad : PrimitiveCall::Ligne);
        ASSERT_EQ(got.x1, want.x1) << "call " << k;
        ASSERT_EQ(got.y1, want.y1) << "call " << k;
        ASSERT_EQ(got.x2, want.x2) << "call " << k;
        ASSERT_EQ(got.y2, want.y2) << "call " << k;
        ASSERT_EQ(got.c, want.c) << "call " << k;
    }
    for (int k = 0; k < countbtnr; ++k) {
        const Zone& want = expected.zones[static_cast<std::size_t>(k)];
        ASSERT_EQ(zoneName(k), want.name) << "zone " << k;
        ASSERT_EQ(btnr[k].xmin, want.xmin) << "zone " << k;
        ASSERT_EQ(btnr[k].xmax, want.xmax) << "zone " << k;
        ASSERT_EQ(btnr[k].ymin, want.ymin) << "zone " << k;
        ASSERT_EQ(btnr[k].ymax, want.ymax) << "zone " << k;
    }
    EXPECT_TRUE(allFinite());

    // The next frame leaves the very same table, not one appended to the last.
    drawFrame();
    EXPECT_EQ(countbtnr, 2 * (GetParam().nodes - 1));
}

INSTANTIATE_TEST_SUITE_P(RandomTrees, SceneMatchesRecursion,
                         testing::Values(RandomCase{1, 2}, RandomCase{2, 40}, RandomCase{3, 500},
                                         RandomCase{4, 5000}, RandomCase{5, 20000}));

class SceneDeepChain : public ViewTestWithParam<int> {};

// Far deeper than the call stack could hold one frame per level.
TEST_P(SceneDeepChain, LaysOutEveryLevel) {
    const int levels = GetParam();
    use(makeChain(levels));
    drawFrame();

    ASSERT_EQ(countbtnr, 2 * levels);
    ASSERT_EQ(recordedCalls().size(), static_cast<std::size_t>(2 * levels));
    EXPECT_TRUE(allFinite());
    for (int k = 0; k < levels; ++k) {
        const std::string name = "n" + std::to_string(k + 1);
        ASSERT_EQ(zoneName(k), name);          // treemap, top down
        ASSERT_EQ(zoneName(levels + k), name); // diagram, top down
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, SceneDeepChain, testing::Values(5000, 200000));

} // namespace
