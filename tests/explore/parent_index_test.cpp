// The parent index against the tree's own structure, for trees built both ways: children
// in Arena blocks (as the scan makes them) and one by one with addChild.
#include "parent_index.h"

#include <gtest/gtest.h>

#include <memory>

#include "explore_model.h"
#include "treegen.h"

namespace {

// Every node's parent and chain from the root as the tree's own walk gives them.
void ExpectMatchesTheTree(Tree::SNode* root) {
    ParentIndex index;
    index.Build(root);
    EXPECT_EQ(index.parentOf(root), nullptr);
    std::vector<Tree::SNode*> todo{root};
    int checked = 0;
    while (!todo.empty()) {
        Tree::SNode* folder = todo.back();
        todo.pop_back();
        for (unsigned i = 0; i < folder->getNbChild(); ++i) {
            Tree::SNode* child = folder->getChild(static_cast<int>(i));
            ASSERT_EQ(index.parentOf(child), folder) << child->getName();
            if (++checked % 97 == 0) {
                EXPECT_EQ(index.chain(root, child), ChainBelow(root, child));
            }
            todo.push_back(child);
        }
    }
}

TEST(ParentIndex, ArenaBlocksOfAScanLikeTree) {
    std::unique_ptr<Tree> tree = treegen::BuildTree({5000, 3, 12}, "/gen");
    ExpectMatchesTheTree(tree->getRoot());
}

TEST(ParentIndex, NodesAddedOneByOne) {
    Tree tree;
    Tree::SNode* root = tree.addRoot("r");
    for (int i = 0; i < 50; ++i) {
        Tree::SNode* folder = root->addChild(("d" + std::to_string(i)).c_str());
        for (int k = 0; k < i % 5; ++k) {
            folder->addChild("f")->addChild("g");
        }
    }
    ExpectMatchesTheTree(root);
}

TEST(ParentIndex, ChainOnlyBelowTheFolderGiven) {
    Tree tree;
    Tree::SNode* root = tree.addRoot("r");
    Tree::SNode* a = root->addChild("a");
    Tree::SNode* b = root->addChild("b");
    Tree::SNode* x = a->addChild("x");
    ParentIndex index;
    index.Build(root);
    EXPECT_EQ(index.chain(a, x), std::vector<Tree::SNode*>{x});
    EXPECT_TRUE(index.chain(b, x).empty());
    EXPECT_TRUE(index.chain(a, a).empty());
    EXPECT_TRUE(index.chain(a, nullptr).empty());
    Tree other;
    EXPECT_EQ(index.parentOf(other.addRoot("elsewhere")), nullptr);
}

} // namespace
