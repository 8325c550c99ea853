// The tree does not depend on the number of threads: a big generated tree and a deep comb
// give the very same records at -j 1 and at -j 2, 3, 8 and 64, and the records of the
// independent walk. The comb runs under a limit of 64 descriptors, which one descriptor
// per level, or per waiting directory, would exceed a hundred times over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "compare.h"
#include "temp_tree.h"
#include "treegen.h"

namespace {

TEST(ThreadCount, GeneratedTreeOfAHundredThousandEntries) {
    TempTree t;
    treegen::Options options;
    options.entries = 100000;
    options.seed = 7;
    std::string error;
    ASSERT_TRUE(treegen::WriteTree(options, t.path(), &error)) << error;
    Records scanned;
    ASSERT_NO_FATAL_FAILURE(scanAndCompare(t.path(), {}, scanned));
    EXPECT_EQ(scanned.size(), options.entries + 1);
    expectSameAtEveryThreadCount(t.path(), {});
}

// Each of 5,000 levels holds the next level, an empty folder and a file: every folder
// with a sub-folder still to enter waits while the scan goes down the other.
TEST(ThreadCount, CombOfFiveThousandLevelsUnderSixtyFourDescriptors) {
    TempTree t;
    const int depth = 5000;
    int fd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(mkdirat(fd, "tooth", 0755), 0);
        int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(ftruncate(file, level + 1), 0);
        close(file);
        ASSERT_EQ(mkdirat(fd, "next", 0755), 0);
        int sub = openat(fd, "next", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = sub;
        ASSERT_GE(fd, 0);
    }
    close(fd);
    ScanToolOptions options;
    options.descriptorLimit = 64;
    Records scanned;
    ASSERT_NO_FATAL_FAILURE(scanAndCompare(t.path(), options, scanned));
    EXPECT_EQ(scanned.size(), 3u * depth + 1); // the root and three per level
    expectSameAtEveryThreadCount(t.path(), options);
}

} // namespace
