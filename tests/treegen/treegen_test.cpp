// The generator gives the tree it promises: exactly the entries asked for, no deeper than
// asked, the big folders, unique names, the same tree for the same seed, weights summed as
// the scan sums them, and on disk the very entries and sizes it generated.
#include "treegen.h"

#include "temp_tree.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every entry as a path below the root, with its size (-1 for a folder).
struct Recorder : treegen::Visitor {
    // Kept in visiting order, each path starting with "/".
    std::vector<std::pair<std::string, long long>> entries;
    // Paths of the open folders, innermost last. The root is the empty string and is there from
    // the start, so back() is valid before any folder is entered.
    std::vector<std::string> path{""};
    // The names seen in each open folder, pushed and popped in step with `path`.
    std::vector<std::set<std::string>> names{{}};
    int depth = 0, deepest = 0;
    bool duplicate = false;
    std::map<std::string, std::uint64_t> children; // entries per folder

    void add(const std::string& name, long long size) {
        // insert reports false for a name already in the set. The flag stays set once raised.
        duplicate = duplicate || !names.back().insert(name).second;
        entries.emplace_back(path.back() + "/" + name, size);
        ++children[path.back()];
        // The entry lies one level below the open folder: a file in a top-level folder is added
        // while `depth` is 1 and counts as 2.
        deepest = std::max(deepest, depth + 1);
    }
    void EnterFolder(const std::string& name) override {
        // Must come before the pushes, so that the folder counts as an entry of its parent and not
        // of itself.
        add(name, -1);
        path.push_back(path.back() + "/" + name);
        names.emplace_back();
        ++depth;
    }
    void File(const std::string& name, std::uint64_t size) override {
        add(name, static_cast<long long>(size));
    }
    void LeaveFolder() override {
        // Dropping the set of names lets another folder use the same ones again.
        path.pop_back();
        names.pop_back();
        --depth;
    }
};

struct ShapeCase {
    std::uint64_t entries;
    int bigFolders; // of 20,000 entries
    bool reachesMaxDepth;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.entries << " entries";
}

class Shape : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shape, ExactCountBoundedDepthUniqueNames) {
    treegen::Options options;
    options.entries = GetParam().entries;
    Recorder r;
    treegen::Generate(options, r);
    EXPECT_EQ(r.entries.size(), GetParam().entries);
    EXPECT_LE(r.deepest, options.maxDepth);
    // Compares two truths, so a small tree that does reach the limit fails just as a large one
    // that does not.
    EXPECT_EQ(r.deepest == options.maxDepth, GetParam().reachesMaxDepth) << r.deepest;
    EXPECT_FALSE(r.duplicate) << "two entries of one folder share a name";
    int big = 0;
    std::uint64_t widest = 0;
    for (const auto& [folder, count] : r.children) {
        // Folders of exactly 20000 entries are counted apart and kept out of `widest`, as is the
        // root, so that neither can satisfy the check on varied sizes below.
        big += count == 20000 ? 1 : 0;
        if (folder != "") {
            widest = std::max(widest, count == 20000 ? 0 : count);
        }
    }
    EXPECT_EQ(big, GetParam().bigFolders);
    if (GetParam().entries >= 100000) {
        // Varied fan-out: folders of hundreds of entries besides the many small ones.
        EXPECT_GT(widest, 100u);
    }
}

// Zero entries checks that nothing is reported, not even the root.
INSTANTIATE_TEST_SUITE_P(Sizes, Shape,
                         testing::Values(ShapeCase{0, 0, false}, ShapeCase{1, 0, false},
                                         ShapeCase{100, 0, false}, ShapeCase{100000, 0, true},
                                         ShapeCase{700000, 2, true}));

TEST(Generate, SameSeedSameTreeOtherSeedAnother) {
    treegen::Options options;
    options.entries = 5000;
    Recorder a, b, c;
    treegen::Generate(options, a);
    treegen::Generate(options, b);
    options.seed = 2;
    treegen::Generate(options, c);
    // The lists hold paths and sizes in visiting order, so the order must repeat as well.
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_NE(a.entries, c.entries);
}

TEST(BuildTree, WeighsFoldersAsTheScanDoes) {
    treegen::Options options;
    options.entries = 20000;
    std::unique_ptr<Tree> tree = treegen::BuildTree(options, "top");
    ASSERT_STREQ(tree->getRoot()->getName(), "top");
    std::uint64_t nodes = 0;
    // An explicit stack visits every node without recursing.
    std::vector<Tree::SNode*> todo{tree->getRoot()};
    while (!todo.empty()) {
        Tree::SNode* node = todo.back();
        todo.pop_back();
        ++nodes;
        // A file or an empty folder has no children to add up, so its weight is not checked here.
        if (node->getNbChild() == 0) {
            continue;
        }
        double sum = 0;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            sum += node->getChild(static_cast<int>(i))->weight;
            todo.push_back(node->getChild(static_cast<int>(i)));
        }
        // Exact equality works for whole sizes, since a double adds whole numbers without rounding
        // while the sums stay below 2^53.
        ASSERT_EQ(node->weight, sum) << node->getName();
    }
    // The root is a node but not one of the entries asked for, hence the one more.
    EXPECT_EQ(nodes, options.entries + 1);
}

TEST(WriteTree, PutsTheGeneratedEntriesOnDisk) {
    treegen::Options options;
    options.entries = 3000;
    Recorder r;
    // This run and WriteTree generate separately from the same options, so the comparison relies
    // on equal options giving equal trees.
    treegen::Generate(options, r);

    TempTree t;
    const fs::path dir = t.path();
    std::string error;
    ASSERT_TRUE(treegen::WriteTree(options, dir.string(), &error)) << error;
    std::vector<std::pair<std::string, long long>> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        // Builds the form Recorder uses: a leading "/", forward slashes on any platform, and -1 as
        // the size of a folder.
        const std::string path = "/" + fs::relative(e.path(), dir).generic_string();
        found.emplace_back(path, e.is_directory() ? -1 : static_cast<long long>(e.file_size()));
    }
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(found.begin(), found.end());
    std::sort(r.entries.begin(), r.entries.end());
    EXPECT_EQ(found, r.entries);
}

TEST(WriteTree, SaysWhyWhenItCannotWrite) {
    treegen::Options options;
    options.entries = 10;
    std::string error;
    // Relies on this folder not existing on the machine; the message must also name the path.
    EXPECT_FALSE(treegen::WriteTree(options, "/nonexistent/folder/for/treegen", &error));
    EXPECT_NE(error.find("/nonexistent/folder/for/treegen"), std::string::npos) << error;
}

} // namespace
