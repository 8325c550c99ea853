// The scan on Windows loses no entry: every depth (past MAX_PATH), every name (outside any
// code page, the longest UTF-8 name, trailing dots and blanks), at one thread and at
// several; and the listing utility's A calls reach the same entries. (An unpaired
// surrogate, which NTFS allows, Wine cannot store on the host's file system.)
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <windows.h>

#include "wide_win32.h"

#include "FileHandling.h"
#include "entry_kind.h"
#include "Tree.h"
#include "startup.h"

namespace {

void MakeDir(const std::wstring& longPath) {
    ASSERT_TRUE(CreateDirectoryW(longPath.c_str(), nullptr)) << GetLastError();
}

void MakeFile(const std::wstring& longPath, LONGLONG size) {
    HANDLE h = CreateFileW(longPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE)
        << GetLastError() << " " << Narrow(longPath.substr(longPath.size() - 20));
    LARGE_INTEGER at;
    at.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
}

constexpr int kDepth = 300;
const std::wstring kLevel = L"niveau \u00e9t\u00e9"; // 11 units: 300 levels pass 3,000

// Names that the A calls of the code page or a MAX_PATH buffer would lose.
const std::wstring kNames[] = {
    L"\u65e5\u672c\u8a9e",       // CJK
    L"\U0001F600 emoji",         // outside the BMP
    std::wstring(85, L'\u6587'), // 255 bytes of UTF-8: the most Wine's host file system holds
    L"trailing dot.",
    L"trailing blank ",
};

// A tree under the temporary folder: the chain, a file of each name, sizes all distinct.
class WindowsTree : public testing::Test {
  protected:
    void SetUp() override {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // The process as well as the time: ctest starts the thread counts side by side.
        root_ = std::wstring(base) + L"disktree-scan-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(GetTickCount());
        MakeDir(L"\\\\?\\" + root_);
        std::wstring at = L"\\\\?\\" + root_;
        for (int i = 0; i < kDepth; ++i) {
            at += L"\\" + kLevel;
            MakeDir(at);
        }
        deepest_ = at;
        MakeFile(at + L"\\leaf", 7);
        LONGLONG size = 100;
        for (const std::wstring& name : kNames) {
            MakeFile(L"\\\\?\\" + root_ + L"\\" + name, size);
            sizes_[Narrow(name)] = static_cast<double>(size);
            size += 100;
        }
    }
    void TearDown() override { RemoveAllWide(L"\\\\?\\" + root_); }

    std::string Root() const { return Narrow(root_); }

