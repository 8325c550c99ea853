// The explore mode end to end: the panel shows in it and only in it; going into a folder
// (right click, a click on its line, Enter) shows in the views' quadrants exactly the
// picture `disktree FOLDER` shows; Backspace, Left and Home give the earlier pictures
// back; a left click still runs the display program, with the clicked entry's full path;
// F5 scans the folder again and shows what changed on disk.

#include <sys/wait.h>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include <filesystem>

#include "files.h"
#include "scan_process.h"
#include "session.h"

namespace {

// root/big: a.bin, b.bin (900,000 bytes, 90%); root/deep/inner: x.bin, y.bin, and
// root/deep/z.txt; root/top.txt. Sorted by weight the root's entries read big, deep, top.txt
// whatever order the file system lists them in, and big's strip covers the treemap's middle.
void MakeExploreTree(const std::string& root) {
    std::filesystem::create_directories(root + "/big");
    writeFile(root + "/big/a.bin", std::string(600000, 'a'));
    writeFile(root + "/big/b.bin", std::string(300000, 'b'));
    std::filesystem::create_directories(root + "/deep");
    std::filesystem::create_directories(root + "/deep/inner");
    writeFile(root + "/deep/inner/x.bin", std::string(30000, 'x'));
    writeFile(root + "/deep/inner/y.bin", std::string(20000, 'y'));
    writeFile(root + "/deep/z.txt", std::string(10000, 'z'));
    writeFile(root + "/top.txt", std::string(40000, 't'));
}

// The panel's row k, as a point to click.
constexpr int RowY(int k) {
    return 4 + k * 14 + 7;
}

// Empty when the views' quadrants (upper right, lower half) of both pictures are equal.
std::string SameViews(const Image& image, const Image& expected) {
    if (image.width < 768 || image.height < 768) {
        return "picture is only " + std::to_string(image.width) + "x" +
               std::to_string(image.height);
    }
    for (int y = 0; y < 768; ++y) {
        for (int x = y < 384 ? 384 : 0; x < 768; ++x) {
            if (!Near(image.At(x, y), expected.At(x, y), 0)) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << ") is " << Describe(image.At(x, y))
                    << ", expected " << Describe(expected.At(x, y));
                return out.str();
            }
        }
    }
    return "";
}

// Empty when the upper-left quadrant holds the panel: its background and dark text.
std::string ShowsPanel(const Image& image) {
    if (image.width < 768 || image.height < 768) {
        return "picture too small";
    }
    int dark = 0, background = 0;
    for (int y = 0; y < 384; ++y) {
        for (int x = 0; x < 384; ++x) {
            const Rgb c = image.At(x, y);
            dark += c.r < 100 && c.g < 100 && c.b < 100;
            background += Near(c, Rgb{245, 245, 240}, 3);
        }
    }
    if (background < 384 * 384 / 2) {
        return "no panel background in the upper-left quadrant";
    }
    return dark > 500 ? "" : "no text in the panel (" + std::to_string(dark) + " dark pixels)";
}

class ExploreTest : public E2ETest {
  protected:
    // The picture `disktree DIR` shows, from a default-mode run of its own.
    std::optional<Image> DefaultPicture(const std::string& dir) {
        RunOptions options;
        options.args = {dir};
        Run(options);
        WindowId window = WaitWindow();
        if (window == 0 || !WaitFirstFrame(window)) {
            ADD_FAILURE() << "no first frame for " << dir << "\n" << Diagnostics();
            return std::nullopt;
        }
        std::optional<Image> shot = X().Shot(window);
        QuitWithEscape(window);
        return shot;
    }

    WindowId RunExplore() {
        RunOptions options;
        options.args = {"--explore", Root()};
        Run(options);
        WindowId window = WaitWindow();
        if (window != 0) {
            EXPECT_TRUE(WaitFirstFrame(window)) << Diagnostics();
        }
        return window;
    }

    // Waits until the views show `expected`, and says so.
    testing::AssertionResult ShowsViews(WindowId window, const Image& expected, const char* after) {
        if (WaitPicture(window, [&](const Image& image) { return SameViews(image, expected); })) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "after " << after << "\n" << Diagnostics();
    }
};

// Faults: the panel is missing in explore mode, or it leaks into the default mode's
// white quadrant.
TEST_F(ExploreTest, PanelInExploreModeOnly) {
    MakeExploreTree(Root());
    std::optional<Image> plain = DefaultPicture(Root());
    ASSERT_TRUE(plain);
    EXPECT_EQ(CheckUniform(*plain, 0, 0, 384, 384, kWhite, 0), "");
    WindowId window = RunExplore();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitPicture(window, ShowsPanel));
    // The views at the root are the default mode's.
    EXPECT_TRUE(ShowsViews(window, *plain, "the start"));
    QuitWithEscape(window);
}

