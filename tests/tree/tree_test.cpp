#include "Tree.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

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

TEST(Tree, CopyAndAssignmentShareNothing) {
    Tree source;
    source.addRoot("r")->addChild("x");
    Tree copy(source);
    EXPECT_EQ(copy.getRoot(), nullptr);

    Tree target;
    Tree::SNode* kept = target.addRoot("mine");
    target = source;
    EXPECT_EQ(target.getRoot(), kept);
    EXPECT_EQ(text(target), "mine()");
    EXPECT_EQ(text(source), "r(x())");
}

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
