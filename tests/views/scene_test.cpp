// Both views in one frame, as the scene draws them: the zone table emptied, the treemap,
// then the diagram.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "diagram.h"
#include "recording_primitives.h"
#include "Tree.h"
#include "treemap.h"
#include "view_model.h"
#include "view_trees.h"
#include "zones.h"

namespace {

void drawFrame() {
    vider_boutons();
    treemap();
    base();
}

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
    const ViewModel expected = ModelViews(tree->getRoot());
    drawFrame();

    // The treemap's N - 1 zones come first, then the diagram's N - 1.
    ASSERT_EQ(countbtnr, 2 * (GetParam().nodes - 1));
    ASSERT_EQ(expected.zones.size(), static_cast<std::size_t>(countbtnr));
    const auto& calls = recordedCalls();
    ASSERT_EQ(calls.size(), expected.calls.size());
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const PrimitiveCall& got = calls[k];
        const ModelCall& want = expected.calls[k];
        ASSERT_EQ(got.kind, want.ligne ? PrimitiveCall::Ligne : PrimitiveCall::Quad)
            << "call " << k;
        ASSERT_EQ(got.kind, k < calls.size() / 2 ? PrimitiveCall::Quad : PrimitiveCall::Ligne);
        ASSERT_EQ(got.x1, want.x1) << "call " << k;
        ASSERT_EQ(got.y1, want.y1) << "call " << k;
        ASSERT_EQ(got.x2, want.x2) << "call " << k;
        ASSERT_EQ(got.y2, want.y2) << "call " << k;
        ASSERT_EQ(got.c, want.c) << "call " << k;
    }
    for (int k = 0; k < countbtnr; ++k) {
        const ModelZone& want = expected.zones[static_cast<std::size_t>(k)];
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