// Faults: without --explore the new keys or the right button do something (go into a
// folder, start a scan, run the display program), or the pointer draws an outline.
TEST_F(ExploreTest, DefaultModeIgnoresTheExploreModesInput) {
    MakeExploreTree(Root());
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    std::optional<Image> before = X().Shot(window);
    ASSERT_TRUE(before);
    for (const char* key : {"Return", "Down", "Right", "BackSpace", "Left", "Home", "F5"}) {
        ASSERT_TRUE(X().PressKey(window, key));
    }
    ASSERT_TRUE(X().Press(window, 576, 192, 3));
    ASSERT_TRUE(X().Hover(window, 600, 100));
    // A left click afterwards: the one launch, so nothing before it launched one either.
    ASSERT_TRUE(X().Click(window, 576, 192));
    EXPECT_EQ(WaitLaunches(1).size(), 1u);
    std::optional<Image> after = X().Shot(window);
    ASSERT_TRUE(after);
    EXPECT_EQ(SameViews(*after, *before), "");
    EXPECT_EQ(CheckUniform(*after, 0, 0, 384, 384, kWhite, 0), "");
    QuitWithEscape(window);
    EXPECT_EQ(ReadLaunches(LaunchLogPath()).size(), 1u);
}

// Faults: nothing shows what a click would pick, the outline is drawn into the kept
// picture (it stays after the pointer leaves), or the picture is redrawn otherwise.
TEST_F(ExploreTest, OutlineFollowsThePointerOverTheKeptPicture) {
    MakeExploreTree(Root());
    WindowId window = RunExplore();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(X().Hover(window, 200, 300)); // the panel: nothing outlined
    std::optional<Image> plain = WaitPicture(window, ShowsPanel);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(X().Hover(window, 576, 192));
    const Rgb outline{255, 217, 0};
    std::optional<Image> hovered = WaitPicture(window, [&](const Image& image) -> std::string {
        int yellow = 0;
        for (int y = 0; y < 384; ++y) {
            for (int x = 384; x < 768; ++x) {
                yellow += Near(image.At(x, y), outline, 3);
            }
        }
        return yellow > 100 ? "" : "no outline in the treemap";
    });
    ASSERT_TRUE(hovered) << Diagnostics();
    ASSERT_TRUE(X().Hover(window, 200, 300));
    EXPECT_TRUE(ShowsViews(window, *plain, "the pointer left the views"));
    QuitWithEscape(window);
}

// Faults: going in lays the folder out otherwise than `disktree FOLDER` would (another
// scale, the root's shades, an offset), or one of the three ways in misses the folder.
TEST_F(ExploreTest, GoingInShowsWhatDisktreeFolderShows) {
    MakeExploreTree(Root());
    std::optional<Image> big = DefaultPicture(Root() + "/big");
    ASSERT_TRUE(big);
    struct Way {
        const char* name;
        std::function<bool(XClient&, WindowId)> act;
    };
    const Way ways[] = {
        {"a right click on its strip",
         [](XClient& x, WindowId w) { return x.Press(w, 576, 192, 3); }},
        {"a click on its line", [](XClient& x, WindowId w) { return x.Press(w, 200, RowY(3), 1); }},
        {"Enter", [](XClient& x, WindowId w) { return x.PressKey(w, "Return"); }},
    };
    for (const Way& way : ways) {
        WindowId window = RunExplore();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(way.act(X(), window));
        EXPECT_TRUE(ShowsViews(window, *big, way.name));
        QuitWithEscape(window);
    }
}

