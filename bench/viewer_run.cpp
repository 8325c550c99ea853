#include "viewer_run.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_util.h"
#include "process.h"
#include "x_window.h"

namespace fs = std::filesystem;

namespace {

// Ticks of CPU (user + system) the process has used.
long long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // After the name: state is field 0; utime and stime are fields 11 and 12.
    return fields.size() > 12 ? std::stoll(fields[11]) + std::stoll(fields[12]) : -1;
}

std::vector<double> readStarts(const std::string& path) {
    std::vector<double> starts;
    std::ifstream in(path);
    long long ns;
    while (in >> ns) {
        starts.push_back(static_cast<double>(ns) * 1e-9);
    }
    return starts;
}

bool painted(Display* d, Window w) {
    XImage* image = XGetImage(d, w, 576, 192, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    // A treemap shade: neither the white of a cleared frame nor the black of a window
    // that has shown nothing yet.
    return pixel != 0xFFFFFF && pixel != 0;
}

// A window walked while the viewer of the last run takes its own down is gone between
// two requests: that is no reason to end the bench.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// The viewer copied beside the recording afficher in a scratch folder below `scratch`,
// with chemin.txt naming `root`; the options to start it as a user does.
ProcessOptions viewerRun(const std::string& viewer, const std::string& stub,
                         const std::string& root, const std::string& scratch, fs::path* dir,
                         std::string* starts) {
    *dir = fs::path(scratch) / "run";
    fs::remove_all(*dir);
    fs::create_directories(*dir / "bin");
    fs::create_directories(*dir / "work");
    fs::copy_file(viewer, *dir / "bin" / "disktree");
    fs::copy_file(stub, *dir / "bin" / "afficher");
    std::ofstream(*dir / "work" / "chemin.txt") << root << "\n";
    *starts = (*dir / "starts").string();
    ProcessOptions options;
    options.argv = {(*dir / "bin" / "disktree").string()};
    options.env = inheritedEnvironment({});
    setVariable(*options.env, "LP_NUM_THREADS", "0");
    setVariable(*options.env, "DISKTREE_BENCH_STARTS", *starts);
    options.cwd = (*dir / "work").string();
    options.shareStderr = true;
    return options;
}

// Presses Escape, then waits (two minutes at most) for the viewer to end: the ms it took.
double escapeUntilEnd(Display* d, Process& viewer) {
    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    const double pressed = MonotonicSeconds();
    XTestFakeKeyEvent(d, escape, True, CurrentTime);
    XTestFakeKeyEvent(d, escape, False, CurrentTime);
    XFlush(d);
    while (viewer.running() && MonotonicSeconds() - pressed < 120) {
        SleepMs(1);
    }
    return (MonotonicSeconds() - pressed) * 1000;
}

} // namespace

ViewerFigures RunViewer(const std::string& viewer, const std::string& stub, const std::string& root,
                        const std::string& scratch) {
    ViewerFigures f;
    fs::path dir;
    std::string starts;
    const ProcessOptions options = viewerRun(viewer, stub, root, scratch, &dir, &starts);

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        f.error = "no X display (run under xvfb-run)";
        return f;
    }
    XSetErrorHandler(ignoreXError);
    Process viewerProcess;
    const double started = MonotonicSeconds();
    if (!viewerProcess.start(options)) {
        f.error = std::string("cannot start the viewer: ") + std::strerror(errno);
        XCloseDisplay(d);
        return f;
    }
    const pid_t pid = viewerProcess.pid();
    Window w = 0;
    for (;;) {
        if (!viewerProcess.running()) {
            f.error = "the viewer ended before its first frame";
            XCloseDisplay(d);
            return f;
        }
        if (!w) {
            w = FindTitled(d, DefaultRootWindow(d), "OpenGL Sample");
        }
        if (w && painted(d, w)) {
            break;
        }
        if (MonotonicSeconds() - started > 600) {
            f.error = "no first frame in 10 minutes";
            viewerProcess.kill();
            XCloseDisplay(d);
            return f;
        }
        SleepMs(5);
    }
    f.firstFrameSeconds = MonotonicSeconds() - started;

    // Idle: nothing happens for 3 s once the first frame has settled.
    SleepMs(500);
    const long long before = cpuTicks(pid);
    const double from = MonotonicSeconds();
    SleepMs(3000);
    const long long after = cpuTicks(pid);
    f.idleCpuPercent = 100.0 * static_cast<double>(after - before) / sysconf(_SC_CLK_TCK) /
                       (MonotonicSeconds() - from);

    // Clicks in the treemap's first strip: the press until afficher writes its start.
    MovePointer(d, w, 400, 100);
    std::vector<double> clicks;
    for (int i = 0; i < 3; ++i) {
        const std::size_t had = readStarts(starts).size();
        const double pressed = MonotonicSeconds();
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        while (readStarts(starts).size() == had && MonotonicSeconds() - pressed < 60) {
            SleepMs(1);
        }
        const std::vector<double> all = readStarts(starts);
        if (all.size() > had) {
            clicks.push_back((all.back() - pressed) * 1000);
        }
        SleepMs(200);
    }
    std::sort(clicks.begin(), clicks.end());
    f.clickMs = clicks.empty() ? -1 : clicks[clicks.size() / 2];
    f.peakRssBytes = PeakRss(pid);

    f.escapeMs = escapeUntilEnd(d, viewerProcess);
    if (viewerProcess.running()) {
        viewerProcess.kill();
        f.error = "Escape did not end the viewer";
    } else {
        f.ok = true;
    }
    XCloseDisplay(d);
    fs::remove_all(dir);
    return f;
}

double EscapeDuringFirstDraw(const std::string& viewer, const std::string& stub,
                             const std::string& root, const std::string& scratch, bool* during) {
    *during = false;
    fs::path dir;
    std::string starts;
    const ProcessOptions options = viewerRun(viewer, stub, root, scratch, &dir, &starts);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        return -1;
    }
    XSetErrorHandler(ignoreXError);
    Process viewerProcess;
    const double started = MonotonicSeconds();
    if (!viewerProcess.start(options)) {
        XCloseDisplay(d);
        return -1;
    }
    Window w = 0;
    while (!w && viewerProcess.running() && MonotonicSeconds() - started < 600) {
        w = FindTitled(d, DefaultRootWindow(d), "OpenGL Sample");
        SleepMs(2);
    }
    double ms = -1;
    if (w) {
        SleepMs(50); // well inside the first draw
        MovePointer(d, w, 400, 100);
        *during = !painted(d, w);
        ms = escapeUntilEnd(d, viewerProcess);
    }
    if (viewerProcess.running()) {
        viewerProcess.kill();
        ms = -1;
    }
    XCloseDisplay(d);
    fs::remove_all(dir);
    return ms;
}
