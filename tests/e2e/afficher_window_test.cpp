// The shipped display program under a real X server: its window appears with the entry's
// name as title, shows lines of text, and each way of closing it ends it with status 0;
// started by the viewer on a click, the viewer waits for it and goes on.

#include <chrono>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#include "session.h"
#include "trees.h"

namespace {

enum class Closing { Escape, Enter, Click, CloseRequest };

struct CloseCase {
    const char* label;
    Closing closing;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.label;
}

// Bands of rows holding dark pixels: one per line of text drawn.
int TextBands(const Image& image, int& darkPixels) {
    int bands = 0;
    bool inBand = false;
    darkPixels = 0;
    for (int y = 0; y < image.height; ++y) {
        int dark = 0;
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.At(x, y);
            dark += (p.r + p.g + p.b) < 3 * 128 ? 1 : 0;
        }
        darkPixels += dark;
        if (dark > 0 && !inBand) {
            ++bands;
        }
        inBand = dark > 0;
    }
    return bands;
}

// Writes `image` as a PPM file, for a look at what the test saw.
void SavePpm(const Image& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (const Rgb& p : image.pixels) {
        out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
    }
}

// Polls the window's picture until it shows at least `wanted` lines of text: the window
// is then drawn and serving its events. Returns the last picture taken.
std::optional<Image> WaitText(XClient& x, WindowId window, int wanted, int& bands, int& dark) {
    std::optional<Image> shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        shot = x.Shot(window);
        if (shot && (bands = TextBands(*shot, dark)) >= wanted) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return shot;
}

class AfficherWindow : public E2ETest {
  protected:
    Process afficher;
    std::string outPath() const { return Scratch() + "/afficher.out"; }

    void StartAfficher(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& vars) {
        ProcessOptions options;
        options.argv = {E2E_AFFICHER, name};
        std::vector<std::string> env = inheritedEnvironment(
            {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DISKTREE_PATH", "DISKTREE_BYTES",
             "DISKTREE_KIND", "DISKTREE_ROOT", "DISKTREE_ROOT_BYTES"});
        setVariable(env, "DISPLAY", Display());
        for (const auto& [variable, value] : vars) {
            setVariable(env, variable, value);
        }
        options.env = env;
        options.stdoutPath = outPath();
        options.stderrPath = Scratch() + "/afficher.err";
        ASSERT_TRUE(afficher.start(options));
    }

    std::string Diagnose() {
        std::string state = afficher.running() ? "running" : "ended";
        if (auto status = afficher.wait(0)) {
            state += " (" + describeStatus(*status) + ")";
        }
        return "afficher " + state + ", stderr: [" + readFile(Scratch() + "/afficher.err") + "]";
    }
};

using Vars = std::vector<std::pair<std::string, std::string>>;

const Vars kFileVars = {{"DISKTREE_PATH", "/data/photos/\xC3\xA9t\xC3\xA9.jpg"},
                        {"DISKTREE_BYTES", "3000"},
                        {"DISKTREE_KIND", "file"},
                        {"DISKTREE_ROOT", "/data"},
                        {"DISKTREE_ROOT_BYTES", "4000"}};

class AfficherCloses : public AfficherWindow, public ::testing::WithParamInterface<CloseCase> {};

