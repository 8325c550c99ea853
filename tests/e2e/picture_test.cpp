// The picture kept after the first frame, as it reaches the screen: it comes back when the
// window is mapped again, it stays at the top-left corner of a resized window under the
// pointer's clicks, and on a large tree a click names what the plain model of the views
// puts there.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "records.h"
#include "scan_process.h"
#include "session.h"
#include "treegen.h"
#include "trees.h"
#include "view_model.h"

namespace {

class PictureTest : public E2ETest {
  protected:
    void CloseViewer(WindowId window) {
        // A window mapped again has lost the keyboard focus: ask as a window manager would.
        ASSERT_TRUE(X().RequestClose(window));
        std::optional<int> status = WaitExit();
        ASSERT_TRUE(status.has_value()) << "the close request did not end the viewer\n"
                                        << Diagnostics();
    }
};

// Empty when the top-left 768 x 768 of `image` is `expected` pixel for pixel and the rest
// of it white.
std::string SameDrawing(const Image& image, const Image& expected) {
    if (image.width < 768 || image.height < 768) {
        return "picture is only " + std::to_string(image.width) + "x" +
               std::to_string(image.height);
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb want = x < 768 && y < 768 ? expected.At(x, y) : kWhite;
            if (!Near(image.At(x, y), want, 0)) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << ") is " << Describe(image.At(x, y))
                    << ", expected " << Describe(want);
                return out.str();
            }
        }
    }
    return "";
}

// Fault: after the first frame the viewer only shows a kept picture, and a window that the
// window system has to repaint stays black or stale.
TEST_F(PictureTest, MappedAgainShowsTheSamePicture) {
    MakeFoldersThreeToOne(Root());
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    std::optional<Image> first = X().Shot(window);
    ASSERT_TRUE(first.has_value());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(X().Unmap(window));
        for (int wait = 0; wait < 200 && X().Viewable(window); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(X().Map(window));
        EXPECT_TRUE(
            WaitPicture(window, [&](const Image& image) { return SameDrawing(image, *first); }))
            << "round " << round;
    }
    CloseViewer(window);
}

