/*
 * Brings up a private X display, a window manager and a Wine prefix, runs programs under Wine
 * there and finds their windows by title. Start comes first: scratch folder, X server, openbox and
 * prefix follow in that order, since each needs the ones before it, and the first failure ends it
 * with the reason in error_. Launch starts a program with the variables from Environment and two
 * output files; RunToEnd adds the waiting and reads those files back. FindTitledWindow needs no
 * session, just a display name, and uses a connection of its own. Stop takes the setup down, the
 * scratch folder last.
 */
#include "wine_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "files.h"

std::string WinePrograms::WindowsBin() {
    return DISKTREE_WINDOWS_BIN;
}
const char* WinePrograms::Wine() {
    return E2E_WINE;
}
const char* WinePrograms::Openbox() {
    return E2E_OPENBOX;
}
const char* WinePrograms::Xvfb() {
    return E2E_XVFB;
}
const char* WinePrograms::LinuxViewer() {
    return E2E_LINUX_VIEWER;
}

namespace {

using Clock = std::chrono::steady_clock;

// _NET_WM_NAME (UTF-8) where the window has it, else WM_NAME.
std::string TitleOf(Display* display, Window window) {
    std::string title;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The length counts 32-bit units, so at most 16384 bytes of a title are read. A property of
    // another type than UTF8_STRING yields no data and leads to WM_NAME.
    if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        if (!title.empty()) {
            return title;
        }
    }
    XTextProperty property;
    if (XGetWMName(display, window, &property) && property.value) {
        // The bytes are taken as stored, with no conversion from the property's encoding.
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

// Depth first, a window before its children, and the first match ends the walk. A window destroyed
// meanwhile makes the Xlib calls return 0, so its branch counts as holding no match; this relies
// on IgnoreErrors being installed.
Window Search(Display* display, Window window, const std::string& wanted) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        TitleOf(display, window) == wanted) {
        return window;
    }
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            found = Search(display, children[i], wanted);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0; // windows come and go while the tree is walked
}

// True once a window manager has announced itself on the root window.
bool ManagerUp(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        return false;
    }
    // With True the atom is looked up but not created: None means that no client has named it yet,
    // so no manager can have set the property.
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    bool up = false;
    if (check != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            up = count == 1;
            XFree(data);
        }
    }
    XCloseDisplay(d);
    return up;
}

} // namespace

WindowId FindTitledWindow(const std::string& display, const std::string& title, int timeoutMs) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        return 0;
    }
    // Xlib's default handler ends the process on an error such as BadWindow. The handler is shared
    // by the whole process, hence the old one is put back before returning.
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Window found = 0;
    // The search comes before the clock check, so a timeout of 0 still looks once.
    while ((found = Search(d, DefaultRootWindow(d), title)) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Waits until the server has handled every request, so that late errors reach IgnoreErrors and
    // not the restored handler.
    XSync(d, False);
    XSetErrorHandler(old);
    XCloseDisplay(d);
    return found;
}

// Expects an absolute path: "/tmp/a" becomes "Z:\tmp\a", while a relative one would get no
// backslash after the drive.
std::string WindowsPath(const std::string& path) {
    std::string out = "Z:" + path;
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return out;
}

