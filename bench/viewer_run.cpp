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

#include "process.h"

namespace fs = std::filesystem;

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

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

double peakRss(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) * 1024;
        }
    }
    return 0;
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

Window findTitled(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
                return w;
            }
        }
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            found = findTitled(d, children[i], title);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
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

void movePointer(Display* d, Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XSync(d, False);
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
    const double started = now();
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
            w = findTitled(d, DefaultRootWindow(d), "OpenGL Sample");
        }
        if (w && painted(d, w)) {
            break;
        }
        if (now() - started > 600) {
            f.error = "no first frame in 10 minutes";
            viewerProcess.kill();
            XCloseDisplay(d);
            return f;
        }
        sleepMs(5);
    }
    f.firstFrameSeconds = now() - started;

    // Idle: nothing happens for 3 s once the first frame has settled.
    sleepMs(500);
    const long long before = cpuTicks(pid);
    const double from = now();
    sleepMs(3000);
    const long long after = cpuTicks(pid);
    f.idleCpuPercent =
        100.0 * static_cast<double>(after - before) / sysconf(_SC_CLK_TCK) / (now() - from);

    // Clicks in the treemap's first strip: the press until afficher writes its start.
    movePointer(d, w, 400, 100);
    std::vector<double> clicks;
    for (int i = 0; i < 3; ++i) {
        const std::size_t had = readStarts(starts).size();
        const double pressed = now();
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        while (readStarts(starts).size() == had && now() - pressed < 60) {
            sleepMs(1);
        }
        const std::vector<double> all = readStarts(starts);
        if (all.size() > had) {
            clicks.push_back((all.back() - pressed) * 1000);
        }
        sleepMs(200);
    }
    std::sort(clicks.begin(), clicks.end());
    f.clickMs = clicks.empty() ? -1 : clicks[clicks.size() / 2];
    f.peakRssBytes = peakRss(pid);

    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    const double pressed = now();
    XTestFakeKeyEvent(d, escape, True, CurrentTime);
    XTestFakeKeyEvent(d, escape, False, CurrentTime);
    XFlush(d);
    while (viewerProcess.running() && now() - pressed < 120) {
        sleepMs(1);
    }
    f.escapeMs = (now() - pressed) * 1000;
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
    const double started = now();
    if (!viewerProcess.start(options)) {
        XCloseDisplay(d);
        return -1;
    }
    Window w = 0;
    while (!w && viewerProcess.running() && now() - started < 600) {
        w = findTitled(d, DefaultRootWindow(d), "OpenGL Sample");
        sleepMs(2);
    }
    double ms = -1;
    if (w) {
        sleepMs(50); // well inside the first draw
        movePointer(d, w, 400, 100);
        *during = !painted(d, w);
        const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
        const double pressed = now();
        XTestFakeKeyEvent(d, escape, True, CurrentTime);
        XTestFakeKeyEvent(d, escape, False, CurrentTime);
        XFlush(d);
        while (viewerProcess.running() && now() - pressed < 120) {
            sleepMs(1);
        }
        ms = (now() - pressed) * 1000;
    }
    if (viewerProcess.running()) {
        viewerProcess.kill();
        ms = -1;
    }
    XCloseDisplay(d);
    fs::remove_all(dir);
    return ms;
}
