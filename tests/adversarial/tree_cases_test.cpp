// Hostile trees scanned by the real scan tool: every record must equal the independent
// walk's, and each case checks what it was built to show, from its own construction.
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "compare.h"
#include "temp_tree.h"

namespace {

struct Fixture {
    std::string root;                          // what the scan is given
    std::function<void(const Records&)> check; // the case's own expectations
    ScanToolOptions options;
    std::string skip; // why it cannot run here, if it cannot

    Fixture() = default;
    Fixture(std::string r, std::function<void(const Records&)> c)
        : root(std::move(r)), check(std::move(c)) {}
};

struct TreeCase {
    const char* label;
    Fixture (*build)(TempTree&);
};

void makeFile(int dirfd, const std::string& name, long long size) {
    int fd = openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        throw std::runtime_error("cannot create " + name);
    }
    close(fd);
}

// Sparse files from 2 GiB to 8 GiB: exact sizes, and sums past 4 GiB stay exact.
Fixture bigFiles(TempTree& t) {
    static const long long sizes[] = {2147483648LL, 4294967295LL, 4294967296LL, 8589934592LL};
    t.dir("big");
    t.dir("big/nested");
    long long total = 0;
    for (long long size : sizes) {
        t.file("big/f" + std::to_string(size), size);
        total += size;
    }
    t.file("big/nested/four", 4294967296LL);
    return {t.path(), [&t, total](const Records& r) {
                for (long long size : sizes) {
                    EXPECT_EQ(weightOf(r, t.at("big/f" + std::to_string(size))),
                              static_cast<uint64_t>(size));
                }
                EXPECT_EQ(weightOf(r, t.at("big/nested")), 4294967296ULL);
                EXPECT_EQ(weightOf(r, t.path()), static_cast<uint64_t>(total) + 4294967296ULL);
            }};
}

// Five thousand levels, scanned with 32 descriptors: none may be held per level.
Fixture deepChain(TempTree& t) {
    const int depth = 5000;
    const std::string deepest = t.chain(depth, "d", 4321);
    Fixture f{t.path(), [&t, deepest, depth](const Records& r) {
                  EXPECT_EQ(r.size(), static_cast<std::size_t>(depth) + 2);
                  EXPECT_EQ(weightOf(r, deepest + "/leaf"), 4321u);
                  std::string path = t.path();
                  for (int level = 0; level <= depth; ++level) {
                      ASSERT_EQ(weightOf(r, path), 4321u) << "level " << level;
                      path += "/d";
                  }
              }};
    f.options.descriptorLimit = 32;
    return f;
}

