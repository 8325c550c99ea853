// The contract of the kernel part of the platform layer: what the directory listing and
// the start-up rely on, on every platform.
#include "winapi.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "scoped.h"
#include "temp_tree.h"

namespace {

// Runs a search to its end and maps each name to its attributes. A search that cannot start gives
// an empty map, so callers that expect entries check the size or the names.
std::map<std::string, DWORD> search(const std::string& pattern) {
    std::map<std::string, DWORD> found;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        return found;
    }
    // The first entry is already in `data` when FindFirstFileA returns, so it is stored before the
    // next one is asked for.
    do {
        found[data.cFileName] = data.dwFileAttributes;
    } while (FindNextFileA(h, &data));
    // Read before FindClose, which might set an error of its own. Any other code would mean that
    // the listing broke off early.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return found;
}

// Counts every line of the folder, "." and ".." and the descriptor of this very listing included:
// with three files open the result is 6. Only the difference between two calls means something.
int openDescriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d && readdir(d)) {
        ++n;
    }
    if (d) {
        closedir(d);
    }
    return n;
}

// Joins the two 32-bit halves. `ok` tells a failed query from an empty file, as the number alone
// may be 0 for both.
unsigned long long sizeOf(const std::string& path, bool* ok) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    *ok = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != 0;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. For
    // 5,000,000,000 bytes the halves 1 and 705,032,704 give 4,294,967,296 + 705,032,704.
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(FindFiles, ListsEveryEntryWithItsKind) {
    TempTree t;
    t.file("file", 5);
    t.dir("dir");
    t.link("dir", "link");
    auto found = search(t.path() + "/*.*");
    // The three made here plus "." and "..", which this search reports as Windows does.
    ASSERT_EQ(found.size(), 5u);
    EXPECT_TRUE(found["."] & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(found[".."] & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(found["dir"] & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(found["file"] & FILE_ATTRIBUTE_DIRECTORY);
    // Compared whole and not by one bit: a link to a directory must not carry the directory flag
    // as well, or a descent would follow it.
    EXPECT_EQ(found["link"], FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(search(t.path() + "/*"), found);
}

// The find records carry each entry's size, as on Windows.
TEST(FindFiles, RecordsCarrySize) {
    TempTree t;
    t.file("big", 5000000000LL);
    t.file("small", 7);
    WIN32_FIND_DATAA data;
    std::map<std::string, WIN32_FIND_DATAA> found;
    HANDLE h = FindFirstFileA((t.path() + "/*.*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        // Copies the record, as the next call fills the same `data` again.
        found[data.cFileName] = data;
    } while (FindNextFileA(h, &data));
    FindClose(h);
    ASSERT_EQ(found.count("big"), 1u);
    EXPECT_EQ(found["big"].nFileSizeHigh, 1u); // 5,000,000,000 = 2^32 + 705,032,704
    EXPECT_EQ(found["big"].nFileSizeLow, 705032704u);
    EXPECT_EQ(found["small"].nFileSizeHigh, 0u);
    EXPECT_EQ(found["small"].nFileSizeLow, 7u);
}

TEST(FindFiles, PlainNameFindsThatEntryOnly) {
    TempTree t;
    t.file("one", 1);
    t.file("two", 1);
    auto found = search(t.at("two"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.count("two"), 1u);
}

// A pattern that must not open a search, relative to a tree that holds just one file named "file".
struct FailCase {
    const char* label;
    const char* relative;
};

// GoogleTest finds this by argument lookup and prints the label where it would otherwise dump the
// bytes of the struct.
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.label;
}

class FindFilesFails : public testing::TestWithParam<FailCase> {};

TEST_P(FindFilesFails, ReturnsInvalidHandle) {
    TempTree t;
    t.file("file", 1);
    WIN32_FIND_DATAA data;
    // Cleared so that the code checked below can only come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FindFirstFileA(t.at(GetParam().relative).c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

// The labels become parts of test names, so they keep to letters, digits and underscores. In
// "file/" the entry exists, but the slash asks for something inside it.
INSTANTIATE_TEST_SUITE_P(Patterns, FindFilesFails,
                         testing::Values(FailCase{"missing_dir", "missing/*.*"},
                                         FailCase{"file_as_dir", "file/*.*"},
                                         FailCase{"missing_name", "nothing"},
                                         FailCase{"empty_wildcard", "file/"}),
                         [](const auto& info) { return info.param.label; });

// A scan holds one search per level of the descent; none may hold a descriptor.
TEST(FindFiles, HoldsNoDescriptorWhileOpen) {
    TempTree t;
    for (int i = 0; i < 50; ++i) {
        t.file("f" + std::to_string(i), 1);
    }
    // Taken after the files are made and before the first search. If each search held a
    // descriptor, the second count would be 20 higher.
    int before = openDescriptors();
    std::vector<HANDLE> searches;
    WIN32_FIND_DATAA data;
    for (int i = 0; i < 20; ++i) {
        HANDLE h = FindFirstFileA((t.path() + "/*.*").c_str(), &data);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        searches.push_back(h);
    }
    EXPECT_EQ(openDescriptors(), before);
    for (HANDLE h : searches) {
        FindClose(h);
    }
}

// '*' and '?' in the last name are ordinary bytes of a file name; the search has to return them
// unchanged, like the bytes that are not UTF-8.
TEST(FindFiles, NamesAreBytes) {
    TempTree t;
    std::vector<std::string> names{"new\nline", "bad\xff\xfeutf8",          std::string(255, 'n'),
                                   " blank ",   "\xe6\x97\xa5\xe6\x9c\xac", "back\\slash",
                                   "q\"u'o*t?e"};
    for (const auto& n : names) {
        t.file(n, 1);
    }
    auto found = search(t.path() + "/*.*");
    for (const auto& n : names) {
        EXPECT_EQ(found.count(n), 1u) << n;
    }
}

// A FIFO is never opened, so nothing here may block.
TEST(FindFiles, SpecialFilesAreNotOpened) {
    TempTree t;
    ASSERT_EQ(mkfifo(t.at("fifo").c_str(), 0644), 0);
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA(t.at("fifo/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    DWORD a = GetFileAttributesA(t.at("fifo").c_str());
    EXPECT_NE(a, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(a & FILE_ATTRIBUTE_DIRECTORY);
}

struct SizeCase {
    const char* label;
    long long size;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.label;
}

class FileAttributesSize : public testing::TestWithParam<SizeCase> {};

TEST_P(FileAttributesSize, SplitsTheExactSizeInTwoHalves) {
    TempTree t;
    std::string p = t.file("f", GetParam().size);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(p.c_str(), GetFileExInfoStandard, &data));
    // The low half is the size cut to 32 bits: 4,294,967,295 splits into 0 and 4,294,967,295, and
    // one byte more into 1 and 0.
    auto size = static_cast<unsigned long long>(GetParam().size);
    EXPECT_EQ(data.nFileSizeHigh, static_cast<DWORD>(size >> 32));
    EXPECT_EQ(data.nFileSizeLow, static_cast<DWORD>(size));
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileAttributesSize,
                         testing::Values(SizeCase{"empty", 0}, SizeCase{"one", 1},
                                         SizeCase{"below_4GiB", 4294967295LL},
                                         SizeCase{"at_4GiB", 4294967296LL},
                                         SizeCase{"five_GB", 5000000000LL}),
                         [](const auto& info) { return info.param.label; });

// Following the links would give three different answers: a file, a failure for the dangling one,
// and a directory for the one to ".".
TEST(FileAttributes, LinksReportThemselves) {
    TempTree t;
    t.file("target", 1000);
    std::string toFile = t.link("target", "to_file");
    std::string dangling = t.link("nowhere", "dangling");
    std::string toSelf = t.link(".", "to_self");
    for (const std::string& link : {toFile, dangling, toSelf}) {
        EXPECT_EQ(GetFileAttributesA(link.c_str()), FILE_ATTRIBUTE_REPARSE_POINT) << link;
    }
    bool ok = false;
    EXPECT_EQ(sizeOf(toFile, &ok), 6u); // the length of "target", not the target's size
    EXPECT_TRUE(ok);
}

TEST(FileAttributes, MissingEntryFails) {
    TempTree t;
    EXPECT_EQ(GetFileAttributesA(t.at("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    WIN32_FILE_ATTRIBUTE_DATA data;
    EXPECT_FALSE(GetFileAttributesExA(t.at("missing").c_str(), GetFileExInfoStandard, &data));
    // The empty path is an error here, while QueryScanPath of the scan's lister takes it as the
    // working directory.
    EXPECT_FALSE(GetFileAttributesExA("", GetFileExInfoStandard, &data));
}

// Every query reads the entry afresh: a change between two queries, however close, is
// seen by the second.
TEST(FileAttributes, RepeatedQuerySeesChanges) {
    TempTree t;
    std::string p = t.file("f", 10);
    bool ok = false;
    EXPECT_EQ(sizeOf(p, &ok), 10u);
    ASSERT_EQ(truncate(p.c_str(), 20), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(sizeOf(p, &ok), 20u);

    // No pause this time, only a query of the folder in between, so an answer kept for a short
    // while would show up as 20.
    ASSERT_EQ(truncate(p.c_str(), 30), 0);
    EXPECT_EQ(GetFileAttributesA(t.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(sizeOf(p, &ok), 30u);

    ASSERT_EQ(unlink(p.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(GetFileAttributesA(p.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Paths far past PATH_MAX: attributes and searches work through the whole length, both
// going down a chain and jumping between unrelated deep directories.
TEST(LongPaths, QueriesAndSearchesWorkAtAnyLength) {
    TempTree t;
    const std::string name(200, 'd');
    std::string deep = t.chain(60, name, 4242); // about 12,000 bytes
    ASSERT_GT(deep.size(), 10000u);
    bool ok = false;
    EXPECT_EQ(sizeOf(deep + "/leaf", &ok), 4242u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetFileAttributesA(deep.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // A slash at the end of a directory's path must not change the answer.
    EXPECT_EQ(GetFileAttributesA((deep + "/").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((deep + "/missing").c_str()), INVALID_FILE_ATTRIBUTES);
    auto found = search(deep + "/*.*");
    // ".", ".." and "leaf".
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(found.count("leaf"), 1u);

    // Up the chain, and relative to the working directory.
    std::string up = deep.substr(0, deep.size() - name.size() - 1);
    // `up` is the path without its last name and slash, 201 bytes shorter, so the search there
    // must find that name.
    EXPECT_EQ(search(up + "/*.*").count(name), 1u);
    ScopedCwd here(t.path());
    std::string relative = deep.substr(t.path().size() + 1);
    EXPECT_EQ(sizeOf(relative + "/leaf", &ok), 4242u);
    EXPECT_TRUE(ok);
}

// Both trees have the same names inside, so one relative path leads to a leaf of 1 byte or of 2,
// depending on the working directory. Anything remembered from the first tree would give 1 again
// in the second block.
TEST(LongPaths, RelativePathFollowsTheWorkingDirectory) {
    TempTree a, b;
    const std::string name(250, 'x');
    std::string deepA = a.chain(20, name, 1);
    std::string deepB = b.chain(20, name, 2);
    std::string relative = deepA.substr(a.path().size() + 1) + "/leaf";
    // 20 names of 250 bytes, the 19 slashes between them and "/leaf" make 5,024 bytes, more than
    // one system call takes.
    ASSERT_GT(relative.size(), 4096u);
    bool ok = false;
    {
        ScopedCwd here(a.path());
        EXPECT_EQ(sizeOf(relative, &ok), 1u);
    }
    {
        ScopedCwd here(b.path());
        EXPECT_EQ(sizeOf(relative, &ok), 2u);
    }
}

TEST(Unsearchable, EntriesOfADirectoryWithoutSearchRightCannotBeRead) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root; the scan suite checks this as nobody";
    }
    TempTree t;
    t.dir("d");
    t.file("d/f", 1);
    // Read without search right: the names can still be listed, which with "." and ".." makes
    // three, but looking up "f" is denied.
    ASSERT_EQ(chmod(t.at("d").c_str(), 0600), 0);
    EXPECT_EQ(search(t.at("d") + "/*.*").size(), 3u);
    EXPECT_EQ(GetFileAttributesA(t.at("d/f").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Only the lower bound is checked, since a busy system may wake the thread much later. The steady
// clock is not moved by changes to the system time.
TEST(Sleep, WaitsAtLeastTheTimeAsked) {
    auto start = std::chrono::steady_clock::now();
    Sleep(5);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
}

} // namespace