// Fault: while the display program runs the viewer waits for it without looking at its
// window, so a window uncovered meanwhile stays as the other window left it (black here)
// until the display program ends.
TEST_F(PictureTest, UncoveredWhileTheDisplayProgramRunsIsPaintedAgain) {
    MakeFoldersThreeToOne(Root());
    RunOptions options;
    options.env = {{kLaunchSleepVariable, "6000"}};
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    std::optional<Image> first = X().Shot(window);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(X().Click(window, 576, 192));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadLaunches(LaunchLogPath()).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no launch\n" << Diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(X().Unmap(window));
    for (int wait = 0; wait < 200 && X().Viewable(window); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(X().Map(window));
    EXPECT_TRUE(WaitPicture(
        window, [&](const Image& image) { return SameDrawing(image, *first); }, 3000));
    const std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_FALSE(launches[0].ended) << "painted only once the display program had ended";
    WaitLaunches(1, 10000);
    CloseViewer(window);
}

struct ResizeCase {
    const char* name;
    int width, height;
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ResizeTest : public PictureTest, public ::testing::WithParamInterface<ResizeCase> {};

// Fault: after a window manager resizes the window, the drawing moves to its bottom-left
// while clicks are still read from the top-left, so a click on a tile names nothing and a
// click on white space names an entry; or a shrunk window comes back incomplete.
TEST_P(ResizeTest, ClicksStayOnTheTilesDrawnUnderThem) {
    const TreeNames names = MakeFoldersThreeToOne(Root());
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    std::optional<Image> first = X().Shot(window);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(X().Resize(window, GetParam().width, GetParam().height));
    if (GetParam().width < 768 || GetParam().height < 768) {
        // Smaller first, then the size it asked for: the whole drawing again.
        ASSERT_TRUE(WaitPicture(window, [&](const Image& image) -> std::string {
            return image.width == GetParam().width && image.height == GetParam().height
                       ? ""
                       : "not resized yet";
        }));
        ASSERT_TRUE(X().Resize(window, 768, 768));
    }
    ASSERT_TRUE(WaitPicture(window, [&](const Image& image) -> std::string {
        const bool larger = GetParam().width >= 768 && GetParam().height >= 768;
        if (larger && (image.width != GetParam().width || image.height != GetParam().height)) {
            return "not resized yet";
        }
        return SameDrawing(image, *first);
    }));
    // A band of the heavy folder, its marker in the diagram, the empty quadrant.
    for (const auto& [x, y] : {std::pair{576, 288}, {288, 576}, {192, 192}}) {
        ASSERT_TRUE(X().Click(window, x, y));
    }
    WaitLaunches(3);
    CloseViewer(window);
    std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
    ASSERT_EQ(launches.size(), 3u) << Diagnostics();
    EXPECT_EQ(launches[0].args, std::vector<std::string>{names.firstLower});
    EXPECT_EQ(launches[1].args, std::vector<std::string>{names.first});
    EXPECT_EQ(launches[2].args, std::vector<std::string>{kNoZone});
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(ResizeCase{"Larger", 1000, 900},
                                           ResizeCase{"ShrunkAndBack", 500, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tree as the scan tool stores it, weights included: the viewer's own tree.
std::unique_ptr<Tree> ScannedTree(const std::string& root) {
    ScanRun run = runScanTool(root);
    std::string error;
    RecordList records = parseRecordList(run.out, error);
    if (records.empty()) {
        ADD_FAILURE() << "no records from the scan tool: " << error;
        return nullptr;
    }
    auto tree = std::make_unique<Tree>();
    std::map<std::string, Tree::SNode*> nodes;
    for (const auto& [path, weight] : records) {
        Tree::SNode* node;
        if (nodes.empty()) {
            node = tree->addRoot(path.c_str());
        } else {
            const std::size_t slash = path.rfind('/');
            node = nodes.at(path.substr(0, slash))->addChild(path.substr(slash + 1).c_str());
        }
        node->weight = static_cast<double>(weight);
        nodes[path] = node;
    }
    return tree;
}

// Fault: with zones kept from the first frame and names cut only when clicked, a click on
// a large tree names another entry than the views draw there.
TEST_F(PictureTest, ClicksOnALargeTreeNameWhatTheModelPutsThere) {
    treegen::Options options;
    options.entries = 100000;
    std::string error;
    ASSERT_TRUE(treegen::WriteTree(options, Root(), &error)) << error;
    std::unique_ptr<Tree> tree = ScannedTree(Root());
    ASSERT_TRUE(tree);
    const ViewModel model = ModelViews(tree->getRoot());

    Run();
    // Sanitizer builds on two cores take many times the usual few seconds.
    WindowId window = WaitWindow(30000);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window, 30000));
    std::vector<std::string> expected;
    std::vector<std::pair<int, int>> pixels;
    for (int row = 24; row < 768; row += 96) {
        for (int column = 40; column < 768; column += 160) {
            pixels.emplace_back(column, row);
        }
    }
    for (const auto& [column, row] : pixels) {
        const float x = static_cast<float>((column - 384) / 384.0);
        const float y = static_cast<float>((384 - row) / 384.0);
        const int chosen = ModelChoice(model.zones, x, y);
        expected.push_back(chosen >= 0 ? model.zones[static_cast<std::size_t>(chosen)].name
                                       : kNoZone);
        ASSERT_TRUE(X().Click(window, column, row));
    }
    WaitLaunches(pixels.size(), 30000);
    QuitWithEscape(window);
    std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
    ASSERT_EQ(launches.size(), pixels.size()) << Diagnostics();
    int named = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(launches[i].args, std::vector<std::string>{expected[i]})
            << "at (" << pixels[i].first << ", " << pixels[i].second << ")";
        named += expected[i] != kNoZone ? 1 : 0;
    }
    EXPECT_GT(named, static_cast<int>(pixels.size()) / 2) << "most clicks should hit an entry";
}

} // namespace
