// The viewer on an export (--import): the same picture as the scan of the same tree, even
// once the tree is gone from the disk; clicks that tell the export's kinds and file; and a
// bad export refused before any window.

#include <chrono>
#include <cstdio>
#include <thread>

#include "scan_process.h"
#include "session.h"
#include "trees.h"

namespace {

// Empty when both pictures are the same pixel for pixel.
std::string SamePicture(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) {
        return "sizes differ";
    }
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!Near(a.At(x, y), b.At(x, y), 0)) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       Describe(a.At(x, y)) + ", expected " + Describe(b.At(x, y));
            }
        }
    }
    return "";
}

class ImportTest : public E2ETest {};

// Faults: the imported tree drawn otherwise than the scanned one (order, weights, a level
// lost), the click's kind asked of this machine's disk, DISKTREE_SOURCE missing.
TEST_F(ImportTest, SamePictureAsTheScanAndTheExportsKinds) {
    MakeFoldersThreeToOne(Root());
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    std::optional<Image> scanned = X().Shot(window);
    ASSERT_TRUE(scanned.has_value());
    QuitWithEscape(window);

    const std::string file = Scratch() + "/scan.json";
    ScanToolOptions exporting;
    exporting.arguments = {"--export", file};
    const ScanRun run = runScanTool(Root(), exporting);
    ASSERT_EQ(exitCode(run.status), 0) << run.err;
    // The tree is gone: what is shown and told can only come from the export.
    const std::string root = Root();
    ASSERT_EQ(std::rename(root.c_str(), (root + ".gone").c_str()), 0);

    const std::string seen = Scratch() + "/seen";
    writeProgram(Bin() + "/afficher", "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$DISKTREE_PATH\" "
                                      "\"$DISKTREE_KIND\" \"$DISKTREE_SOURCE\" >> '" +
                                          seen + "'\n");
    RunOptions options;
    options.args = {"--import", file};
    options.stubBesideViewer = false;
    Run(options);
    window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitPicture(window, [&](const Image& image) {
        return SamePicture(image, *scanned);
    })) << Diagnostics();
    ASSERT_TRUE(X().Click(window, 576, 192)); // the first strip: a folder
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readFile(seen).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string line = readFile(seen);
    EXPECT_EQ(line.rfind(root + "/", 0), 0u) << line;
    EXPECT_NE(line.find("|directory|" + file + "\n"), std::string::npos) << line;
    QuitWithEscape(window);
}

// Faults: the explore mode on an export shows another tree than the scan's, scans a disk
// that may not hold it (F5), or never shows the views at all.
TEST_F(ImportTest, ExploreModeOnAnExportShowsTheScannedViews) {
    MakeFoldersThreeToOne(Root());
    const std::string file = Scratch() + "/scan.json";
    ScanToolOptions exporting;
    exporting.arguments = {"--export", file};
    const ScanRun run = runScanTool(Root(), exporting);
    ASSERT_EQ(exitCode(run.status), 0) << run.err;
    RunOptions explore;
    explore.args = {"--explore", Root()};
    Run(explore);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window)) << Diagnostics();
    std::optional<Image> scanned;
    ASSERT_TRUE(WaitPicture(window, [&](const Image& image) {
        scanned = image;
        return CheckUniform(image, 384, 0, 768, 384, kWhite, 0).empty() ? "no treemap yet" : "";
    })) << Diagnostics();
    QuitWithEscape(window);

    const std::string root = Root();
    ASSERT_EQ(std::rename(root.c_str(), (root + ".gone").c_str()), 0);
    explore.args = {"--explore", "--import", file};
    Run(explore);
    window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitPicture(window, [&](const Image& image) {
        return SamePicture(image, *scanned);
    })) << Diagnostics();
    ASSERT_TRUE(X().PressKey(window, "F5")); // nothing to scan again: the picture stays
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::optional<Image> after = X().Shot(window);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(SamePicture(*after, *scanned), "");
    QuitWithEscape(window);
}

// Fault: a bad export opens an empty window, or ends the viewer without saying why.
TEST_F(ImportTest, BadExportNoWindowOneLineExitOne) {
    const std::string file = Scratch() + "/bad.json";
    writeFile(file, "[1,2,{},\n[{\"name\":\"r\"},{\"name\":\"f\",\"asize\":-4}]]\n");
    RunOptions options;
    options.args = {"--import", file};
    Run(options);
    std::optional<int> status = WaitExit();
    ASSERT_TRUE(status.has_value()) << Diagnostics();
    EXPECT_EQ(exitCode(*status), 1);
    EXPECT_EQ(ViewerStderr(), "disktree: '" + file +
                                  "': line 2, byte 36: expected a whole number of 0 or more "
                                  "for \"asize\", found a negative number\n");
}

} // namespace
