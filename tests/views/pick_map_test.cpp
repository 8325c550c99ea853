// The pick map against the click lookup at every one of the 768 x 768 pixels: on the
// zone tables the views make of generated and hostile trees, of subtrees laid out in the
// root's place, and on hand-made tables with edges on pixel centres, NaN and infinite
// edges and runs of equal zones. A map that differs anywhere would outline or describe
// another entry than the one a click opens.
#include "pick_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "click.h"
#include "treegen.h"
#include "views.h"
#include "view_trees.h"
#include "zones.h"

namespace {

testing::AssertionResult EqualsLookupEverywhere() {
    PickMap map;
    map.Paint(btnr, static_cast<std::size_t>(countbtnr));
    int differing = 0;
    int firstColumn = -1, firstRow = -1;
    for (int row = 0; row < PickMap::kSize; ++row) {
        for (int column = 0; column < PickMap::kSize; ++column) {
            const DrawingPoint p = PixelToDrawing(column, row);
            if (map.at(column, row) != ChooseZoneNode(p.x, p.y)) {
                if (differing++ == 0) {
                    firstColumn = column;
                    firstRow = row;
                }
            }
        }
    }
    if (differing == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << differing << " pixels differ, the first at ("
                                       << firstColumn << ", " << firstRow << ")";
}

// Both views of `root`'s subtree, as the program registers them.
void LayOut(Tree::SNode* root) {
    vider_boutons();
    DrawViews(root);
}

class PickMapTrees : public ViewTestWithParam<int> {};

std::unique_ptr<Tree> TreeNumber(int k) {
    switch (k) {
    case 0:
        return treegen::BuildTree({300, 7, 12}, "/gen");
    case 1:
        return treegen::BuildTree({250, 3, 30}, "/deep"); // rows closer than a zone's height
    case 2:
        return makeRandomTree(11, 300);
    case 3:
        return makeChain(45); // diagram zones reaching into the upper half
    case 4: {
        // One folder of many files: leaves closer than a pixel, runs of equal zones.
        std::string text = "many(";
        for (int i = 0; i < 400; ++i) {
            text += (i ? ",f" : "f") + std::to_string(i) + ":" + std::to_string(i % 7);
        }
        return makeTree(text + "),one:1000");
    }
    case 5:
        return makeTree("z1:0,z2:0,empty(e:0),w:1e300"); // weightless and huge
    default:
        return makeTree("");
    }
}

TEST_P(PickMapTrees, EqualsTheLookupAtEveryPixel) {
    use(TreeNumber(GetParam()));
    LayOut(tree->getRoot());
    EXPECT_TRUE(EqualsLookupEverywhere());
}

TEST_P(PickMapTrees, EqualsTheLookupForTheHeaviestFolderInTheRootsPlace) {
    use(TreeNumber(GetParam()));
    Tree::SNode* root = tree->getRoot();
    Tree::SNode* heaviest = nullptr;
    for (unsigned i = 0; i < root->getNbChild(); ++i) {
        Tree::SNode* child = root->getChild(static_cast<int>(i));
        if (child->getNbChild() > 0 && (!heaviest || child->weight > heaviest->weight)) {
            heaviest = child;
        }
    }
    if (!heaviest) {
        GTEST_SKIP() << "no folder below the root";
    }
    LayOut(heaviest);
    EXPECT_TRUE(EqualsLookupEverywhere());
}

INSTANTIATE_TEST_SUITE_P(Trees, PickMapTrees, testing::Range(0, 7));

class PickMapTables : public ViewTest {};

TEST_F(PickMapTables, HostileZonesEqualTheLookupAtEveryPixel) {
    std::unique_ptr<Tree> names = makeTree("a:1,b:1,c:1,d:1");
    std::vector<const Tree::SNode*> n;
    for (unsigned i = 0; i < 4; ++i) {
        n.push_back(names->getRoot()->getChild(static_cast<int>(i)));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const DrawingPoint centre = PixelToDrawing(400, 300); // an edge exactly on a pixel's point
    vider_boutons();
    stocker_bouton(centre.x, 0.9f, -0.5f, centre.y, n[0]);
    stocker_bouton(-inf, inf, -inf, inf, n[1]);
    stocker_bouton(nan, 0.5f, -0.5f, 0.5f, n[2]);
    stocker_bouton(-0.5f, 0.5f, nan, 0.5f, n[3]);
    stocker_bouton(0.2f, 0.1f, 0.2f, 0.1f, n[0]); // inverted
    stocker_bouton(0.3f, 0.3f, -1, 1, n[1]);      // no width
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f);
    std::uniform_real_distribution<float> jitter(-3e-7f, 3e-7f);
    for (int i = 0; i < 300; ++i) {
        const float x = coordinate(random);
        const float y = coordinate(random);
        // Runs of near-equal squares, as the diagram's rows make, with widths a few ulps
        // apart, and now and then a square of another height between them.
        const float half = 0.1f + jitter(random);
        stocker_bouton(x - half, x + half, y - 0.1f, y + 0.1f, n[static_cast<std::size_t>(i % 4)]);
        stocker_bouton(x - half + 1e-7f, x + half, y - 0.1f, y + 0.1f, n[1]);
        if (i % 5 == 0) {
            stocker_bouton(x - 0.1f, x + 0.1f, y - 0.1f + jitter(random), y + 0.1f, n[2]);
        }
        if (i % 17 == 0) {
            const float w = coordinate(random);
            stocker_bouton(std::min(x, w), std::max(x, w), -1, 1, n[3]);
        }
    }
    EXPECT_TRUE(EqualsLookupEverywhere());
}

TEST_F(PickMapTables, OutsideTheDrawingAndBeforePaintingThereIsNothing) {
    PickMap map;
    EXPECT_EQ(map.at(10, 10), nullptr);
    std::unique_ptr<Tree> t = makeTree("a:1");
    vider_boutons();
    stocker_bouton(-1.1f, -0.1f, -2, 2, t->getRoot()->getChild(0)); // 1.0 wide: no wider
    map.Paint(btnr, static_cast<std::size_t>(countbtnr));
    EXPECT_EQ(map.at(0, 0), t->getRoot()->getChild(0));
    EXPECT_EQ(map.at(0, 767), t->getRoot()->getChild(0));
    EXPECT_EQ(map.at(767, 767), nullptr);
    EXPECT_EQ(map.at(-1, 0), nullptr);
    EXPECT_EQ(map.at(768, 5), nullptr);
    EXPECT_EQ(map.at(5, 768), nullptr);
}

} // namespace
