// What a click tells the display program: the clicked node's path found in the tree, its
// weight, its kind asked of the disk, the root; and nothing of the kind for no node.

#include "clicked_entry.h"

#include "files.h"
#include "labels.h"
#include "scoped.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// root
// ├── a
// │   ├── a1
// │   └── deep
// │       └── leaf
// └── b
struct Built {
    Tree tree;
    Tree::SNode *root, *a, *a1, *deep, *leaf, *b;
    // The node pointers lead into tree, so they can be used only while this Built lives.
    explicit Built(const std::string& rootName) {
        root = tree.addRoot(rootName.c_str());
        a = root->addChild("a");
        a1 = a->addChild("a1");
        deep = a->addChild("deep");
        leaf = deep->addChild("leaf");
        b = root->addChild("b");
    }
};

struct PathCase {
    const char* label;
    std::string rootName;
    // A pointer to member, because the parameters are made before any Built exists; the test
    // applies it to its own tree with built.*node.
    Tree::SNode* Built::*node;
    std::string path;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.label;
}

class Path : public ::testing::TestWithParam<PathCase> {};

TEST_P(Path, IsTheScansPathOfTheNode) {
    Built built(GetParam().rootName);
    // A starting value that no case expects, so a call that returns true without writing the path
    // fails the comparison below.
    std::string path = "unchanged";
    ASSERT_TRUE(NodePath(built.tree, built.*GetParam().node, path));
    EXPECT_EQ(path, GetParam().path);
}

// The root name is kept as given, blanks included, and a slash is added only where it lacks one:
// "/data/" with b gives "/data/b", not "/data//b". An empty root name reads as ".", so a1 becomes
// "./a/a1".
INSTANTIATE_TEST_SUITE_P(
    Nodes, Path,
    ::testing::Values(PathCase{"Root", "/data", &Built::root, "/data"},
                      PathCase{"FirstChild", "/data", &Built::a, "/data/a"},
                      PathCase{"LastChild", "/data", &Built::b, "/data/b"},
                      PathCase{"AfterASubtree", "/data", &Built::a1, "/data/a/a1"},
                      PathCase{"Deepest", "/data", &Built::leaf, "/data/a/deep/leaf"},
                      PathCase{"RootWithBlanks", " d ", &Built::leaf, " d /a/deep/leaf"},
                      PathCase{"SlashRoot", "/", &Built::a1, "/a/a1"},
                      PathCase{"RootEndingInSlash", "/data/", &Built::b, "/data/b"},
                      PathCase{"EmptyRoot", "", &Built::a1, "./a/a1"},
                      PathCase{"EmptyRootItself", "", &Built::root, "."}),
    ByLabel());

TEST(Path, NodeOfAnotherTreeIsNotFound) {
    // Both trees have the same names and shape, so a search that compared names instead of node
    // addresses would wrongly find other.leaf.
    Built built("/data"), other("/data");
    std::string path = "unchanged";
    EXPECT_FALSE(NodePath(built.tree, other.leaf, path));
    EXPECT_FALSE(NodePath(built.tree, nullptr, path));
    // A failed search leaves the caller's string as it was, for a foreign node and for null alike.
    EXPECT_EQ(path, "unchanged");
}

std::map<std::string, std::optional<std::string>>
AsMap(const std::vector<EnvironmentChange>& changes) {
    std::map<std::string, std::optional<std::string>> out;
    for (const auto& c : changes) {
        // A map would hide a repeated name, so it is checked before the assignment; the size
        // checks in the tests then count distinct variables.
        EXPECT_EQ(out.count(c.name), 0u) << c.name << " twice";
        out[c.name] = c.value;
    }
    return out;
}

struct KindCase {
    // Serves as the test's name, the entry's name on disk and the child's name in the tree, so it
    // must match one of the names in the test's loop.
    const char* label;
    const char* kind;
};

class Kind : public ::testing::TestWithParam<KindCase> {};

