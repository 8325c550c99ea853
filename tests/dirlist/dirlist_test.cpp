/*
 * Checks path splitting, directory listing and the directory tests against real files in temporary
 * trees. A listing is opened with InitDirList, read with GetNextDirFile until it returns false,
 * then handed to ReleaseDirList. Tests that care only about which names come out go through
 * listAll, while those that look at the pattern, the pending first entry or the reading order
 * drive the list themselves. Tables of cases feed the parameterized tests.
 */
#include "FileHandling.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "scoped.h"
#include "temp_tree.h"

using namespace Tamarack;

namespace {

// Returns the names sorted, since a directory gives its entries in no fixed order. A listing that
// can't be opened yields an empty vector, just like one where nothing passes the filter, so tests
// that must tell them apart call InitDirList directly.
std::vector<std::string> listAll(const std::string& path, ETypeResult type) {
    std::vector<std::string> names;
    DirListStruct* list = InitDirList(path.c_str(), type);
    if (!list) {
        return names;
    }
    std::string name;
    while (GetNextDirFile(list, name)) {
        names.push_back(name);
    }
    ReleaseDirList(list);
    std::sort(names.begin(), names.end());
    return names;
}

struct ParseCase {
    const char* path;
    const char* directory;
    const char* baseName;
    const char* extension;
};

// GoogleTest finds this overload by the argument's type and prints the path in failure messages
// instead of the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.path;
}

class ParseFileNameTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseFileNameTable, Splits) {
    const ParseCase& c = GetParam();
    std::string path = c.path;
    std::string directory, baseName, extension;
    ParseFileName(path.data(), directory, baseName, extension);
    EXPECT_EQ(directory, c.directory);
    EXPECT_EQ(baseName, c.baseName);
    EXPECT_EQ(extension, c.extension);
    // ParseFileName gets a writable buffer, so this catches a separator overwritten during the
    // split and not put back.
    EXPECT_EQ(path, c.path);
}

// The last dot after the last slash or backslash starts the extension: "a.b.c" gives "a.b" and
// "c", while the dot in "d.x/name" belongs to the directory. A colon doesn't separate, so
// "D:file.txt" has no directory. A leading dot depends on the directory: ".profile" alone is all
// base name, but in "dir/.profile" the base name is empty and "profile" is the extension.
INSTANTIATE_TEST_SUITE_P(
    Paths, ParseFileNameTable,
    testing::Values(ParseCase{"D:/dir/file.txt", "D:/dir/", "file", "txt"},
                    ParseCase{"file.txt", "", "file", "txt"}, ParseCase{"a.b.c", "", "a.b", "c"},
                    ParseCase{"dir/archive.tar.gz", "dir/", "archive.tar", "gz"},
                    ParseCase{".profile", "", ".profile", ""},
                    ParseCase{"dir/.profile", "dir/", "", "profile"},
                    ParseCase{"dir/", "dir/", "", ""}, ParseCase{"/", "/", "", ""},
                    ParseCase{"/file", "/", "file", ""},
                    ParseCase{"D:\\dir\\name", "D:\\dir\\", "name", ""},
                    ParseCase{"D:file.txt", "", "D:file", "txt"}, ParseCase{"a.", "", "a", ""},
                    ParseCase{"", "", "", ""}, ParseCase{"x", "", "x", ""},
                    ParseCase{"d.x/name", "d.x/", "name", ""}));

class Listing : public testing::Test {
  protected:
    TempTree t;
};

TEST_F(Listing, FileOrMissingDirectoryGivesNull) {
    std::string file = t.file("f", 3);
    EXPECT_EQ(InitDirList(file.c_str(), eAll), nullptr);
    EXPECT_EQ(InitDirList(t.at("missing").c_str(), eAll), nullptr);
}

TEST_F(Listing, AllHandsOutDotEntriesAndEveryName) {
    t.file("a", 1);
    t.dir("d");
    t.link("a", "l");
    std::vector<std::string> expected{".", "..", "a", "d", "l"};
    EXPECT_EQ(listAll(t.path(), eAll), expected);
}

struct FilterCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    ETypeResult type;
    std::vector<std::string> expected;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.label;
}

class ListingFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(ListingFilter, PassesOnlyItsKind) {
    TempTree t;
    t.file("f1", 1);
    t.file("f2", 2);
    t.dir("d1");
    t.link("d1", "link_to_dir");
    EXPECT_EQ(listAll(t.path(), GetParam().type), GetParam().expected);
}