    std::wstring root_;
    std::wstring deepest_;
    std::map<std::string, double> sizes_; // the root's files
};

class ScanThreads : public WindowsTree, public testing::WithParamInterface<unsigned> {};

TEST_P(ScanThreads, ReachesEveryLevelAndEveryName) {
    ScanOptions options;
    options.threads = GetParam();
    ScanRoot(Root().c_str(), options);
    Tree::SNode* root = tree->getRoot();
    ASSERT_EQ(root->getNbChild(), 1u + std::size(kNames));

    std::map<std::string, double> files;
    Tree::SNode* chain = nullptr;
    for (unsigned i = 0; i < root->getNbChild(); ++i) {
        Tree::SNode* child = root->getChild(static_cast<int>(i));
        if (child->getName() == Narrow(kLevel)) {
            chain = child;
        } else {
            files[child->getName()] = child->weight;
        }
    }
    EXPECT_EQ(files, sizes_);
    ASSERT_NE(chain, nullptr);
    int depth = 1;
    while (chain->getNbChild() == 1 && chain->getChild(0)->getName() == Narrow(kLevel)) {
        EXPECT_EQ(chain->weight, 7.0) << "level " << depth;
        chain = chain->getChild(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    ASSERT_EQ(chain->getNbChild(), 1u);
    EXPECT_STREQ(chain->getChild(0)->getName(), "leaf");
    EXPECT_EQ(chain->getChild(0)->weight, 7.0);
}

INSTANTIATE_TEST_SUITE_P(Threads, ScanThreads, testing::Values(1u, 4u));

TEST_F(WindowsTree, ListingUtilityReachesPastMaxPath) {
    std::string deepest = Root();
    for (int i = 0; i < kDepth; ++i) {
        deepest += "/" + Narrow(kLevel);
    }
    ASSERT_GT(deepest.size(), 3000u);
    EXPECT_TRUE(Tamarack::isDir(deepest.c_str()));
    EXPECT_TRUE(Tamarack::isScanDir(deepest.c_str()));
    Tamarack::DirListStruct* list = Tamarack::InitDirList(deepest.c_str(), Tamarack::eFileOnly);
    ASSERT_NE(list, nullptr);
    std::string name;
    ASSERT_TRUE(Tamarack::GetNextDirFile(list, name));
    EXPECT_EQ(name, "leaf");
    EXPECT_FALSE(Tamarack::GetNextDirFile(list, name));
    Tamarack::ReleaseDirList(list);
    unsigned long long size = 0;
    EXPECT_EQ(FileSize((deepest + "\\leaf").c_str(), &size), 0);
    EXPECT_EQ(size, 7u);
}

TEST_F(WindowsTree, ListingUtilityNamesRoundTrip) {
    Tamarack::DirListStruct* list = Tamarack::InitDirList(Root().c_str(), Tamarack::eFileOnly);
    ASSERT_NE(list, nullptr);
    std::map<std::string, double> found;
    std::string name;
    while (Tamarack::GetNextDirFile(list, name)) {
        unsigned long long size = 0;
        // Each name as listed leads back to its own entry.
        EXPECT_EQ(FileSize((Root() + "/" + name).c_str(), &size), 0) << name;
        found[name] = static_cast<double>(size);
    }
    Tamarack::ReleaseDirList(list);
    EXPECT_EQ(found, sizes_);
}

// What the display program is told of a clicked entry, at any depth and any name.
TEST_F(WindowsTree, EntryKindsPastMaxPath) {
    std::string deepest = Root();
    for (int i = 0; i < kDepth; ++i) {
        deepest += "/" + Narrow(kLevel);
    }
    EXPECT_EQ(KindOfEntry(deepest.c_str()), EntryKind::Directory);
    EXPECT_EQ(KindOfEntry((deepest + "/leaf").c_str()), EntryKind::File);
    EXPECT_EQ(KindOfEntry((deepest + "/none").c_str()), EntryKind::Other);
    for (const std::wstring& name : kNames) {
        EXPECT_EQ(KindOfEntry((Root() + "\\" + Narrow(name)).c_str()), EntryKind::File)
            << Narrow(name);
    }
}

// Every way of writing a path reaches the same entry: the long form normalises what the
// system's own path handling would, and keeps names verbatim.
TEST_F(WindowsTree, PathFormsReachTheSameEntry) {
    const std::string root = Root();
    const std::string level = Narrow(kLevel);
    wchar_t old[32768];
    const std::wstring before(old, GetCurrentDirectoryW(32768, old));
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    const std::string forms[] = {
        root + "/trailing dot.",
        root + "\\trailing dot.",
        root + "/./" + level + "/../trailing dot.",
        root + "//trailing dot.",
        "trailing dot.",
        ".\\trailing dot.",
        level + "/../trailing dot.",
        "\\\\?\\" + root + "\\trailing dot.",
    };
    for (const std::string& form : forms) {
        unsigned long long size = 0;
        EXPECT_EQ(FileSize(form.c_str(), &size), 0) << form;
        EXPECT_EQ(size, 400u) << form;
    }
    EXPECT_TRUE(Tamarack::isDir((root + "/" + level + "/").c_str()));
    SetCurrentDirectoryW(before.c_str());
}

} // namespace
