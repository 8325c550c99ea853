#include "Tree.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

std::string text(Tree& t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

TEST(Tree, NewTreeHasNoRoot) {
    Tree t;
    EXPECT_EQ(t.getRoot(), nullptr);
}

TEST(Tree, AddRootReplacesTheOldRootWithItsSubtree) {
    Tree t;
    Tree::SNode* first = t.addRoot("old");
    first->addChild("a")->addChild("b");
    Tree::SNode* second = t.addRoot("new");
    EXPECT_EQ(t.getRoot(), second);
    EXPECT_STREQ(second->getName(), "new");
    EXPECT_EQ(second->getNbChild(), 0u);
    EXPECT_EQ(text(t), "new()");
}

// A copy would either share nodes (freed twice) or silently come out empty.
static_assert(!std::is_copy_constructible_v<Tree> && !std::is_copy_assignable_v<Tree>,
              "a tree's nodes have one owner");
static_assert(!std::is_move_constructible_v<Tree> && !std::is_move_assignable_v<Tree>,
              "a tree stays where it was made: it is held by address");

TEST(Tree, ChildrenKeepTheirOrderAndDuplicates) {
    Tree t;
    Tree::SNode* r = t.addRoot("r");
    Tree::SNode* x = r->addChild("x");
    Tree::SNode* y = r->addChild("y");
    Tree::SNode* z = r->addChild("x");
    ASSERT_EQ(r->getNbChild(), 3u);
    EXPECT_EQ(r->getChild(0), x);
    EXPECT_EQ(r->getChild(1), y);
    EXPECT_EQ(r->getChild(2), z);
    EXPECT_STREQ(r->getChild(2)->getName(), "x");
}

TEST(Tree, ManyChildrenStayAddressable) {
    Tree t;
    Tree::SNode* r = t.addRoot("r");
    for (int i = 0; i < 1000; ++i) {
        r->addChild(std::to_string(i).c_str())->weight = i;
    }
    ASSERT_EQ(r->getNbChild(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(r->getChild(i)->weight, i);
        ASSERT_EQ(r->getChild(i)->getName(), std::to_string(i));
    }
}

struct TextCase {
    const char* label;
    void (*build)(Tree&);
    const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.label;
}

class TreeText : public testing::TestWithParam<TextCase> {};

TEST_P(TreeText, WritesNamesUnchanged) {
    Tree t;
    GetParam().build(t);
    EXPECT_EQ(text(t), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeText,
    testing::Values(TextCase{"childless_root", [](Tree& t) { t.addRoot("D:/data"); }, "D:/data()"},
                    TextCase{"nested",
                             [](Tree& t) {
                                 Tree::SNode* r = t.addRoot("D:/data");
                                 r->addChild("a.txt");
                                 r->addChild("sub")->addChild("b.txt");
                             },
                             "D:/data(a.txt(),sub(b.txt()))"},
                    TextCase{"brackets_and_comma_in_a_name",
                             [](Tree& t) { t.addRoot("r")->addChild("a(b),c"); }, "r(a(b),c())"},
                    TextCase{"bytes_kept",
                             [](Tree& t) { t.addRoot("")->addChild("new\nline \xff\xfe \"q\""); },
                             "(new\nline \xff\xfe \"q\"())"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.label; });

// Deleting and printing a tree must not recurse once per level.
TEST(Tree, DeepChainIsPrintedAndDeletedWithoutRecursion) {
    const int depth = 1000000;
    auto* t = new Tree;
    Tree::SNode* n = t->addRoot("r");
    for (int i = 0; i < depth; ++i) {
        n = n->addChild("d");
    }
    std::ostringstream out;
    out << *t;
    EXPECT_EQ(out.str().size(), 1u + depth + 2u * (depth + 1));
    delete t;
}

TEST(Tree, LongNamesAreCopied) {
    std::string name(300, 'n');
    Tree t;
    Tree::SNode* r = t.addRoot(name.c_str());
    name[0] = 'X';
    EXPECT_EQ(std::string(r->getName()), std::string(300, 'n'));
}

} // namespace

namespace {

// A node made on its own, outside any tree, owns and frees its name and subtree.
TEST(Tree, StandaloneNodeOwnsItsSubtree) {
    std::string name = "solo";
    auto* node = new Tree::SNode(name.c_str());
    name[0] = 'X';
    node->addChild("c")->addChild("d");
    EXPECT_STREQ(node->getName(), "solo");
    std::ostringstream out;
    out << *node;
    EXPECT_EQ(out.str(), "solo(c(d()))");
    delete node;
}

} // namespace

namespace {

// A block of children from an Arena reads like children added one by one, takes more
// with addChild without moving the nodes handed out, and goes with its tree.
TEST(TreeArena, ChildrenInOneBlockBehaveAsAnyOthers) {
    Tree t;
    Tree::SNode* root = t.addRoot("r");
    Tree::Arena* arena = t.newArena();
    Tree::SNode* first = arena->giveChildren(root, 3);
    const char* names[] = {"x", "a(b),c", "x"};
    for (int i = 0; i < 3; ++i) {
        arena->nameChild(first + i, names[i], std::strlen(names[i]));
    }
    ASSERT_EQ(root->getNbChild(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root->getChild(i), first + i);
        EXPECT_STREQ(root->getChild(i)->getName(), names[i]);
        EXPECT_EQ(root->getChild(i)->weight, 0);
        EXPECT_EQ(root->getChild(i)->getNbChild(), 0u);
    }
    // A child of the block gets its own block from another arena, and one more by hand.
    Tree::Arena* other = t.newArena();
    Tree::SNode* deep = other->giveChildren(first + 1, 1);
    other->nameChild(deep, "deep", 4);
    deep->addChild("byHand")->addChild("below");
    Tree::SNode* added = root->addChild("added");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root->getChild(i), first + i) << "a node handed out moved";
    }
    EXPECT_EQ(root->getChild(3), added);
    std::ostringstream text;
    text << t;
    EXPECT_EQ(text.str(), "r(x(),a(b),c(deep(byHand(below()))),x(),added())");
    // Replacing the root frees the old nodes, arenas and all (the sanitizer build checks).
    t.addRoot("new");
    EXPECT_EQ(t.getRoot()->getNbChild(), 0u);
}

// Fault: a moved block freed twice or leaked, a node handed out before the move moved, a
// block that became pointers (addChild) lost on the way.
TEST(TreeArena, ChildrenTakenFromAHolderStayWhereTheyAre) {
    Tree t;
    Tree::SNode* root = t.addRoot("r");
    Tree::Arena* arena = t.newArena();
    auto* holder = new Tree::SNode("");
    Tree::SNode* first = arena->giveChildren(holder, 2);
    arena->nameChild(first, "a", 1);
    arena->nameChild(first + 1, "b", 1);
    first[1].addChild("below");
    auto* heapHolder = new Tree::SNode("");
    Tree::SNode* byHand = heapHolder->addChild("byHand");
    Tree::SNode* slot = arena->giveChildren(root, 2);
    arena->nameChild(slot, "blocked", 7);
    arena->nameChild(slot + 1, "heaped", 6);
    slot[0].takeChildrenOf(*holder);
    slot[1].takeChildrenOf(*heapHolder);
    EXPECT_EQ(holder->getNbChild(), 0u);
    EXPECT_EQ(heapHolder->getNbChild(), 0u);
    delete holder;
    delete heapHolder;
    EXPECT_EQ(slot[0].getChild(0), first);
    EXPECT_EQ(slot[1].getChild(0), byHand);
    std::ostringstream text;
    text << t;
    EXPECT_EQ(text.str(), "r(blocked(a(),b(below())),heaped(byHand()))");
}

TEST(TreeArena, ArenasOfSeveralThreadsBuildOneTree) {
    Tree t;
    Tree::SNode* root = t.addRoot("r");
    const int branches = 8, leaves = 5000;
    Tree::SNode* branch = t.newArena()->giveChildren(root, branches);
    std::vector<std::thread> builders;
    for (int b = 0; b < branches; ++b) {
        builders.emplace_back([&t, branch, b] {
            Tree::Arena* arena = t.newArena();
            const std::string name = "b" + std::to_string(b);
            arena->nameChild(branch + b, name.data(), name.size());
            Tree::SNode* leaf = arena->giveChildren(branch + b, leaves);
            for (int i = 0; i < leaves; ++i) {
                const std::string n = std::to_string(i);
                arena->nameChild(leaf + i, n.data(), n.size());
                leaf[i].weight = i;
            }
        });
    }
    for (auto& b : builders) {
        b.join();
    }
    for (int b = 0; b < branches; ++b) {
        Tree::SNode* node = root->getChild(b);
        EXPECT_EQ(node->getName(), "b" + std::to_string(b));
        ASSERT_EQ(node->getNbChild(), static_cast<unsigned>(leaves));
        EXPECT_STREQ(node->getChild(leaves - 1)->getName(), std::to_string(leaves - 1).c_str());
        EXPECT_EQ(node->getChild(123)->weight, 123);
    }
}

} // namespace

namespace {

// Fault: a rescanned folder keeps its old entries, frees the new ones with the donor tree,
// or leaks or double-frees the old ones (the ASan and valgrind runs see both).
TEST(Tree, TakeChildrenOfMovesTheDonorsSubtreeAndFreesTheOldOne) {
    // The donors' Arenas hold the moved nodes: they outlive `tree` (destroyed first).
    Tree donor;
    Tree other;
    Tree tree;
    Tree::SNode* root = tree.addRoot("r");
    Tree::SNode* folder = root->addChild("f");
    folder->addChild("old")->addChild("older");

    Tree::SNode* fresh = donor.addRoot("f");
    Tree::Arena* donorArena = donor.newArena();
    Tree::SNode* block = donorArena->giveChildren(fresh, 2);
    donorArena->nameChild(block, "new1", 4);
    donorArena->nameChild(block + 1, "new2", 4);
    block[1].addChild("below");

    folder->takeChildrenOf(*fresh);
    EXPECT_EQ(fresh->getNbChild(), 0u);
    ASSERT_EQ(folder->getNbChild(), 2u);
    EXPECT_STREQ(folder->getChild(0)->getName(), "new1");
    EXPECT_STREQ(folder->getChild(1)->getName(), "new2");
    EXPECT_STREQ(folder->getChild(1)->getChild(0)->getName(), "below");
    // Heap children can be taken too, and appending still works after a take.
    Tree::SNode* loose = other.addRoot("x");
    loose->addChild("a");
    folder->getChild(0)->takeChildrenOf(*loose);
    folder->getChild(0)->addChild("b");
    EXPECT_EQ(folder->getChild(0)->getNbChild(), 2u);
    folder->takeChildrenOf(*folder); // itself: nothing happens
    EXPECT_EQ(folder->getNbChild(), 2u);
    std::ostringstream text;
    text << *root;
    EXPECT_EQ(text.str(), "r(f(new1(a(),b()),new2(below())))");
}

} // namespace