// 45 levels of 250-byte names below `base` (relative to the fixture, may be empty), a
// file of its own at each level: paths past 11,000 bytes. Checks the records with the
// paths the scan forms from `root`, which names the fixture or `base` in it.
std::function<void(const Records&)> longChain(TempTree& t, const std::string& base,
                                              const std::string& root) {
    const int depth = 45;
    int fd = open(base.empty() ? t.path().c_str() : t.at(base).c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> paths;
    std::vector<uint64_t> sizes;
    std::string path = root;
    for (int level = 1; level <= depth; ++level) {
        std::string name = std::to_string(level) + std::string(250 - 3, 'a' + level % 26);
        name.resize(250, '-');
        mkdirat(fd, name.c_str(), 0755);
        int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = sub;
        path += (path.empty() ? "" : "/") + name;
        paths.push_back(path);
        sizes.push_back(static_cast<uint64_t>(level) * 1000 + 7);
        makeFile(fd, "f", static_cast<long long>(sizes.back()));
    }
    close(fd);
    return [paths, sizes, root](const Records& r) {
        ASSERT_GT(paths.back().size(), 10000u);
        uint64_t below = 0; // what lies below the level being checked
        for (std::size_t i = paths.size(); i-- > 0;) {
            below += sizes[i];
            EXPECT_EQ(weightOf(r, paths[i] + "/f"), sizes[i]);
            EXPECT_EQ(weightOf(r, paths[i]), below) << "level " << i + 1;
        }
        EXPECT_EQ(weightOf(r, root), below);
    };
}

Fixture longPaths(TempTree& t) {
    Fixture f{t.path(), longChain(t, "", t.path())};
    f.options.descriptorLimit = 32;
    return f;
}

// The same below the working directory: as a relative root, and as the empty root that
// a missing "chemin.txt" gives, whose entries go by their bare names.
Fixture longPathsRelative(TempTree& t) {
    t.dir("rel");
    Fixture f{"rel", longChain(t, "rel", "rel")};
    f.options.workingDirectory = t.path();
    f.options.descriptorLimit = 32;
    return f;
}

Fixture longPathsEmptyRoot(TempTree& t) {
    Fixture f{"", longChain(t, "", "")};
    f.options.workingDirectory = t.path();
    f.options.descriptorLimit = 32;
    return f;
}

// 200,000 entries in one directory, every one present with its size.
Fixture wideDirectory(TempTree& t) {
    const int count = 200000;
    t.dir("wide");
    int fd = open(t.at("wide").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        makeFile(fd, "e" + std::to_string(i), i % 10);
        total += i % 10;
    }
    close(fd);
    return {t.path(), [&t, total, count](const Records& r) {
                EXPECT_EQ(r.size(), static_cast<std::size_t>(count) + 2);
                EXPECT_EQ(weightOf(r, t.at("wide/e199999")), 9u);
                EXPECT_EQ(weightOf(r, t.at("wide")), total);
            }};
}

// Links of every kind are leaves weighing their own size, the length of their target.
Fixture links(TempTree& t) {
    t.dir("l");
    t.dir("l/real");
    t.file("l/real/x", 50);
    t.file("l/target.bin", 100);
    std::vector<std::pair<std::string, std::string>> made = {
        {"self", "."},          {"up", ".."},
        {"root", t.path()},     {"dangling", "no/such/target"},
        {"file", "target.bin"}, {"longTarget", std::string(4000, 'q')}};
    // A chain of 400 directory links, each through the one before.
    std::string previous = "real";
    for (int i = 0; i < 400; ++i) {
        std::string name = "chain" + std::to_string(i);
        made.push_back({name, previous});
        previous = name;
    }
    for (const auto& [name, target] : made) {
        t.link(target, "l/" + name);
    }
    return {t.path(), [&t, made](const Records& r) {
                for (const auto& [name, target] : made) {
                    EXPECT_EQ(weightOf(r, t.at("l/" + name)), target.size()) << name;
                    expectLeaf(r, t.at("l/" + name));
                }
                EXPECT_EQ(weightOf(r, t.at("l/real")), 50u);
            }};
}

// Names the scan must hand over byte for byte: line ends, invalid UTF-8, 255 bytes,
// blanks, other scripts, wildcard and separator look-alikes, "..." and friends.
std::vector<std::string> oddNames() {
    std::string cjk255;
    while (cjk255.size() < 255) {
        cjk255 += "\xe8\xaa\x9e"; // 3 bytes each
    }
    return {"new\nline",
            "\n",
            "ends\n",
            "cr\r\nlf",
            "tab\there",
            " lead",
            "trail ",
            "  ",
            "in side",
            "\xff\xfe",
            "\xc3",
            "\xed\xa0\x80",
            "\xc0\xaf",
            std::string(255, 'n'),
            cjk255,
            "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac",
            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
            "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8",
            "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80",
            "\xf0\x9f\x98\x80",
            "e\xcc\x81",
            "*.*",
            "*",
            "?",
            "back\\slash",
            "trail\\",
            "\\",
            "-0",
            "--help",
            ".hidden",
            "...",
            "a.",
            "%s%n",
            "$(false)"};
}

Fixture names(TempTree& t) {
    t.dir("files");
    t.dir("dirs");
    const std::vector<std::string> list = oddNames();
    for (std::size_t i = 0; i < list.size(); ++i) {
        t.file("files/" + list[i], static_cast<long long>(i) + 1);
        t.dir("dirs/" + list[i]);
        t.file("dirs/" + list[i] + "/in", 100 + static_cast<long long>(i));
    }
    return {t.path(), [&t, list](const Records& r) {
                for (std::size_t i = 0; i < list.size(); ++i) {
                    EXPECT_EQ(weightOf(r, t.at("files/" + list[i])), i + 1);
                    EXPECT_EQ(weightOf(r, t.at("dirs/" + list[i])), 100 + i);
                    EXPECT_EQ(weightOf(r, t.at("dirs/" + list[i] + "/in")), 100 + i);
                }
            }};
}

// Every hard link weighs the size: a disk-usage view of one tree shows each path.
Fixture hardLinks(TempTree& t) {
    t.dir("h");
    t.dir("h/a");
    t.dir("h/b");
    t.file("h/orig", 1000);
    for (const char* other : {"h/a/one", "h/b/two", "h/three"}) {
        if (link(t.at("h/orig").c_str(), t.at(other).c_str()) != 0) {
            throw std::runtime_error("cannot hard-link");
        }
    }
    return {t.path(), [&t](const Records& r) {
                EXPECT_EQ(weightOf(r, t.at("h/a/one")), 1000u);
                EXPECT_EQ(weightOf(r, t.at("h/three")), 1000u);
                EXPECT_EQ(weightOf(r, t.at("h")), 4000u);
            }};
}

// A root given with a separator at its end: the children's paths hold "//".
Fixture trailingSeparator(TempTree& t) {
    t.dir("s");
    t.file("s/f", 3);
    t.dir("s/empty");
    return {t.path() + "/", [&t](const Records& r) {
                EXPECT_EQ(weightOf(r, t.path() + "/s/f"), 3u);
                EXPECT_EQ(weightOf(r, t.path() + "/"), 3 + weightOf(r, t.path() + "/s/empty"));
            }};
}

// Permission bits, as a user they apply to: a directory that cannot be listed is a leaf
// with its own size; one that can be listed but not searched lists entries weighing 0.
Fixture permissions(TempTree& t) {
    Fixture f;
    if (geteuid() == 0) {
        f.skip = whyNoNobody();
        f.options.asNobody = true;
    }
    chmod(t.path().c_str(), 0755);
    t.dir("closed");
    t.file("closed/hidden", 1000);
    t.dir("closed/sub");
    t.dir("noSearch");
    t.file("noSearch/one", 10);
    t.file("noSearch/two", 20);
    t.dir("noSearch/inner");
    t.file("noSearch/inner/deep", 30);
    t.dir("writeSearch");
    t.file("writeSearch/w", 40);
    t.dir("searchOnly");
    t.file("searchOnly/s", 50);
    t.file("lockedFile", 77);
    t.file("sibling", 5);
    chmod(t.at("closed").c_str(), 0);
    chmod(t.at("noSearch").c_str(), 0644);
    chmod(t.at("writeSearch").c_str(), 0333);
    chmod(t.at("searchOnly").c_str(), 0111);
    chmod(t.at("lockedFile").c_str(), 0);
    f.root = t.path();
    f.check = [&t](const Records& r) {
        for (const char* unlistable : {"closed", "writeSearch", "searchOnly"}) {
            struct stat st;
            ASSERT_EQ(lstat(t.at(unlistable).c_str(), &st), 0);
            EXPECT_EQ(weightOf(r, t.at(unlistable)), static_cast<uint64_t>(st.st_size))
                << unlistable;
            expectLeaf(r, t.at(unlistable));
        }
        for (const char* unreadable : {"noSearch/one", "noSearch/two", "noSearch/inner"}) {
            EXPECT_EQ(weightOf(r, t.at(unreadable)), 0u) << unreadable;
        }
        expectLeaf(r, t.at("noSearch/inner"));
        EXPECT_EQ(weightOf(r, t.at("noSearch")), 0u);
        EXPECT_EQ(weightOf(r, t.at("lockedFile")), 77u); // its attributes can be read
        EXPECT_EQ(weightOf(r, t.at("sibling")), 5u);
    };
    return f;
}

void PrintTo(const TreeCase& c, std::ostream* out) {
    *out << c.label;
}

class AdversarialTree : public testing::TestWithParam<TreeCase> {};

TEST_P(AdversarialTree, ScanMatchesTheIndependentWalk) {
    TempTree t;
    Fixture f = GetParam().build(t);
    if (!f.skip.empty()) {
        GTEST_SKIP() << f.skip;
    }
    Records scanned;
    ASSERT_NO_FATAL_FAILURE(scanAndCompare(f.root, f.options, scanned));
    f.check(scanned);
    expectSameAtEveryThreadCount(f.root, f.options);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, AdversarialTree,
    testing::Values(TreeCase{"sparse_files_2_to_8_GiB", bigFiles},
                    TreeCase{"chain_of_5000_directories", deepChain},
                    TreeCase{"paths_past_10000_bytes", longPaths},
                    TreeCase{"relative_root_paths_past_10000_bytes", longPathsRelative},
                    TreeCase{"empty_root_paths_past_10000_bytes", longPathsEmptyRoot},
                    TreeCase{"directory_of_200000_entries", wideDirectory},
                    TreeCase{"links_of_every_kind", links}, TreeCase{"odd_names", names},
                    TreeCase{"hard_links", hardLinks},
                    TreeCase{"root_with_trailing_separator", trailingSeparator},
                    TreeCase{"permission_bits", permissions}),
    [](const auto& info) { return info.param.label; });

} // namespace
