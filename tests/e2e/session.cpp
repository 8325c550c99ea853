/*
 * The fixture of the end-to-end tests, with the pixel checks they share. SetUp makes a scratch
 * directory, starts an X server in it and connects a client; Run then starts a copy of the viewer
 * against that server, with an environment built for the test. From there WaitWindow, WaitPicture
 * and WaitLaunches poll the screen or the launch log, and give up early once the viewer has ended.
 * Diagnostics adds the viewer's state, its stderr and the open windows to failure messages.
 */
#include "session.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>

const char* Programs::Viewer() {
    return E2E_VIEWER;
}
const char* Programs::DisplayStub() {
    return E2E_DISPLAY_STUB;
}
const char* Programs::Xvfb() {
    return E2E_XVFB;
}

namespace {

using Clock = std::chrono::steady_clock;

// Clamps before scaling, because the sums made by Shade can pass 1 and would not fit in a byte:
// 1.2 gives 255. Halves round up, so 0.5 (127.5) gives 128.
std::uint8_t level(double v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<std::uint8_t>(std::lround(v * 255));
}

} // namespace

// Each channel is a tenth brighter than the one before until it reaches the top: Shade(0.4) is
// (102, 128, 153), Shade(1) is plain white.
Rgb Shade(double c) {
    return {level(c), level(c + 0.1), level(c + 0.2)};
}

// Whether the process `pid` holds a descriptor on `path` (the scan's top folder, open from
// the start to the end of a scan on one thread).
bool HoldsDescriptorOn(pid_t pid, const std::string& path) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    // Given an error code, the iterator does not throw when the folder cannot be opened, as for a
    // process already gone; the range is then empty and the answer false.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code unreadable;
        // A descriptor can close between the listing and this read. The link then reads as an
        // empty path, which does not match, and the search goes on. `path` must be spelled as the
        // kernel gives it: absolute, with symbolic links resolved.
        if (std::filesystem::read_symlink(entry.path(), unreadable) == path) {
            return true;
        }
    }
    return false;
}

bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(Rgb c) {
    std::ostringstream out;
    out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
    return out.str();
}

std::string CheckUniform(const Image& image, int x0, int y0, int x1, int y1, Rgb colour,
                         int tolerance) {
    // x1 and y1 are exclusive: 384, 0, 768, 384 covers columns 384 to 767 and rows 0 to 383. Too
    // small a picture is reported here, before any pixel outside it is read.
    if (x1 > image.width || y1 > image.height) {
        return "picture is only " + std::to_string(image.width) + "x" +
               std::to_string(image.height);
    }
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!Near(image.At(x, y), colour, tolerance)) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << ") is " << Describe(image.At(x, y))
                    << ", expected " << Describe(colour);
                return out.str();
            }
        }
    }
    return "";
}

void E2ETest::SetUp() {
    scratch_ = std::make_unique<TempTree>();
    // The three folders are siblings, so the copied programs, the logs and the working files never
    // appear in the tree being scanned.
    root_ = scratch_->path() + "/tree";
    work_ = scratch_->path() + "/work";
    bin_ = scratch_->path() + "/bin";
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(work_);
    std::filesystem::create_directories(bin_);
    ASSERT_TRUE(server_.Start(Programs::Xvfb(), scratch_->path() + "/xvfb.log"))
        << server_.Error() << "\n"
        << readFile(scratch_->path() + "/xvfb.log");
    // The display name comes from the running server, so the client can only be opened after
    // Start.
    ASSERT_TRUE(client_.Open(server_.Display())) << "no XTest connection to " << Display();
}

void E2ETest::TearDown() {
    // The viewer ends before the server it draws on, and the scratch directory goes last because
    // the logs of both are in it.
    viewer_.kill();
    client_.Close();
    server_.Stop();
    scratch_.reset();
}

