// The contract of the scan's directory lister (dirscan.h), on real temporary trees.
#include "dirscan.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scoped.h"
#include "temp_tree.h"

namespace {

// What one pass over a folder gave. Both maps have the same keys, one for each distinct name
// listed.
struct Listed {
    bool ok = false;
    std::map<std::string, EntryAttributes> entries; // name to attributes
    // The result of QueryScanEntry for the name; where it is false, the attributes in `entries`
    // are not to be relied on.
    std::map<std::string, bool> readable;
};

// Reads the names first, then queries them by index. An entry whose query fails is still recorded,
// so a test can tell "listed but not readable" from "not listed". The folder stays open, and the
// caller closes it.
Listed listAll(ScanDir* dir) {
    Listed out;
    EntryNames names;
    out.ok = ReadScanNames(dir, names);
    for (std::size_t i = 0; i < names.count(); ++i) {
        // A string built from the pointer ends at the first zero byte, so this holds only if each
        // name is terminated exactly where its stored length says.
        EXPECT_EQ(std::string(names.name(i)).size(), names.length(i));
        EntryAttributes a;
        out.readable[names.name(i)] = QueryScanEntry(dir, names, i, &a);
        out.entries[names.name(i)] = a;
    }
    return out;
}

// Spares the tests that don't need the root's own attributes a variable for them. A null result
// means the root could not be opened; any other is the caller's to close.
ScanDir* openRoot(const std::string& path, EntryAttributes* self = nullptr) {
    EntryAttributes ignored;
    return OpenScanRoot(path.c_str(), self ? self : &ignored);
}

TEST(DirScan, ListsEveryEntryWithKindSizeAndIdentityButNotDots) {
    TempTree t;
    t.file("file", 5000);
    t.dir("dir");
    t.link("dir", "link");
    ASSERT_EQ(mkfifo(t.at("fifo").c_str(), 0644), 0);
    ASSERT_EQ(link(t.at("file").c_str(), t.at("hard").c_str()), 0);
    ScanDir* root = openRoot(t.path());
    ASSERT_NE(root, nullptr);
    Listed l = listAll(root);
    CloseScanDir(root);
    ASSERT_TRUE(l.ok);
    // file, dir, link, fifo and hard; "." and ".." would make it seven.
    ASSERT_EQ(l.entries.size(), 5u);
    struct stat st;
    ASSERT_EQ(lstat(t.at("file").c_str(), &st), 0);
    const EntryAttributes& f = l.entries["file"];
    EXPECT_EQ(f.kind, EntryKind::File);
    EXPECT_EQ(f.size, 5000u);
    // st_blocks counts units of 512 bytes, whatever the block size of the file system.
    EXPECT_EQ(f.allocated, static_cast<std::uint64_t>(st.st_blocks) * 512);
    EXPECT_EQ(f.volume, static_cast<std::uint64_t>(st.st_dev));
    EXPECT_EQ(f.fileId, static_cast<std::uint64_t>(st.st_ino));
    // Two names, "file" and "hard", lead to the same inode, so either one must report both links
    // and the same id.
    EXPECT_EQ(f.links, 2u);
    EXPECT_EQ(l.entries["hard"].fileId, f.fileId);
    EXPECT_EQ(l.entries["dir"].kind, EntryKind::Directory);
    EXPECT_EQ(l.entries["link"].kind, EntryKind::Link);
    EXPECT_EQ(l.entries["link"].size, 3u); // "dir", the link's own size
    EXPECT_EQ(l.entries["fifo"].kind, EntryKind::Other);
}

TEST(DirScan, NamesAreBytes) {
    TempTree t;
    // 255 bytes is the usual limit for one name on Linux. "*.*" is a plain file name here and must
    // not act as a pattern.
    const std::vector<std::string> names{"new\nline", "\xff\xfe",    std::string(255, 'n'),
                                         " b ",       "back\\slash", "*.*"};
    for (const auto& n : names) {
        t.file(n, 1);
    }
    ScanDir* root = openRoot(t.path());
    ASSERT_NE(root, nullptr);
    Listed l = listAll(root);
    CloseScanDir(root);
    for (const auto& n : names) {
        EXPECT_EQ(l.entries.count(n), 1u) << n;
    }
}

// The child is opened only as the very directory the query saw.
TEST(DirScan, ChildOpensOnlyAsTheDirectorySeen) {
    TempTree t;
    t.dir("a");
    t.dir("b");
    t.file("a/inside", 1);
    t.link("a", "toA");
    EntryAttributes self;
    // The root's identity is kept for the climb back from `a`, which has to be checked against it.
    ScanDir* root = openRoot(t.path(), &self);
    ASSERT_NE(root, nullptr);
    Listed l = listAll(root);
    ScanDir* a = OpenScanChild(root, "a", l.entries["a"]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(listAll(a).entries.count("inside"), 1u);
    // Climbing back is checked too: the root is a's parent, b is not.
    ScanDir* up = OpenScanParent(a, self);
    EXPECT_NE(up, nullptr);
    // b is a real directory with attributes of its own, so only the comparison of identities can
    // refuse it.
    EXPECT_EQ(OpenScanParent(a, l.entries["b"]), nullptr);
    CloseScanDir(a);
    if (up) {
        CloseScanDir(up);
    }
    // A link is refused even with the identity of its target, and a directory with
    // another one's identity is refused.
    EXPECT_EQ(OpenScanChild(root, "toA", l.entries["a"]), nullptr);
    EXPECT_EQ(OpenScanChild(root, "b", l.entries["a"]), nullptr);
    EXPECT_EQ(OpenScanChild(root, "missing", l.entries["a"]), nullptr);
    CloseScanDir(root);
}

// Opening by the listing's word alone: the attributes are those of the directory opened,
// and nothing but a directory opens; a query by name never follows a link.
TEST(DirScan, ChildOpensByNameAndDescribesItself) {
    TempTree t;
    t.dir("d");
    t.file("f", 9);
    t.link("d", "toD");
    ScanDir* root = openRoot(t.path());
    ASSERT_NE(root, nullptr);
    EntryNames names;
    ASSERT_TRUE(ReadScanNames(root, names));
    for (std::size_t i = 0; i < names.count(); ++i) {
        // Only a hint on a wrong name fails: "d" without a hint passes, since the lister may not
        // know the kind.
        if (names.directoryHint(i)) {
            EXPECT_STREQ(names.name(i), "d"); // a hint, but never a wrong one here
        }
    }
    EntryAttributes found;
    ScanDir* d = OpenScanChildDescribed(root, "d", &found);
    ASSERT_NE(d, nullptr);
    CloseScanDir(d);
    struct stat st;
    ASSERT_EQ(lstat(t.at("d").c_str(), &st), 0);
    EXPECT_EQ(found.kind, EntryKind::Directory);
    EXPECT_EQ(found.fileId, static_cast<std::uint64_t>(st.st_ino));
    // Compared with lstat to show that the open itself filled in the attributes; no query was made
    // for "d" before.
    EXPECT_EQ(found.size, static_cast<std::uint64_t>(st.st_size));
    EXPECT_EQ(OpenScanChildDescribed(root, "toD", &found), nullptr);
    EXPECT_EQ(OpenScanChildDescribed(root, "f", &found), nullptr);
    EXPECT_EQ(OpenScanChildDescribed(root, "missing", &found), nullptr);
    EntryAttributes a;
    // The link that could not be opened as a child can still be queried, and answers as a link and
    // not as the directory behind it.
    ASSERT_TRUE(QueryScanChild(root, "toD", &a));
    EXPECT_EQ(a.kind, EntryKind::Link);
    ASSERT_TRUE(QueryScanChild(root, "f", &a));
    EXPECT_EQ(a.size, 9u);
    EXPECT_FALSE(QueryScanChild(root, "missing", &a));
    CloseScanDir(root);
}

// A plain open of a FIFO for reading waits until a writer comes, so a lister that did that would
// hang here instead of failing.
TEST(DirScan, RootFollowsALinkButNeverBlocksOnAFifo) {
    TempTree t;
    t.dir("d");
    t.file("d/x", 1);
    t.link("d", "toD");
    ASSERT_EQ(mkfifo(t.at("fifo").c_str(), 0644), 0);
    ScanDir* viaLink = openRoot(t.at("toD"));
    ASSERT_NE(viaLink, nullptr);
    EXPECT_EQ(listAll(viaLink).entries.count("x"), 1u);
    CloseScanDir(viaLink);
    EXPECT_EQ(openRoot(t.at("fifo")), nullptr);
    EXPECT_EQ(openRoot(t.at("d/x")), nullptr);
    EXPECT_EQ(openRoot(t.at("missing")), nullptr);
}

TEST(DirScan, EmptyPathIsTheWorkingDirectory) {
    TempTree t;
    t.file("here", 4);
    // Stays in scope to the end of the test, because both the open and the query below resolve the
    // empty path against it.
    ScopedCwd there(t.path());
    ScanDir* root = openRoot("");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(listAll(root).entries["here"].size, 4u);
    CloseScanDir(root);
    EntryAttributes a;
    EXPECT_TRUE(QueryScanPath("", &a));
    EXPECT_EQ(a.kind, EntryKind::Directory);
}

// 40 names of 200 bytes, each with its slash, make 40 × 201 = 8,040 bytes, about twice the 4,096
// of PATH_MAX on Linux, so one plain system call cannot take the path whole.
TEST(DirScan, PathsOfAnyLength) {
    TempTree t;
    std::string deep = t.chain(40, std::string(200, 'd'), 777);
    ASSERT_GT(deep.size(), 8000u);
    ScanDir* root = openRoot(deep);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(listAll(root).entries["leaf"].size, 777u);
    CloseScanDir(root);
    EntryAttributes a;
    ASSERT_TRUE(QueryScanPath((deep + "/leaf").c_str(), &a));
    EXPECT_EQ(a.size, 777u);
    EXPECT_FALSE(QueryScanPath((deep + "/missing").c_str(), &a));
    ScopedCwd there(t.path());
    // Cuts off the temporary root and the slash after it. What is left is relative and still far
    // longer than PATH_MAX.
    root = openRoot(deep.substr(t.path().size() + 1));
    ASSERT_NE(root, nullptr);
    CloseScanDir(root);
}

TEST(DirScan, PathQueryNeverFollowsAFinalLink) {
    TempTree t;
    t.file("target", 100);
    t.link("target", "l");
    EntryAttributes a;
    ASSERT_TRUE(QueryScanPath(t.at("l").c_str(), &a));
    EXPECT_EQ(a.kind, EntryKind::Link);
    // The length of the link's text, "target"; following the link would give 100.
    EXPECT_EQ(a.size, 6u);
}

TEST(DirScan, EntriesOfAnUnsearchableDirectoryAreListedButNotReadable) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root; the scan suite checks this as nobody";
    }
    TempTree t;
    t.dir("d");
    t.file("d/f", 1);
    // Done after the file is made, as nothing can be created in the folder from then on. 0600
    // leaves the right to read the names but not to look them up, so the listing works and each
    // query fails.
    ASSERT_EQ(chmod(t.at("d").c_str(), 0600), 0);
    ScanDir* d = openRoot(t.at("d"));
    ASSERT_NE(d, nullptr);
    Listed l = listAll(d);
    CloseScanDir(d);
    EXPECT_EQ(l.entries.size(), 1u);
    EXPECT_FALSE(l.readable["f"]);
}

TEST(DirScan, LimitsAreThoseOfTheProcess) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // An unlimited or very high limit, from 1,048,576 up, is left out: the value of ScanOpenLimit
    // is compared only below that.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < (1u << 20)) {
        EXPECT_EQ(ScanOpenLimit(), limit.rlim_cur);
    }
    const unsigned before = ScanOpenNow();
    EXPECT_GE(before, 3u); // the standard streams at least
    int extra = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // One more open file must raise the count by exactly one, so whatever descriptor the counting
    // itself may use has to weigh the same in both calls.
    EXPECT_EQ(ScanOpenNow(), before + 1);
    close(extra);
    EXPECT_GE(ScanCpuCount(), 1u);
    for (int i = 0; i < 1000; ++i) {
        ScanCpuRelax();
    }
}

} // namespace