// Faults: no window (or one titled otherwise), a blank window, a way of closing that
// leaves it open or ends it with a failure, the line on stdout lost.
TEST_P(AfficherCloses, ShowsTextAndEndsWithZero) {
    StartAfficher("\xC3\xA9t\xC3\xA9.jpg", kFileVars);
    const WindowId window = X().FindWindow("\xC3\xA9t\xC3\xA9.jpg - disktree", 10000,
                                           [this] { return afficher.running(); });
    ASSERT_NE(window, 0u) << Diagnose();

    int bands = 0, dark = 0;
    const std::optional<Image> shot = WaitText(X(), window, 5, bands, dark);
    ASSERT_TRUE(shot.has_value()) << Diagnose();
    if (const char* dir = std::getenv("E2E_SHOT_DIR")) {
        SavePpm(*shot, std::string(dir) + "/afficher-" + GetParam().label + ".ppm");
    }
    // Name, size, share, kind, path: five lines of text, and text is more than a few dots.
    EXPECT_GE(bands, 5) << Diagnose();
    EXPECT_GT(dark, 300);

    switch (GetParam().closing) {
    case Closing::Escape:
        ASSERT_TRUE(X().PressKey(window, "Escape"));
        break;
    case Closing::Enter:
        ASSERT_TRUE(X().PressKey(window, "Return"));
        break;
    case Closing::Click:
        ASSERT_TRUE(X().Click(window, 20, 20));
        break;
    case Closing::CloseRequest:
        ASSERT_TRUE(X().RequestClose(window));
        break;
    }
    const std::optional<int> status = afficher.wait(10000);
    ASSERT_TRUE(status.has_value()) << "still open after " << GetParam().label;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status) << "\n"
                                                                 << Diagnose();
    EXPECT_EQ(readFile(outPath()), "\xC3\xA9t\xC3\xA9.jpg\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, AfficherCloses,
                         ::testing::Values(CloseCase{"Escape", Closing::Escape},
                                           CloseCase{"Enter", Closing::Enter},
                                           CloseCase{"Click", Closing::Click},
                                           CloseCase{"CloseRequest", Closing::CloseRequest}),
                         [](const auto& info) { return std::string(info.param.label); });

// Fault: a name that is not UTF-8 garbles the title or loses its valid part.
TEST_F(AfficherWindow, NameNotUtf8ShownWithReplacementCharacter) {
    StartAfficher("na\xFFme", {});
    const WindowId window =
        X().FindWindow("na\xEF\xBF\xBDme - disktree", 10000, [this] { return afficher.running(); });
    ASSERT_NE(window, 0u) << Diagnose();
    int bands = 0, dark = 0;
    WaitText(X(), window, 1, bands, dark);
    ASSERT_TRUE(X().PressKey(window, "Escape"));
    const std::optional<int> status = afficher.wait(10000);
    ASSERT_TRUE(status.has_value()) << "bands " << bands << ", " << Diagnose();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status);
    EXPECT_EQ(readFile(outPath()), "na\xFFme\n"); // stdout keeps the bytes
}

using ViewerWithAfficher = E2ETest;

// Fault: the viewer does not wait for the real display program's window, or does not go
// on once it is closed.
TEST_F(ViewerWithAfficher, ClickOpensItsWindowAndTheViewerGoesOn) {
    const TreeNames names = MakeFilesThreeToOne(Root());
    RunOptions options;
    options.stubBesideViewer = false;
    Run(options);
    copyProgram(E2E_AFFICHER, Bin() + "/afficher");
    const WindowId viewer = WaitWindow();
    ASSERT_NE(viewer, 0u);
    ASSERT_TRUE(WaitFirstFrame(viewer));
    ASSERT_TRUE(X().Click(viewer, 576, 192));
    const WindowId shown =
        X().FindWindow(names.first + " - disktree", 10000, [this] { return Viewer().running(); });
    ASSERT_NE(shown, 0u) << Diagnostics();
    int bands = 0, dark = 0;
    WaitText(X(), shown, 5, bands, dark);
    EXPECT_GE(bands, 5) << "the entry's details are not all shown";
    ASSERT_TRUE(X().PressKey(shown, "Escape"));
    // Gone from the screen once it has ended, and then the viewer answers again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool gone = false;
    while (!(gone = X().FindWindow(names.first + " - disktree", 0) == 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(gone) << "the display program's window stayed\n" << Diagnostics();
    // With no window manager the keyboard focus went with the closed window: a close
    // request, which needs none, shows that the viewer serves its messages again.
    ASSERT_TRUE(X().RequestClose(viewer));
    const std::optional<int> status = WaitExit();
    ASSERT_TRUE(status.has_value()) << "the viewer no longer answers\n" << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status);
}

} // namespace
