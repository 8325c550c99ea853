// The tree diagram's markers, connectors and zones through the recording primitives and
// the real zone table.

#include "diagram.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "recording_primitives.h"
#include "Tree.h"
#include "view_trees.h"
#include "views.h"
#include "zones.h"

namespace {

// One node's connector from (px, py) to its point (cx, cy), in the order of emission.
struct Mark {
    const char* name;
    float px, py, cx, cy;
};

struct DiagramCase {
    const char* label;
    const char* tree;
    std::vector<Mark> marks;
};

void PrintTo(const DiagramCase& c, std::ostream* os) {
    *os << c.label;
}

class DiagramLayout : public ViewTestWithParam<DiagramCase> {};

TEST_P(DiagramLayout, DrawsAndRegistersEveryNodeDepthFirst) {
    const DiagramCase& tc = GetParam();
    use(makeTree(tc.tree));
    base();

    const auto& calls = recordedCalls();
    ASSERT_EQ(calls.size(), tc.marks.size());
    ASSERT_EQ(countbtnr, static_cast<int>(tc.marks.size()));
    for (std::size_t k = 0; k < tc.marks.size(); ++k) {
        SCOPED_TRACE(tc.marks[k].name);
        const Mark& m = tc.marks[k];
        const PrimitiveCall& l = calls[k];
        EXPECT_EQ(l.kind, PrimitiveCall::Ligne);
        EXPECT_NEAR(l.x1, m.px, 2e-6);
        EXPECT_NEAR(l.y1, m.py, 2e-6);
        EXPECT_NEAR(l.x2, m.cx, 2e-6);
        EXPECT_NEAR(l.y2, m.cy, 2e-6);
        EXPECT_EQ(l.c, 0.0f);
        const Bouton& b = btnr[k];
        EXPECT_EQ(zoneName(static_cast<int>(k)), m.name);
        EXPECT_NEAR(b.xmin, m.cx - 0.1, 2e-6);
        EXPECT_NEAR(b.xmax, m.cx + 0.1, 2e-6);
        EXPECT_NEAR(b.ymin, m.cy - 0.1, 2e-6);
        EXPECT_NEAR(b.ymax, m.cy + 0.1, 2e-6);
    }
    EXPECT_TRUE(allFinite());
}

const float third = 1.0f / 3;

INSTANTIATE_TEST_SUITE_P(
    Trees, DiagramLayout,
    testing::Values(
        DiagramCase{"RootWithoutChildren", "", {}},
        DiagramCase{"WorkedExample",
                    "img(i1:60),log:10,doc(d1:20,d2:10)",
                    {{"img", 0, 0, -0.4f, -0.5f},
                     {"i1", -0.4f, -0.5f, 0.2f, -1},
                     {"doc", 0, 0, 0.51f, -0.5f},
                     {"d1", 0.51f, -0.5f, 0.51f, -1},
                     {"d2", 0.51f, -0.5f, 0.81f, -1},
                     {"log", 0, 0, 1, -0.5f}}},
        // A leaf stored before an inner child is still placed after it, to its right.
        DiagramCase{"LeavesAfterInnerChildren",
                    "a:1,b(c:1),d:1",
                    {{"b", 0, 0, -2 * third, -0.5f},
                     {"c", -2 * third, -0.5f, -third, -1},
                     {"a", 0, 0, 1.0f / 6, -0.5f},
                     {"d", 0, 0, 1, -0.5f}}},
        // The gaps come on top of the shares: the last span ends 2 x 0.01 past x = 1.
        DiagramCase{"AllInnerOverrunTheSpan",
                    "a(x:1),b(y:1),c(z:1)",
                    {{"a", 0, 0, -2 * third, -0.5f},
                     {"x", -2 * third, -0.5f, -third, -1},
                     {"b", 0, 0, 0.01f, -0.5f},
                     {"y", 0.01f, -0.5f, 0.3433333f, -1},
                     {"c", 0, 0, 0.6866667f, -0.5f},
                     {"z", 0.6866667f, -0.5f, 1.02f, -1}}},
        // The last inner point lies past the span's end, so the leaves step leftwards.
        DiagramCase{"NegativeLeafStep",
                    "a(x:100),b(y:1),c(z:1),l1:0,l2:0",
                    {{"a", 0, 0, -0.0196078f, -0.5f},
                     {"x", -0.0196078f, -0.5f, 0.9607843f, -1},
                     {"b", 0, 0, 0.9805882f, -0.5f},
                     {"y", 0.9805882f, -0.5f, 0.9903922f, -1},
                     {"c", 0, 0, 1.0101961f, -0.5f},
                     {"z", 1.0101961f, -0.5f, 1.02f, -1},
                     {"l1", 0, 0, 1.0050980f, -0.5f},
                     {"l2", 0, 0, 1, -0.5f}}},
        DiagramCase{"AllLeavesOnTheBottomEdge",
                    "a:5,b:1,c:0,d:1",
                    {{"a", 0, 0, -0.5f, -1},
                     {"b", 0, 0, 0, -1},
                     {"c", 0, 0, 0.5f, -1},
                     {"d", 0, 0, 1, -1}}},
        DiagramCase{"SingleLeafInTheCorner", "a:7", {{"a", 0, 0, 1, -1}}},
        // A weightless inner child sits at the start of its empty span, its leaves on it.
        DiagramCase{"WeightlessInnerChild",
                    "z(a:0,b:0),f:10",
                    {{"z", 0, 0, -1, -0.5f},
                     {"a", -1, -0.5f, -1, -1},
                     {"b", -1, -0.5f, -1, -1},
                     {"f", 0, 0, 1, -0.5f}}},
        // Nodes weighing 0 with inner children: a share of 0 for each, never 0/0.
        DiagramCase{"WeightlessRoot",
                    "e(x:0,y(z:0)),k:0",
                    {{"e", 0, 0, -1, -third},
                     {"y", -1, -third, -1, -2 * third},
                     {"z", -1, -2 * third, -1, -1},
                     {"x", -1, -third, -1, -2 * third},
                     {"k", 0, 0, 1, -third}}},
        DiagramCase{"WeightlessSubtreeUnderAWeighedRoot",
                    "f:10,e(y(z:0),x:0)",
                    {{"e", 0, 0, -1, -third},
                     {"y", -1, -third, -1, -2 * third},
                     {"z", -1, -2 * third, -1, -1},
                     {"x", -1, -third, -1, -2 * third},
                     {"f", 0, 0, 1, -third}}}),
    [](const testing::TestParamInfo<DiagramCase>& info) { return info.param.label; });

struct DepthCase {
    int levels;
    bool firstRowAboveCentre;
};

void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.levels << " levels";
}

