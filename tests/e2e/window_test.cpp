// The window under a real X server: it appears as it should, and every way of quitting
// ends the program with status 0; without a display the program fails loudly.

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#include "session.h"

namespace {

using WindowTest = E2ETest;

std::string AllWhite768(const Image& image) {
    if (image.width != 768 || image.height != 768) {
        return "client area is " + std::to_string(image.width) + "x" +
               std::to_string(image.height) + ", expected 768x768";
    }
    return CheckUniform(image, 0, 0, 768, 768, kWhite, 0);
}

// Fault: the window never appears, carries another title, size or place, or shows
// anything but the white background when the tree is empty.
TEST_F(WindowTest, AppearsTitledAtTopLeft768x768AndWhiteForAnEmptyTree) {
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    int x = -1, y = -1;
    ASSERT_TRUE(X().Origin(window, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(WaitPicture(window, AllWhite768));
}

// Fault: a key other than Escape ends the program.
TEST_F(WindowTest, KeysOtherThanEscapeDoNotQuit) {
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitPicture(window, AllWhite768));
    for (const char* key : {"a", "q", "Return", "space", "F4"}) {
        ASSERT_TRUE(X().PressKey(window, key)) << key;
    }
    // Given time to handle them, the program must still be there.
    EXPECT_FALSE(WaitExit(300)) << Diagnostics();
    QuitWithEscape(window);
}

enum class Quit { Escape, CloseRequest, Terminate };

struct QuitCase {
    const char* name;
    Quit how;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

class QuitTest : public E2ETest, public ::testing::WithParamInterface<QuitCase> {};

// Fault: a way of quitting is ignored, crashes, or reports failure as the exit status.
TEST_P(QuitTest, EndsWithStatusZero) {
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitPicture(window, AllWhite768));
    switch (GetParam().how) {
    case Quit::Escape:
        ASSERT_TRUE(X().PressKey(window, "Escape"));
        break;
    case Quit::CloseRequest:
        // Without it in WM_PROTOCOLS a window manager would kill the client instead.
        EXPECT_TRUE(X().AcceptsCloseRequest(window));
        ASSERT_TRUE(X().RequestClose(window));
        break;
    case Quit::Terminate:
        Viewer().signal(SIGTERM);
        break;
    }
    std::optional<int> status = WaitExit();
    ASSERT_TRUE(status.has_value()) << "still running\n" << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status) << "\n"
                                                                 << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitTest,
                         ::testing::Values(QuitCase{"Escape", Quit::Escape},
                                           QuitCase{"CloseRequest", Quit::CloseRequest},
                                           QuitCase{"Sigterm", Quit::Terminate}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the process `pid` has a handler for `sig` (its SigCgt mask in /proc).
bool CatchesSignal(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (sig - 1)) & 1;
        }
    }
    return false;
}

// Fault: an interrupt during a long scan kills the program with a signal status, where
// it should end as a close request does.
TEST_F(WindowTest, TerminateDuringTheScanEndsWithStatusZero) {
    RunOptions options;
    options.writeChemin = false;
    std::ofstream(Work() + "/chemin.txt") << "/usr\n"; // long enough to still be scanning
    Run(options);
    // Signalled only once the program has taken the signal over, however slow its start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!CatchesSignal(Viewer().pid(), SIGTERM) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (X().FindWindow("OpenGL Sample", 0) != 0) {
        GTEST_SKIP() << "the scan of /usr ended before the signal could be sent";
    }
    Viewer().signal(SIGTERM);
    std::optional<int> status = WaitExit();
    ASSERT_TRUE(status.has_value()) << "still running\n" << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status);
}

// Fault: the window shows before its tree is scanned (an empty or a partial picture), or
// is made only after the scan, when it could have been made, hidden, meanwhile.
TEST_F(WindowTest, IsMadeHiddenDuringTheScanAndShownOnlyAfterIt) {
    RunOptions options;
    options.writeChemin = false;
    options.args = {"-j", "1", "/usr"}; // one thread: /usr stays open for the whole scan
    Run(options);
    bool scanSeen = false, hiddenDuringScan = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const bool scanning = HoldsDescriptorOn(Viewer().pid(), "/usr");
        bool viewable = false;
        const bool exists = X().WindowExists(kTitle, &viewable);
        scanSeen = scanSeen || scanning;
        if (exists && viewable) {
            // Looked at again: the descriptor may have closed since the first look.
            ASSERT_FALSE(HoldsDescriptorOn(Viewer().pid(), "/usr"))
                << "the window is shown while the scan runs";
            break;
        }
        hiddenDuringScan = hiddenDuringScan || (exists && scanning);
        ASSERT_TRUE(Viewer().running()) << Diagnostics();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << Diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(WaitFirstFrame(window)) << Diagnostics();
    QuitWithEscape(window);
    if (!scanSeen) {
        GTEST_SKIP() << "the scan of /usr ended before it could be seen";
    }
    EXPECT_TRUE(hiddenDuringScan) << "no window was made while the scan ran";
}

struct NoDisplayCase {
    const char* name;
    std::optional<std::string> display;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplayTest : public E2ETest, public ::testing::WithParamInterface<NoDisplayCase> {};

// Fault: without a usable display the program runs on invisibly (an off-screen video
// driver), crashes, or fails silently or with exit status 0.
TEST_P(NoDisplayTest, FailsWithOneLineOnStderr) {
    RunOptions options;
    options.env = {{"DISPLAY", GetParam().display}, {"SDL_VIDEODRIVER", std::nullopt}};
    Run(options);
    std::optional<int> status = WaitExit();
    ASSERT_TRUE(status.has_value()) << "still running with no display\n" << Diagnostics();
    ASSERT_TRUE(WIFEXITED(*status)) << describeStatus(*status) << "\n" << Diagnostics();
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string err = ViewerStderr();
    EXPECT_TRUE(err.size() > 1 && err.find('\n') == err.size() - 1)
        << "expected exactly one line on stderr, got [" << err << "]";
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"Unreachable", ":9999"},
                                           NoDisplayCase{"Unset", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