// Faults: going back shows a stale or blank picture, or Left and Home do nothing.
TEST_F(ExploreTest, BackspaceLeftAndHomeGiveTheEarlierPicturesBack) {
    MakeExploreTree(Root());
    std::optional<Image> deep = DefaultPicture(Root() + "/deep");
    std::optional<Image> inner = DefaultPicture(Root() + "/deep/inner");
    std::optional<Image> root = DefaultPicture(Root());
    ASSERT_TRUE(deep && inner && root);
    WindowId window = RunExplore();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(X().PressKey(window, "Down")); // from big to deep
    ASSERT_TRUE(X().PressKey(window, "Return"));
    ASSERT_TRUE(ShowsViews(window, *deep, "Down, Enter"));
    ASSERT_TRUE(X().PressKey(window, "Right")); // inner, the heaviest in deep
    ASSERT_TRUE(ShowsViews(window, *inner, "Right"));
    ASSERT_TRUE(X().PressKey(window, "BackSpace"));
    EXPECT_TRUE(ShowsViews(window, *deep, "BackSpace"));
    ASSERT_TRUE(X().PressKey(window, "Return"));
    ASSERT_TRUE(ShowsViews(window, *inner, "Enter again"));
    ASSERT_TRUE(X().PressKey(window, "Left"));
    EXPECT_TRUE(ShowsViews(window, *deep, "Left"));
    ASSERT_TRUE(X().PressKey(window, "Right"));
    ASSERT_TRUE(ShowsViews(window, *inner, "Right again"));
    ASSERT_TRUE(X().PressKey(window, "Home"));
    EXPECT_TRUE(ShowsViews(window, *root, "Home"));
    QuitWithEscape(window);
}

// Fault: after going in, a click names an entry of the root's picture, or passes a path
// relative to the folder shown instead of the scanned root.
TEST_F(ExploreTest, LeftClickAfterGoingInRunsTheDisplayProgramWithTheFullPath) {
    MakeExploreTree(Root());
    const std::string seen = Scratch() + "/seen";
    writeProgram(Bin() + "/afficher",
                 "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$DISKTREE_PATH\" >> '" + seen + "'\n");
    RunOptions options;
    options.stubBesideViewer = false;
    options.args = {"-e", Root()};
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().PressKey(window, "Return")); // into big
    ASSERT_TRUE(X().Click(window, 576, 192));
    std::string text;
    for (int wait = 0; wait < 1000 && text.find('\n', text.find('\n') + 1) == std::string::npos;
         ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = readFile(seen);
    }
    QuitWithEscape(window);
    std::istringstream lines(text);
    std::string name, path;
    std::getline(lines, name);
    std::getline(lines, path);
    EXPECT_TRUE(name == "a.bin" || name == "b.bin") << "clicked " << name;
    EXPECT_EQ(path, Root() + "/big/" + name);
}

// Fault: F5 shows the old weights, or the rescanned folder's picture is not what a fresh
// `disktree FOLDER` shows.
TEST_F(ExploreTest, F5ShowsAFileAddedSince) {
    MakeExploreTree(Root());
    std::optional<Image> before = DefaultPicture(Root() + "/big");
    ASSERT_TRUE(before);
    WindowId window = RunExplore();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(X().PressKey(window, "Return"));
    ASSERT_TRUE(ShowsViews(window, *before, "Enter"));
    writeFile(Root() + "/big/c.bin", std::string(1200000, 'c'));
    ASSERT_TRUE(X().PressKey(window, "F5"));
    // The rescan replaces the folder's picture at once when it ends.
    std::optional<Image> shown = WaitPicture(window, [&](const Image& image) -> std::string {
        return SameViews(image, *before).empty() ? "still the picture before F5" : "";
    });
    ASSERT_TRUE(shown) << Diagnostics();
    QuitWithEscape(window);
    std::optional<Image> after = DefaultPicture(Root() + "/big");
    ASSERT_TRUE(after);
    EXPECT_EQ(SameViews(*shown, *after), "");
}

// Faults: the explore mode's window waits for the scan, or Escape during the scan waits
// for it to end.
TEST_F(ExploreTest, WindowComesDuringTheScanAndEscapeEndsItThere) {
    // How long the scan takes alone, on one thread: /usr stays open throughout.
    ScanToolOptions alone;
    alone.arguments = {"-j", "1"};
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(runScanTool("/usr", alone).finished);
    const auto scanTime = std::chrono::steady_clock::now() - before;

    RunOptions options;
    options.writeChemin = false;
    options.args = {"--explore", "-j", "1", "/usr"};
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    // The scan starts once the window is ready.
    const auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!HoldsDescriptorOn(Viewer().pid(), "/usr")) {
        if (std::chrono::steady_clock::now() > soon || !Viewer().running()) {
            GTEST_SKIP() << "no scan of /usr was seen";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto scanning = std::chrono::steady_clock::now();
    ASSERT_TRUE(X().PressKey(window, "Escape"));
    std::optional<int> status = WaitExit();
    ASSERT_TRUE(status.has_value()) << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // Ended well before a whole scan could have, had it waited for one.
    EXPECT_LT(std::chrono::steady_clock::now() - scanning, scanTime / 2)
        << "the scan alone takes "
        << std::chrono::duration_cast<std::chrono::milliseconds>(scanTime).count() << " ms";
}

} // namespace
