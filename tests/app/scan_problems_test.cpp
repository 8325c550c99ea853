// The words on stderr for what a scan could not read: the scan tool's one line each, the
// viewer's one line for all, and the root's failure told once.
#include "scan_problems.h"

#include <gtest/gtest.h>

namespace {

// Pins the exact stderr text made from ScanProblem records, which hold a node, its path, a fault
// and a scan step. Each test builds its own small tree, so the node pointers in its records stay
// valid until that test ends. The wording tests spell the path out apart from the node, while the
// last test filters records by node and step.
struct Built {
    Tree tree;
    // Members are initialised in declaration order, so tree must stay above root, and root above
    // its children.
    Tree::SNode* root = tree.addRoot("/r");
    Tree::SNode* closed = root->addChild("closed");
    Tree::SNode* file = root->addChild("f");
};

TEST(ScanProblemWords, OneLineEachWithThePathQuoted) {
    Built b;
    EXPECT_EQ(ScanProblemLine("disktree-scan",
                              {b.closed, "/r/clo'sed\t", ScanFault::Denied, ScanStep::Listing}),
              "disktree-scan: cannot list '/r/clo\\'sed\\x09': permission denied\n");
    EXPECT_EQ(ScanProblemLine("disktree-scan",
                              {b.file, "/r/f", ScanFault::InputOutput, ScanStep::Reading}),
              "disktree-scan: cannot read '/r/f': input/output error\n");
    // This step has a sentence of its own: no "cannot" and no fault words at the end.
    EXPECT_EQ(ScanProblemLine("disktree-scan",
                              {b.root, "/r", ScanFault::NoDescriptors, ScanStep::Descriptors}),
              "disktree-scan: too few file descriptors free to scan '/r' whole: raise the limit "
              "(ulimit -n)\n");
}

TEST(ScanProblemWords, TheViewerCountsThemAndNamesTheFirst) {
    Built b;
    const std::vector<ScanProblem> one{
        {b.closed, "/r/closed", ScanFault::Denied, ScanStep::Listing}};
    EXPECT_EQ(ScanProblemsLine("disktree", one),
              "disktree: cannot list '/r/closed': permission denied\n");
    std::vector<ScanProblem> three = one;
    // The same file twice: records are counted, not distinct paths, so 1 + 2 gives 3.
    three.push_back({b.file, "/r/f", ScanFault::Denied, ScanStep::Reading});
    three.push_back({b.file, "/r/f", ScanFault::Denied, ScanStep::Reading});
    EXPECT_EQ(ScanProblemsLine("disktree", three),
              "disktree: 3 folders or entries could not be read; the first: cannot list "
              "'/r/closed': permission denied\n");
}

TEST(ScanProblemWords, TheRootsFailureIsToldOnce) {
    Built b;
    const std::vector<ScanProblem> met{
        {b.root, "/r", ScanFault::NoDescriptors, ScanStep::Descriptors},
        {b.root, "/r", ScanFault::Missing, ScanStep::Listing},
        {b.closed, "/r/closed", ScanFault::Denied, ScanStep::Listing}};
    EXPECT_EQ(NotToldYet(met, nullptr).size(), 3u);
    const std::vector<ScanProblem> left = NotToldYet(met, b.root);
    ASSERT_EQ(left.size(), 2u);
    // Being about the root is not enough to be dropped: only its Listing record goes.
    EXPECT_EQ(left[0].step, ScanStep::Descriptors);
    EXPECT_EQ(left[1].node, b.closed);
}

} // namespace