std::vector<std::string> WineSession::Environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = inheritedEnvironment(
        {"DISPLAY", "WINEPREFIX", "WINEDEBUG", "XAUTHORITY", "WAYLAND_DISPLAY"});
    setVariable(env, "DISPLAY", server_.Display());
    setVariable(env, "WINEPREFIX", prefix_);
    // Turns Wine's own debug messages off, which keeps them out of the .err files.
    setVariable(env, "WINEDEBUG", "-all");
    setVariable(env, "LP_NUM_THREADS", "0");
    for (const std::string& entry : extra) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c". Each entry must hold one.
        const std::size_t eq = entry.find('=');
        setVariable(env, entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

// Output goes through files, never pipes: a Wine service started along the way would hold
// a pipe open long after the program has ended.
Captured WineSession::RunToEnd(const std::vector<std::string>& argv, int timeoutMs,
                               const std::string& cwd) const {
    Captured run;
    Process process;
    // Every call writes to the same two files, so calls must not overlap, and each result is read
    // before the next run.
    const std::string output = scratch_->path() + "/run";
    if (!Launch(process, argv, cwd, output)) {
        run.err = "cannot start wine";
        return run;
    }
    std::optional<int> status = process.wait(timeoutMs);
    run.finished = status.has_value();
    // On a timeout finished is false and status is -1, but whatever the program had written so far
    // is still returned.
    run.status = status.value_or(-1);
    run.out = readFile(output + ".out");
    run.err = readFile(output + ".err");
    return run;
}

bool WineSession::Launch(Process& process, const std::vector<std::string>& argv,
                         const std::string& cwd, const std::string& outputPrefix,
                         const std::vector<std::string>& extra) const {
    ProcessOptions options;
    // Wine is the program started; the Windows program and its arguments follow as Wine's
    // arguments.
    options.argv = {WinePrograms::Wine()};
    options.argv.insert(options.argv.end(), argv.begin(), argv.end());
    options.env = Environment(extra);
    options.cwd = cwd;
    options.stdoutPath = outputPrefix + ".out";
    options.stderrPath = outputPrefix + ".err";
    return process.start(options);
}

bool WineSession::Start() {
    scratch_ = std::make_unique<TempTree>();
    // Set before anything can fail, because Stop takes an empty prefix_ to mean that there is no
    // Wine to end.
    prefix_ = scratch_->path() + "/wine";
    if (!server_.Start(WinePrograms::Xvfb(), scratch_->path() + "/xvfb.log")) {
        error_ = "Xvfb: " + server_.Error();
        return false;
    }
    ProcessOptions wm;
    wm.argv = {WinePrograms::Openbox()};
    wm.env = Environment();
    if (!openbox_.start(wm)) {
        error_ = "cannot start openbox";
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // A started openbox process may not manage windows yet, so this polls every 20 ms, and gives
    // up early if openbox exits.
    while (!ManagerUp(server_.Display())) {
        if (Clock::now() > deadline || !openbox_.running()) {
            error_ = "openbox did not come up";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The prefix, its services kept by one persistent server, and keyboard focus given
    // the way a window manager expects.
    for (const std::vector<std::string>& step :
         std::vector<std::vector<std::string>>{{"wineboot", "--init"},
                                               {"reg", "add", "HKCU\\Software\\Wine\\X11 Driver",
                                                "/v", "UseTakeFocus", "/d", "N", "/f"}}) {
        // Each step gets two minutes. Both a timeout and a nonzero exit code count as failure, and
        // the program's error output goes into the reason.
        Captured run = RunToEnd(step, 120000);
        if (!run.finished || exitCode(run.status) != 0) {
            error_ = "wine " + step[0] + " failed: " + run.err;
            return false;
        }
    }
    Process server;
    ProcessOptions persistent;
    persistent.argv = {"wineserver", "-p"};
    persistent.env = Environment();
    // With -p the server stays in the background after its last client ends, while the command
    // itself returns. Only that return is checked, not the exit status.
    if (!server.start(persistent) || !server.wait(10000)) {
        error_ = "wineserver -p did not return";
        return false;
    }
    return true;
}

void WineSession::Stop() {
    if (!prefix_.empty()) {
        Process killer;
        ProcessOptions kill;
        kill.argv = {"wineserver", "-k"};
        // The environment carries WINEPREFIX, which limits the kill to the server of this prefix.
        kill.env = Environment();
        if (killer.start(kill)) {
            killer.wait(10000);
        }
    }
    openbox_.kill();
    server_.Stop();
    // Last, since the prefix and the X server's log lie in this folder.
    scratch_.reset();
}
