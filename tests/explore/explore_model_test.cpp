// The explore model: going in and out keeps a path of real parent-child links, entries
// come heaviest first, the selection stays where the user left it.
#include "explore_model.h"

#include <gtest/gtest.h>

namespace {

// root(a(a1 a2(x)) b c) with weights chosen so the tree's order is not the weight order.
struct Fixture {
    Tree tree;
    Tree::SNode *root, *a, *a1, *a2, *x, *b, *c;
    Fixture() {
        root = tree.addRoot("/r");
        a = root->addChild("a");
        a1 = a->addChild("a1");
        a2 = a->addChild("a2");
        x = a2->addChild("x");
        b = root->addChild("b");
        c = root->addChild("c");
        a1->weight = 1;
        x->weight = 5;
        a2->weight = 5;
        a->weight = 6;
        b->weight = 9;
        c->weight = 6; // ties with a: the tree's order holds, a first
        root->weight = 21;
    }
};

TEST(ExploreModel, EntriesHeaviestFirstTiesInTreeOrder) {
    Fixture f;
    ExploreModel m(f.root);
    EXPECT_EQ(m.entries(), (std::vector<Tree::SNode*>{f.b, f.a, f.c}));
    EXPECT_EQ(m.selected(), 0);
}

TEST(ExploreModel, SelectionStopsAtBothEnds) {
    Fixture f;
    ExploreModel m(f.root);
    m.moveSelection(-1);
    EXPECT_EQ(m.selected(), 0);
    m.moveSelection(10);
    EXPECT_EQ(m.selected(), 2);
    EXPECT_FALSE(m.select(3));
    EXPECT_TRUE(m.select(1));
    EXPECT_EQ(m.selected(), 1);
}

TEST(ExploreModel, EnterSelectedOnlyIntoFolders) {
    Fixture f;
    ExploreModel m(f.root);
    EXPECT_FALSE(m.enterSelected()); // b is a file
    m.select(1);
    EXPECT_TRUE(m.enterSelected());
    EXPECT_EQ(m.path(), (std::vector<Tree::SNode*>{f.root, f.a}));
    EXPECT_EQ(m.entries(), (std::vector<Tree::SNode*>{f.a2, f.a1}));
}

TEST(ExploreModel, UpSelectsTheFolderLeftAndHomeTheTopLevelOne) {
    Fixture f;
    ExploreModel m(f.root);
    ASSERT_TRUE(m.enterTowards(f.x)); // a file deep down: its folder a2
    EXPECT_EQ(m.path(), (std::vector<Tree::SNode*>{f.root, f.a, f.a2}));
    ASSERT_TRUE(m.up());
    EXPECT_EQ(m.current(), f.a);
    EXPECT_EQ(m.entries()[static_cast<std::size_t>(m.selected())], f.a2);
    ASSERT_TRUE(m.enterTowards(f.a2));
    ASSERT_TRUE(m.home());
    EXPECT_EQ(m.current(), f.root);
    EXPECT_EQ(m.entries()[static_cast<std::size_t>(m.selected())], f.a);
    EXPECT_FALSE(m.home());
    EXPECT_FALSE(m.up());
}

TEST(ExploreModel, EnterTowardsRefusesWhatIsNotBelowOrIsTheCurrentFolder) {
    Fixture f;
    ExploreModel m(f.root);
    EXPECT_FALSE(m.enterTowards(f.b)); // a top-level file: its folder is the root
    EXPECT_FALSE(m.enterTowards(nullptr));
    ASSERT_TRUE(m.enterTowards(f.a));
    EXPECT_FALSE(m.enterTowards(f.c)); // beside, not below
    EXPECT_EQ(m.current(), f.a);
}

TEST(ExploreModel, RefreshCountsTheNewEntriesHereAndAbove) {
    Fixture f;
    ExploreModel m(f.root);
    ASSERT_TRUE(m.enterTowards(f.a2));
    ASSERT_EQ(m.below(), 1u);
    Tree fresh;
    Tree::SNode* again = fresh.addRoot("a2");
    again->addChild("x")->weight = 5;
    Tree::SNode* added = again->addChild("new");
    added->addChild("deeper")->weight = 7;
    added->weight = 7;
    f.a2->takeChildrenOf(*again);
    m.Refresh();
    EXPECT_EQ(m.below(), 3u);
    EXPECT_EQ(m.entries().size(), 2u);
    EXPECT_EQ(std::string(m.entries()[0]->getName()), "new");
    ASSERT_TRUE(m.up());
    EXPECT_EQ(m.below(), 5u); // a1, a2 and a2's three
    ASSERT_TRUE(m.home());
    EXPECT_EQ(m.below(), 8u);
}

TEST(ExploreModel, EmptyFolderHasNoSelection) {
    Tree tree;
    Tree::SNode* root = tree.addRoot("");
    root->weight = 4096;
    ExploreModel m(root);
    EXPECT_EQ(m.selected(), -1);
    m.moveSelection(1);
    EXPECT_EQ(m.selected(), -1);
    EXPECT_FALSE(m.enterSelected());
}

TEST(ExploreModel, DeepChainsNeedNoCallStack) {
    Tree tree;
    Tree::SNode* node = tree.addRoot("r");
    Tree::SNode* root = node;
    for (int i = 0; i < 200000; ++i) {
        node = node->addChild("d");
        node->weight = 1;
    }
    root->weight = 1;
    EXPECT_EQ(CountBelow(root), 200000u);
    ExploreModel m(root);
    ASSERT_TRUE(m.enterTowards(node));
    EXPECT_EQ(m.path().size(), 200000u); // the last one is a file: its folder
    EXPECT_EQ(m.below(), 1u);            // counted once each, not once per level
    ASSERT_TRUE(m.up());
    EXPECT_EQ(m.below(), 2u);
    ASSERT_TRUE(m.home());
    EXPECT_EQ(m.below(), 200000u);
}

} // namespace
