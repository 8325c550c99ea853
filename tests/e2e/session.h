// The test fixture of every end-to-end test: a private X server, a scratch area with the
// tree to scan, the viewer's working directory and a bin folder holding a copy of the
// viewer (with the recording display program beside it), and the viewer's process.
// Everything is torn down after each test, whatever the test did.
#pragma once

#include <functional>
#include <sys/types.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "temp_tree.h"
#include "launch_log.h"
#include "process.h"
#include "xclient.h"
#include "xserver.h"

// Programs of the build, set by CMake.
struct Programs {
    static const char* Viewer();
    static const char* DisplayStub();
    static const char* Xvfb();
};

inline constexpr const char* kTitle = "OpenGL Sample";
inline constexpr const char* kNoZone = "erreur_zone_non_reconnue";
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlack{0, 0, 0};

// The colour of a shade level as the views paint it, in 8-bit channels.
Rgb Shade(double c);

// Empty when every pixel of the rectangle [x0, x1) x [y0, y1) is `colour` within `tolerance`
// per channel, else where it first is not.
std::string CheckUniform(const Image& image, int x0, int y0, int x1, int y1, Rgb colour,
                         int tolerance = 2);

bool Near(Rgb a, Rgb b, int tolerance = 2);

// Whether the process `pid` holds a descriptor on `path` (the scan's top folder, open from
// the start to the end of a scan on one thread).
bool HoldsDescriptorOn(pid_t pid, const std::string& path);
std::string Describe(Rgb c);

struct RunOptions {
    bool writeChemin = true;       // chemin.txt names Root(); false: no chemin.txt at all
    bool stubBesideViewer = true;  // the recording display program sits in Bin()
    std::vector<std::string> args; // the viewer's arguments
    std::string stderrPath;        // where the viewer's stderr goes; empty: ViewerStderr()
    // Variables changed for the viewer: a value, or nothing to remove the variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

class E2ETest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Root() const { return root_; }
    const std::string& Work() const { return work_; }
    const std::string& Bin() const { return bin_; }
    std::string Scratch() const { return scratch_->path(); }
    std::string LaunchLogPath() const { return scratch_->path() + "/launches"; }
    const std::string& Display() const { return server_.Display(); }

    // Starts the copy of the viewer in Work(); a failure to fork fails the test.
    void Run(const RunOptions& options = {});

    // The viewer's window once it is viewable, or 0 (with a test failure) when the viewer
    // exits or no window appears in time.
    WindowId WaitWindow(int timeoutMs = 15000);

    // Polls the window's picture until `check` returns "" and returns that picture; on
    // timeout, adds a failure with the last complaint and returns nothing.
    std::optional<Image> WaitPicture(WindowId window,
                                     const std::function<std::string(const Image&)>& check,
                                     int timeoutMs = 10000);

    // Waits for the treemap to be on screen: pixel (576, 192) a shade, not white or black.
    bool WaitFirstFrame(WindowId window, int timeoutMs = 10000);

    // The viewer's wait status, or nothing if it is still running after `timeoutMs`.
    std::optional<int> WaitExit(int timeoutMs = 10000) { return viewer_.wait(timeoutMs); }

    // Polls the launch log until `count` launches have ended.
    std::vector<Launch> WaitLaunches(std::size_t count, int timeoutMs = 10000);

    // Quits the viewer with Escape and expects exit status 0.
    void QuitWithEscape(WindowId window);

    std::string ViewerStderr() const;

    // What went wrong, for failure messages: the viewer's stderr and the windows on screen.
    std::string Diagnostics();

    XClient& X() { return client_; }
    Process& Viewer() { return viewer_; }

  private:
    std::unique_ptr<TempTree> scratch_;
    std::string root_, work_, bin_;
    XServer server_;
    XClient client_;
    Process viewer_;
};