// The kind is asked of the disk at click time, so each entry is a real one.
TEST_P(Kind, ComesWithPathWeightAndRoot) {
    TempTree dir;
    const std::string root = dir.path();
    dir.file("file", 5);
    dir.dir("directory");
    dir.link("directory", "link");
    // A FIFO is neither file, directory nor link, so it stands for the "other" kind. Nothing on
    // disk is made for "gone".
    mkfifo(dir.at("other").c_str(), 0644);

    Tree t;
    Tree::SNode* r = t.addRoot(root.c_str());
    r->weight = 12345678901234.0; // past 2^32, printed whole
    Tree::SNode* node = nullptr;
    for (const char* name : {"file", "directory", "link", "other", "gone"}) {
        Tree::SNode* child = r->addChild(name);
        child->weight = 5;
        if (std::string(name) == GetParam().label) {
            node = child;
        }
    }
    // With a null node each variable would come back without a value, so a label missing from the
    // loop stops the test here.
    ASSERT_NE(node, nullptr);
    const auto env = AsMap(ClickEnvironment(&t, node));
    using V = std::optional<std::string>;
    EXPECT_EQ(env.at("DISKTREE_PATH"), V(root + "/" + GetParam().label));
    EXPECT_EQ(env.at("DISKTREE_BYTES"), V("5"));
    EXPECT_EQ(env.at("DISKTREE_KIND"), V(GetParam().kind));
    EXPECT_EQ(env.at("DISKTREE_ROOT"), V(root));
    EXPECT_EQ(env.at("DISKTREE_ROOT_BYTES"), V("12345678901234"));
    EXPECT_EQ(env.at("DISKTREE_SOURCE"), std::nullopt); // a scan: none, not the viewer's own
    // DISKTREE_SOURCE counts among the six: it is listed without a value, not left out.
    EXPECT_EQ(env.size(), 6u);
}

// Fault: an imported tree's kind asked of this machine's disk, where the path may name
// nothing or something else; the export's file not passed on.
TEST(Imported, KindAndSourceComeFromTheExport) {
    Built built("/nowhere/on/this/machine");
    const TreeOrigin origin{"scans/server.json.gz", [&](const Tree::SNode* node) {
                                return node == built.leaf ? EntryKind::Other : EntryKind::File;
                            }};
    using V = std::optional<std::string>;
    const auto leaf = AsMap(ClickEnvironment(&built.tree, built.leaf, &origin));
    EXPECT_EQ(leaf.at("DISKTREE_PATH"), V("/nowhere/on/this/machine/a/deep/leaf"));
    EXPECT_EQ(leaf.at("DISKTREE_KIND"), V("other"));
    EXPECT_EQ(leaf.at("DISKTREE_SOURCE"), V("scans/server.json.gz"));
    const auto b = AsMap(ClickEnvironment(&built.tree, built.b, &origin));
    // This is the telling check: a path absent from the disk gives "other", as "gone" shows, so
    // the leaf's result alone could not prove that origin was asked.
    EXPECT_EQ(b.at("DISKTREE_KIND"), V("file"));
    const auto none = AsMap(ClickEnvironment(&built.tree, nullptr, &origin));
    // Without a node the source is dropped too, although origin has one.
    EXPECT_EQ(none.at("DISKTREE_SOURCE"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Entries, Kind,
                         ::testing::Values(KindCase{"file", "file"},
                                           KindCase{"directory", "directory"},
                                           KindCase{"link", "link"}, KindCase{"other", "other"},
                                           KindCase{"gone", "other"}),
                         ByLabel());

TEST(Kind, PastPathMaxIsStillKnown) {
    TempTree dir;
    // Thirty names of 200 bytes with their slashes make 6030 bytes, more than Linux accepts in one
    // path, so a single lookup by full path would fail and the kind would come out as "other".
    const std::string deepest = dir.chain(30, std::string(200, 'd'), 1);
    ASSERT_GT(deepest.size(), 4096u);
    Tree t;
    Tree::SNode* r = t.addRoot(deepest.c_str());
    r->weight = 1;
    Tree::SNode* leaf = r->addChild("leaf");
    leaf->weight = 1;
    EXPECT_EQ(AsMap(ClickEnvironment(&t, leaf)).at("DISKTREE_KIND"), std::string("file"));
}

TEST(NoNode, RemovesEveryVariable) {
    Built built("/data");
    Built other("/data");
    // No node, no tree, and a node that belongs to a different tree. The first pair is typed in
    // full because the loop's element type is deduced from it.
    for (auto [t, node] : {std::pair<Tree*, const Tree::SNode*>{&built.tree, nullptr},
                           {nullptr, built.a},
                           {&built.tree, other.a}}) {
        const auto env = AsMap(ClickEnvironment(t, node));
        // All six names must be present with no value: a name merely left out would let the
        // program inherit a stale one from its caller.
        EXPECT_EQ(env.size(), 6u);
        for (const auto& [name, value] : env) {
            EXPECT_EQ(value, std::nullopt) << name;
        }
    }
}

} // namespace
