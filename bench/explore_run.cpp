/*
 * Drives the viewer from outside: starts it as a child process, sends it pointer moves and keys
 * through the X server, and times how long its treemap takes to change. `until` compares fresh
 * grabs of the quadrant with a picture kept from before, so each step needs a settled reference
 * picture taken first. The steps build on each other: the picture of the root serves for going in
 * and coming back, and that of the folder for the second entry. Failures after the start go
 * through `fail`, which ends the child and closes the display.
 */
#include "explore_run.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_util.h"
#include "x_window.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The pixels of the treemap's quadrant (the upper right), or empty.
std::vector<unsigned long> treemapPixels(Display* d, Window w) {
    // Row by row, 384 to a row: the pixel at (x, y) of the quadrant is at y * 384 + x. An empty
    // result means that the grab failed, which callers must tell apart from a picture.
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(d, w, 384, 0, 384, 384, AllPlanes, ZPixmap);
    if (!image) {
        return pixels;
    }
    // The raw rows, compared as they are: polling must cost little beside what it times.
    pixels.resize(384 * 384);
    if (image->bits_per_pixel == 32) {
        // Rows are found through bytes_per_line, since X may pad them. The mask drops the top
        // byte, which holds no colour and could make equal pictures compare as different.
        for (int y = 0; y < 384; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < 384; ++x) {
                pixels[static_cast<std::size_t>(y) * 384 + x] = row[x] & 0xFFFFFF;
            }
        }
    } else {
        for (int y = 0; y < 384; ++y) {
            for (int x = 0; x < 384; ++x) {
                pixels[static_cast<std::size_t>(y) * 384 + x] = XGetPixel(image, x, y) & 0xFFFFFF;
            }
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool painted(const std::vector<unsigned long>& pixels) {
    // (576, 192): a treemap shade, neither a cleared frame's white nor a new window's black.
    if (pixels.empty()) {
        return false;
    }
    // The quadrant starts at x = 384, so window point (576, 192) is (192, 192) here, at index 192
    // * 384 + 192 = 73920.
    const unsigned long p = pixels[192 * 384 + 192];
    return p != 0xFFFFFF && p != 0;
}

// Sends a full press and release, then waits in XSync until the server has handled both; without a
// flush they could stay in the client's buffer while the caller is already timing.
void key(Display* d, KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

// Seconds until the treemap's quadrant `differs` (or equals) `from`; -1 after `limit` s.
double until(Display* d, Window w, const std::vector<unsigned long>& from, bool differs,
             double limit, std::vector<unsigned long>* seen = nullptr) {
    const double start = MonotonicSeconds();
    // There is no sleep between looks, so the resolution is the cost of one grab, which PollMs
    // measures. A failed grab is passed over; otherwise its empty result would count as a changed
    // picture.
    while (MonotonicSeconds() - start < limit) {
        std::vector<unsigned long> pixels = treemapPixels(d, w);
        if (!pixels.empty() && (pixels != from) == differs) {
            const double spent = MonotonicSeconds() - start;
            if (seen) {
                *seen = std::move(pixels);
            }
            return spent;
        }
    }
    return -1;
}

// waitpid gives 0 while the child lives. The call that finds it ended also reaps it, and later
// calls then return -1, so the answer stays false.
bool running(pid_t pid, int* status) {
    return waitpid(pid, status, WNOHANG) == 0;
}

} // namespace

ExploreFigures RunExplore(const std::string& viewer, const std::string& root,
                          const std::string& scratch) {
    ExploreFigures f;
    const fs::path dir = fs::path(scratch) / "explore-run";
    // Clears what an earlier run left; copy_file throws when its target already exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(viewer, dir / "disktree");
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        f.error = "no X display (run under xvfb-run)";
        return f;
    }
    // An inherited LP_NUM_THREADS is left out before ours is added, so that the child does not get
    // two values. The setting makes Mesa's software renderer draw without worker threads.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0) {
            env.push_back(*e);
        }
    }
    env.push_back("LP_NUM_THREADS=0");
    // Holds pointers into the strings of `env`, so `env` must not change from here until the
    // spawn.
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const std::string program = (dir / "disktree").string();
    const std::string option = "--explore";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()),
                    const_cast<char*>(root.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Silences the child's standard output; its stderr stays that of the benchmark.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const double started = MonotonicSeconds();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // posix_spawn returns the error number itself, so it is this value and not errno that is
        // turned into text.
        f.error = std::string("cannot start the viewer: ") + std::strerror(spawned);
        XCloseDisplay(d);
        return f;
    }
    int status = 0;
    Window w = 0;
    std::vector<unsigned long> rootPicture;
    // Kills and reaps the child before returning, so that a failed run leaves no viewer behind to
    // disturb the next one.
    auto fail = [&](const char* why) {
        f.error = why;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        XCloseDisplay(d);
        return f;
    };
    for (;;) {
        if (!running(pid, &status)) {
            return fail("the viewer ended before its views");
        }
        // Searched for until found, then kept, so the window's time is set once. The picture is
        // tested in the same round, since the views may already be there.
        if (!w && (w = FindTitled(d, DefaultRootWindow(d), "OpenGL Sample")) != 0) {
            f.windowSeconds = MonotonicSeconds() - started;
        }
        if (w && painted(rootPicture = treemapPixels(d, w))) {
            break;
        }
        if (MonotonicSeconds() - started > 600) {
            return fail("no views in 10 minutes");
        }
        SleepMs(2);
    }
    f.viewsSeconds = MonotonicSeconds() - started;
    // `painted` looks at a single pixel, so the rest of the picture gets time to settle before it
    // becomes the reference.
    SleepMs(300);
    rootPicture = treemapPixels(d, w);

    // Pointer moves between points of the treemap far apart: each moves the outline.
    const int points[][2] = {{400, 20}, {740, 360}, {560, 40}, {420, 300}, {700, 100}};
    std::vector<double> moves;
    std::vector<unsigned long> before = rootPicture;
    // Twenty moves go round the five points, four times each. A move without a visible change
    // within 5 s adds no sample and leaves `before` as it was.
    for (int i = 0; i < 20; ++i) {
        const int* p = points[i % 5];
        const double pressed = MonotonicSeconds();
        MovePointer(d, w, p[0], p[1]);
        std::vector<unsigned long> after;
        const double spent = until(d, w, before, true, 5, &after);
        if (spent >= 0) {
            // Counted from before MovePointer, so sending the move is included; `spent` starts
            // later and serves here just to tell success from a timeout.
            moves.push_back((MonotonicSeconds() - pressed) * 1000);
            SleepMs(50);
            before = treemapPixels(d, w);
        }
    }
    std::sort(moves.begin(), moves.end());
    // With all twenty samples this is index 10 of the sorted times, the upper of the two middle
    // ones; -1 stands for no samples.
    f.moveMs = moves.empty() ? -1 : moves[moves.size() / 2];
    f.moveMaxMs = moves.empty() ? -1 : moves.back();

    // Keys with the pointer in the panel (no outline), the largest folder selected first.
    MovePointer(d, w, 200, 300);
    SleepMs(200);
    // Taken again because the pointer has left the treemap: the earlier picture may hold an
    // outline, and the return from the folder is recognised by an exact match with this one.
    rootPicture = treemapPixels(d, w);
    double pressed = MonotonicSeconds();
    key(d, XK_Return);
    if (until(d, w, rootPicture, true, 600) < 0) {
        return fail("Enter showed no other picture");
    }
    f.intoMs = (MonotonicSeconds() - pressed) * 1000;
    SleepMs(300);
    // Kept after the pause as the finished picture of the folder; the second Enter is timed until
    // exactly this picture is back, not merely until something changes.
    const std::vector<unsigned long> folderPicture = treemapPixels(d, w);
    pressed = MonotonicSeconds();
    key(d, XK_BackSpace);
    if (until(d, w, rootPicture, false, 60) < 0) {
        return fail("BackSpace did not give the root's picture back");
    }
    f.backMs = (MonotonicSeconds() - pressed) * 1000;
    SleepMs(300);
    pressed = MonotonicSeconds();
    key(d, XK_Return);
    if (until(d, w, folderPicture, false, 600) < 0) {
        return fail("Enter again did not give the folder's picture");
    }
    f.againMs = (MonotonicSeconds() - pressed) * 1000;
    // Has to be read before Escape, as the figure goes away with the process.
    f.peakRssBytes = PeakRss(pid);

    key(d, XK_Escape);
    pressed = MonotonicSeconds();
    // Waits up to 120 s for the end. When the loop stops because the child ended, it has been
    // reaped already and the check below sees -1, not 0.
    while (running(pid, &status) && MonotonicSeconds() - pressed < 120) {
        SleepMs(1);
    }
    if (running(pid, &status)) {
        return fail("Escape did not end the viewer");
    }
    f.ok = true;
    XCloseDisplay(d);
    fs::remove_all(dir);
    return f;
}

double PollMs() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        return -1;
    }
    const Window root = DefaultRootWindow(d);
    const double start = MonotonicSeconds();
    // Averages 50 grabs of the same size as the treemap's quadrant, taken from the root window so
    // that no viewer is needed: 0.1 s in all would give 2 ms a look.
    for (int i = 0; i < 50; ++i) {
        XImage* image = XGetImage(d, root, 0, 0, 384, 384, AllPlanes, ZPixmap);
        if (image) {
            XDestroyImage(image);
        }
    }
    const double spent = (MonotonicSeconds() - start) / 50 * 1000;
    XCloseDisplay(d);
    return spent;
}