// A link to a directory counts as a file, and the dot entries count as directories. The value 7
// must filter exactly as eDirOnly does.
INSTANTIATE_TEST_SUITE_P(
    Types, ListingFilter,
    testing::Values(FilterCase{"files", eFileOnly, {"f1", "f2", "link_to_dir"}},
                    FilterCase{"dirs", eDirOnly, {".", "..", "d1"}},
                    FilterCase{
                        "other_value_as_dirs", static_cast<ETypeResult>(7), {".", "..", "d1"}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.label; });

// Even "." and ".." are filtered out here, yet the list itself is not null: "nothing matches"
// shows only at the first read, which must leave the caller's string alone.
TEST_F(Listing, FileOnlyOfDirectoriesOnlyEndsAtOnce) {
    t.dir("a");
    t.dir("b");
    DirListStruct* list = InitDirList(t.path().c_str(), eFileOnly);
    ASSERT_NE(list, nullptr);
    std::string name = "untouched";
    EXPECT_FALSE(GetNextDirFile(list, name));
    EXPECT_EQ(name, "untouched");
    ReleaseDirList(list);
}

TEST_F(Listing, FirstCallReturnsTheOpeningEntryAndLastNameStays) {
    DirListStruct* list = InitDirList(t.path().c_str(), eAll);
    ASSERT_NE(list, nullptr);
    // Opening already fetches one entry into findData, and firstPending marks it as not yet handed
    // out. Without that the first name would be skipped.
    EXPECT_TRUE(list->firstPending);
    std::string opening = list->findData.cFileName;
    std::string name;
    ASSERT_TRUE(GetNextDirFile(list, name));
    EXPECT_EQ(name, opening);
    std::string last;
    // Even an empty directory has "." and "..", so the loop runs at least once. The call that
    // returns false must not clear the name.
    while (GetNextDirFile(list, name)) {
        last = name;
    }
    EXPECT_EQ(name, last);
    ReleaseDirList(list);
}

struct PatternCase {
    const char* path;
    const char* pattern;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << c.path;
}

class ListingPattern : public testing::TestWithParam<PatternCase> {};

// Only '/' separates here: a name may end with a backslash and still gets its "/".
TEST_P(ListingPattern, AppendsASeparatorWhereNeeded) {
    TempTree t;
    std::string dir = t.dir(GetParam().path);
    t.file(std::string(GetParam().path) + "/inside", 1);
    DirListStruct* list = InitDirList(dir.c_str(), eAll);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pattern, t.path() + "/" + GetParam().pattern);
    ReleaseDirList(list);
    EXPECT_EQ(listAll(dir, eAll), (std::vector<std::string>{".", "..", "inside"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ListingPattern,
                         testing::Values(PatternCase{"data", "data/*.*"},
                                         PatternCase{"back\\slash\\", "back\\slash\\/*.*"},
                                         PatternCase{"with blank ", "with blank /*.*"}));

TEST_F(Listing, TrailingSeparatorAndEmptyPath) {
    t.file("x", 1);
    DirListStruct* list = InitDirList((t.path() + "/").c_str(), eAll);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pattern, t.path() + "/*.*");
    ReleaseDirList(list);

    // The bare "*.*" is relative, so the working directory must be the tree for "x" to be found.
    ScopedCwd here(t.path());
    list = InitDirList("", eAll);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pattern, "*.*");
    ReleaseDirList(list);
    EXPECT_EQ(listAll("", eAll), (std::vector<std::string>{".", "..", "x"}));
}

// Listings are independent: several may be open and read in turns.
TEST_F(Listing, InterleavedListings) {
    t.dir("a");
    t.dir("b");
    t.file("a/1", 1);
    t.file("b/2", 1);
    DirListStruct* la = InitDirList(t.at("a").c_str(), eFileOnly);
    DirListStruct* lb = InitDirList(t.at("b").c_str(), eFileOnly);
    ASSERT_TRUE(la && lb);
    std::string na, nb;
    // Read in the opposite order to opening, so state shared between the two lists would show up
    // as swapped names.
    EXPECT_TRUE(GetNextDirFile(lb, nb));
    EXPECT_TRUE(GetNextDirFile(la, na));
    EXPECT_EQ(na, "1");
    EXPECT_EQ(nb, "2");
    ReleaseDirList(la);
    ReleaseDirList(lb);
}

// Both functions answer true for a missing path, so true does not prove that anything exists
// there. A link to a directory gives false, in line with the eFileOnly listing that includes such
// links.
TEST_F(Listing, IsDirTable) {
    std::string file = t.file("f", 1);
    std::string dir = t.dir("d");
    std::string toDir = t.link("d", "l");
    EXPECT_FALSE(isDir(file.c_str()));
    EXPECT_TRUE(isDir(dir.c_str()));
    EXPECT_TRUE(isDir(t.at("missing").c_str()));
    EXPECT_FALSE(isDir(toDir.c_str())); // a link reports its own attributes

    EXPECT_FALSE(isScanDir(file.c_str()));
    EXPECT_TRUE(isScanDir(dir.c_str()));
    EXPECT_TRUE(isScanDir(t.at("missing").c_str()));
    EXPECT_FALSE(isScanDir(toDir.c_str()));
}

} // namespace