class DiagramDepth : public ViewTestWithParam<DepthCase> {};

// Rows are 1/depth apart, so past 10 levels the first row's zones cross y = 0, where
// the treemap's square begins.
TEST_P(DiagramDepth, FirstRowZoneCrossesTheCentreOnlyPastTenLevels) {
    use(makeChain(GetParam().levels));
    EXPECT_EQ(profmax(tree->getRoot(), 0), static_cast<float>(GetParam().levels));
    base();
    ASSERT_EQ(countbtnr, GetParam().levels);
    EXPECT_EQ(btnr[0].ymax > 1e-6f, GetParam().firstRowAboveCentre) << btnr[0].ymax;
    EXPECT_NEAR(btnr[0].xmin, -0.1, 1e-7);             // straight below the anchor
    EXPECT_NEAR(btnr[countbtnr - 1].ymin, -1.1, 1e-5); // deepest row on the bottom edge
}

INSTANTIATE_TEST_SUITE_P(Chains, DiagramDepth,
                         testing::Values(DepthCase{2, false}, DepthCase{10, false},
                                         DepthCase{11, true}, DepthCase{40, true}));

TEST(DiagramProfmax, CountsTheLongestBranchWhereverItIs) {
    auto t = makeTree("a:1,b(c(d:1),e:1),f(g:1)");
    EXPECT_EQ(profmax(t->getRoot(), 0), 3.0f);
    EXPECT_EQ(profmax(t->getRoot(), 2.5f), 5.5f);
    EXPECT_EQ(profmax(t->getRoot()->getChild(0), 1), 1.0f);
    EXPECT_EQ(profmax(t->getRoot()->getChild(2), 1), 2.0f);
}

struct MeasureCase {
    const char* name;
    std::unique_ptr<Tree> (*make)();
};

void PrintTo(const MeasureCase& c, std::ostream* os) {
    *os << c.name;
}

class ViewsMeasure : public testing::TestWithParam<MeasureCase> {};

std::size_t countAll(Tree::SNode* node) {
    std::size_t count = 1;
    for (unsigned i = 0; i < node->getNbChild(); ++i) {
        count += countAll(node->getChild(static_cast<int>(i)));
    }
    return count;
}

// Fault: the first draw sizes the zone table or spaces the diagram's rows otherwise
// than the nodes and profmax say, at some shape of tree.
TEST_P(ViewsMeasure, CountsEveryNodeAndTheDepthProfmaxGives) {
    std::unique_ptr<Tree> t = GetParam().make();
    const ViewsSize size = MeasureViews(t->getRoot());
    EXPECT_EQ(size.depth, profmax(t->getRoot(), 0));
    EXPECT_EQ(size.nodes, countAll(t->getRoot()));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ViewsMeasure,
    testing::Values(MeasureCase{"EmptyRoot", [] { return makeTree(""); }},
                    MeasureCase{"Branches", [] { return makeTree("a:1,b(c(d:1),e:1),f(g:1)"); }},
                    MeasureCase{"Chain300", [] { return makeChain(300); }},
                    MeasureCase{"Random20k", [] { return makeRandomTree(5, 20000); }}),
    [](const testing::TestParamInfo<MeasureCase>& info) { return std::string(info.param.name); });

} // namespace
