// The treemap's tiles through the recording primitives and the real zone table.

#include "treemap.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "recording_primitives.h"
#include "view_trees.h"
#include "zones.h"

namespace {

// One child's rectangle, its shade and its name, in the order the view must emit them.
struct Tile {
    const char* name;
    float x1, y1, x2, y2, c;
};

struct TreemapCase {
    const char* label;
    const char* tree;
    std::vector<Tile> tiles;
};

void PrintTo(const TreemapCase& c, std::ostream* os) {
    *os << c.label;
}

class TreemapLayout : public ViewTestWithParam<TreemapCase> {};

TEST_P(TreemapLayout, DrawsAndRegistersEveryChildInPreOrder) {
    const TreemapCase& tc = GetParam();
    use(makeTree(tc.tree));
    treemap();

    const auto& calls = recordedCalls();
    ASSERT_EQ(calls.size(), tc.tiles.size());
    ASSERT_EQ(countbtnr, static_cast<int>(tc.tiles.size()));
    for (std::size_t k = 0; k < tc.tiles.size(); ++k) {
        SCOPED_TRACE(tc.tiles[k].name);
        const Tile& t = tc.tiles[k];
        const PrimitiveCall& q = calls[k];
        EXPECT_EQ(q.kind, PrimitiveCall::Quad);
        EXPECT_NEAR(q.x1, t.x1, 1e-6);
        EXPECT_NEAR(q.y1, t.y1, 1e-6);
        EXPECT_NEAR(q.x2, t.x2, 1e-6);
        EXPECT_NEAR(q.y2, t.y2, 1e-6);
        EXPECT_NEAR(q.c, t.c, 1e-6);
        const Bouton& b = btnr[k];
        EXPECT_EQ(zoneName(static_cast<int>(k)), t.name);
        EXPECT_EQ(b.xmin, q.x1);
        EXPECT_EQ(b.xmax, q.x2);
        EXPECT_EQ(b.ymin, q.y1);
        EXPECT_EQ(b.ymax, q.y2);
        // A tile of no extent must be exactly empty, or a click could land in it.
        if (t.x1 == t.x2) {
            EXPECT_EQ(b.xmin, b.xmax);
        }
        if (t.y1 == t.y2) {
            EXPECT_EQ(b.ymin, b.ymax);
        }
    }
    EXPECT_TRUE(allFinite());
}

INSTANTIATE_TEST_SUITE_P(
    Trees, TreemapLayout,
    testing::Values(
        TreemapCase{"RootWithoutChildren", "", {}},
        TreemapCase{
            "ThreeToOne", "a:3,b:1", {{"a", 0, 0, 0.75f, 1, 0.6f}, {"b", 0.75f, 0, 1, 1, 0.2f}}},
        // Bands continue the parent's shade; the parent's next sibling does not see them.
        TreemapCase{"BandsInsideTheFirstStrip",
                    "a(p:3,q:3),b:2",
                    {{"a", 0, 0, 0.75f, 1, 0.6f},
                     {"p", 0, 0, 0.75f, 0.5f, 0.2f},
                     {"q", 0, 0.5f, 0.75f, 1, 0.8f},
                     {"b", 0.75f, 0, 1, 1, 0.2f}}},
        TreemapCase{"BandsInsideBands",
                    "a(p(u:1,v:3)),b:0",
                    {{"a", 0, 0, 1, 1, 0.6f},
                     {"p", 0, 0, 1, 1, 0.2f},
                     {"u", 0, 0, 1, 0.25f, 0.8f},
                     {"v", 0, 0.25f, 1, 1, 0.4f},
                     {"b", 1, 0, 1, 1, 0.2f}}},
        // A weightless child takes no width but still uses a shade, and its children
        // (weightless too) are still visited, with no extent either.
        TreemapCase{"WeightlessChildWithChildren",
                    "a:1,z(k:0,m:0),b:1",
                    {{"a", 0, 0, 0.5f, 1, 0.6f},
                     {"z", 0.5f, 0, 0.5f, 1, 0.2f},
                     {"k", 0.5f, 0, 0.5f, 0, 0.8f},
                     {"m", 0.5f, 0, 0.5f, 0, 0.4f},
                     {"b", 0.5f, 0, 1, 1, 0.8f}}},
        TreemapCase{"WeightlessRoot",
                    "x:0,y(z:0)",
                    {{"x", 0, 0, 0, 1, 0.6f}, {"y", 0, 0, 0, 1, 0.2f}, {"z", 0, 0, 0, 0, 0.8f}}}),
    [](const testing::TestParamInfo<TreemapCase>& info) { return info.param.label; });

using TreemapShade = ViewTest;

// Shades cycle by five with a float drift that a double or a wrap at >= 1 would lose.
TEST_F(TreemapShade, SixSiblingsDriftInTheSeventhDecimal) {
    use(makeTree("a:1,b:1,c:1,d:1,e:1,f:1"));
    treemap();
    const double expected[] = {0.6000000238, 0.2000000477, 0.8000000715,
                               0.4000000954, 0.0000001192, 0.6000001431};
    const auto& calls = recordedCalls();
    ASSERT_EQ(calls.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(calls[k].c, expected[k], 1e-9) << "child " << k;
    }
}

// Under --disk-usage a folder weighs its own blocks beside its entries: they take their
// shares of it, and the folder's own part is left empty, nothing drawn past its end.
using TreemapOwnPart = ViewTest;

TEST_F(TreemapOwnPart, AFoldersOwnPartIsLeftEmpty) {
    std::unique_ptr<Tree> t = makeTree("a(p:1,q:1),b:2");
    Tree::SNode* root = t->getRoot();
    root->getChild(0)->weight += 2; // a: 2 of its own beside p and q
    root->weight = 8;               // a 4, b 2, and 2 of the root's own
    use(std::move(t));
    treemap();
    const auto& calls = recordedCalls();
    ASSERT_EQ(calls.size(), 4u);
    const float expected[4][4] = {{0, 0, 0.5f, 1},        // a
                                  {0, 0, 0.5f, 0.25f},    // p
                                  {0, 0.25f, 0.5f, 0.5f}, // q
                                  {0.5f, 0, 0.75f, 1}};   // b
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(calls[k].x1, expected[k][0], 1e-6) << k;
        EXPECT_NEAR(calls[k].y1, expected[k][1], 1e-6) << k;
        EXPECT_NEAR(calls[k].x2, expected[k][2], 1e-6) << k;
        EXPECT_NEAR(calls[k].y2, expected[k][3], 1e-6) << k;
    }
    EXPECT_TRUE(allFinite());
}

} // namespace