void E2ETest::Run(const RunOptions& options) {
    // A copy, so that the program found beside the viewer is the tests' and no other.
    const std::string viewer = bin_ + "/disktree";
    copyProgram(Programs::Viewer(), viewer);
    if (options.stubBesideViewer) {
        copyProgram(Programs::DisplayStub(), bin_ + "/afficher");
    }
    if (options.writeChemin) {
        writeFile(work_ + "/chemin.txt", root_ + "\n");
    }

    ProcessOptions spawn;
    spawn.argv = {viewer};
    spawn.argv.insert(spawn.argv.end(), options.args.begin(), options.args.end());
    // `env` refers to the list inside `spawn`, so the edits below reach the child. Display and log
    // settings of the tests' own session are left out first, so that none of them leaks into the
    // viewer.
    std::vector<std::string>& env = spawn.env.emplace(
        inheritedEnvironment({"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XAUTHORITY",
                              kLaunchLogVariable, kLaunchSleepVariable}));
    setVariable(env, "DISPLAY", server_.Display());
    // Mesa's software renderer reads this variable; 0 makes it draw without worker threads.
    setVariable(env, "LP_NUM_THREADS", "0");
    setVariable(env, kLaunchLogVariable, LaunchLogPath());
    // In a sanitizer build the GL driver's one-time allocations, made in a module it
    // unloads before exit, would fail every run at exit and cannot be told apart from ours.
    // Memory errors still end the viewer with a failure status; the unit tests check leaks.
    setVariable(env, "LSAN_OPTIONS", "detect_leaks=0");
    // Applied last, so a test can replace a variable set above, or remove it with an entry that
    // has no value.
    for (const auto& [name, value] : options.env) {
        if (value) {
            setVariable(env, name, *value);
        } else {
            removeVariable(env, name);
        }
    }
    spawn.cwd = work_;
    spawn.stdoutPath = scratch_->path() + "/viewer.out";
    // ViewerStderr and Diagnostics read viewer.err, so a test that passes its own stderrPath has
    // to read that file itself.
    spawn.stderrPath =
        options.stderrPath.empty() ? scratch_->path() + "/viewer.err" : options.stderrPath;
    ASSERT_TRUE(viewer_.start(spawn)) << "cannot fork the viewer";
}

std::string E2ETest::ViewerStderr() const {
    return readFile(scratch_->path() + "/viewer.err");
}

std::string E2ETest::Diagnostics() {
    std::ostringstream out;
    // A timeout of 0 only polls, so this can be called while the viewer runs.
    if (auto status = viewer_.wait(0)) {
        out << "viewer ended: " << describeStatus(*status) << "\n";
    } else {
        out << "viewer still running\n";
    }
    out << "viewer stderr: [" << ViewerStderr() << "]\nwindows:";
    for (const std::string& title : client_.TopLevelTitles()) {
        out << " \"" << title << "\"";
    }
    return out.str();
}

WindowId E2ETest::WaitWindow(int timeoutMs) {
    WindowId window = client_.FindWindow(kTitle, timeoutMs, [this] { return viewer_.running(); });
    if (window == 0) {
        // This records the failure but does not stop the test; callers still have to check for 0.
        ADD_FAILURE() << "no viewable window titled \"" << kTitle << "\"\n" << Diagnostics();
    }
    return window;
}

std::optional<Image> E2ETest::WaitPicture(WindowId window,
                                          const std::function<std::string(const Image&)>& check,
                                          int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Holds the latest reason for refusal, so the failure tells what was still wrong at the end;
    // this first text remains if no shot succeeded.
    std::string complaint = "no picture of the window";
    for (;;) {
        if (std::optional<Image> image = client_.Shot(window)) {
            complaint = check(*image);
            if (complaint.empty()) {
                return image;
            }
        }
        // Tested after the shot, so at least one picture is tried even when the time is already
        // up.
        if (Clock::now() >= deadline || !viewer_.running()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << complaint << "\n" << Diagnostics();
    return std::nullopt;
}

bool E2ETest::WaitFirstFrame(WindowId window, int timeoutMs) {
    return WaitPicture(
               window,
               [](const Image& image) -> std::string {
                   if (image.width < 768 || image.height < 768) {
                       return "picture is only " + std::to_string(image.width) + "x" +
                              std::to_string(image.height);
                   }
                   // Neither the white of a cleared frame nor the black of a
                   // window that has shown nothing yet.
                   const Rgb tile = image.At(576, 192);
                   // (576, 192) is the middle of the top-right quarter of a 768 x 768 picture,
                   // where the treemap is drawn. The wait therefore needs a tree whose tile at
                   // that point is neither pure white nor pure black.
                   return Near(tile, kWhite, 0) || Near(tile, kBlack, 0) ? "treemap not drawn yet"
                                                                         : "";
               },
               timeoutMs)
        .has_value();
}

std::vector<Launch> E2ETest::WaitLaunches(std::size_t count, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
        std::size_t ended = 0;
        for (const Launch& launch : launches) {
            ended += launch.ended ? 1 : 0;
        }
        // Launches count once they have ended, so a display program still asleep keeps this
        // waiting. On timeout, or when the viewer has ended, the launches read so far are returned
        // with no failure recorded; the caller checks how many came.
        if (ended >= count || Clock::now() >= deadline || !viewer_.running()) {
            return launches;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void E2ETest::QuitWithEscape(WindowId window) {
    // The key needs the keyboard focus, which a window loses when it is unmapped and mapped again;
    // such tests send a close request instead.
    ASSERT_TRUE(client_.PressKey(window, "Escape"));
    std::optional<int> status = WaitExit();
    ASSERT_TRUE(status.has_value()) << "Escape did not end the viewer\n" << Diagnostics();
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; an end by
    // signal fails here too.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status) << "\n"
                                                                 << Diagnostics();
}
