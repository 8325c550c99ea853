// A long first draw under a real X server: the window shows the background at once, and
// Escape or a close request pressed while the picture is still being drawn ends the
// program with status 0 within 100 ms, as it does once the picture is up.

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "session.h"

namespace {

// One folder of 100,000 empty files: one long line of the diagram per file, from the
// root's point to the bottom row, none of which can be left out, so the first draw lasts
// hundreds of milliseconds; written once for the suite.
constexpr int kFiles = 100000;
// A sanitizer build on two busy cores answers in up to twice that, and draws this tree
// for seconds when deaf: its bound is looser, still far below a deaf draw's.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kBoundMs = 400;
#else
constexpr int kBoundMs = 100;
#endif

enum class Quit { Escape, CloseRequest };

struct QuitCase {
    const char* name;
    Quit how;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstDrawTest : public E2ETest, public ::testing::WithParamInterface<QuitCase> {
  protected:
    static void SetUpTestSuite() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/disktree-fan-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            return;
        }
        fan_ = pattern;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = fan_ + "/f" + std::to_string(i);
            const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0) {
                return;
            }
            close(fd);
        }
        complete_ = true;
    }
    static void TearDownTestSuite() {
        if (!fan_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(fan_, ignored);
        }
    }

    static std::string fan_;
    static bool complete_;
};

std::string FirstDrawTest::fan_;
bool FirstDrawTest::complete_ = false;

// The background presented, and not yet the picture: the bottom row, where the files'
// red markers go, is still white.
std::string BackgroundOnly(const Image& image) {
    if (image.width < 768 || image.height < 768) {
        return "client area smaller than 768 x 768";
    }
    return CheckUniform(image, 0, 760, 768, 768, kWhite, 0);
}

// Fault: a first draw of a large tree ignores Escape and close requests until it ends
// (the program is deaf for as long as it draws), or the window stays black meanwhile.
TEST_P(FirstDrawTest, QuitDuringTheDrawEndsWithStatusZeroAtOnce) {
    ASSERT_TRUE(complete_) << "cannot write the tree of " << kFiles << " files";
    RunOptions options;
    options.args = {fan_};
    Run(options);
    // Sanitizer builds on two cores scan many times slower than usual.
    WindowId window = WaitWindow(60000);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitPicture(window, BackgroundOnly, 2000))
        << "no background while the picture is drawn\n"
        << Diagnostics();

    const auto asked = std::chrono::steady_clock::now();
    if (GetParam().how == Quit::Escape) {
        ASSERT_TRUE(X().PressKey(window, "Escape"));
    } else {
        ASSERT_TRUE(X().RequestClose(window));
    }
    std::optional<int> status = WaitExit(10000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - asked)
                        .count();
    ASSERT_TRUE(status.has_value()) << "still running\n" << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status) << "\n"
                                                                 << Diagnostics();
    EXPECT_LE(ms, kBoundMs) << "the quit was answered after " << ms << " ms";
}

INSTANTIATE_TEST_SUITE_P(Ways, FirstDrawTest,
                         ::testing::Values(QuitCase{"Escape", Quit::Escape},
                                           QuitCase{"CloseRequest", Quit::CloseRequest}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
