// The setting of the end-to-end tests of the Windows programs, driven from Linux: one
// private Xvfb with the openbox window manager and one Wine prefix of the suite's own,
// made with that display (a prefix first started without one breaks later GUI runs), set
// up once for the whole suite since Wine's first start takes seconds. Without a window
// manager Wine delivers no Escape and DestroyWindow waits 2 s.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "temp_tree.h"
#include "xclient.h"
#include "xserver.h"

// Programs of the builds, set by CMake.
struct WinePrograms {
    static std::string WindowsBin(); // the folder of the Windows build's programs
    static const char* Wine();
    static const char* Openbox();
    static const char* Xvfb();
    static const char* LinuxViewer();
};

class WineSession {
  public:
    // Starts the server, the window manager and the prefix; false with the reason in
    // Error().
    bool Start();
    // Ends every Wine process of the prefix, the window manager and the server.
    void Stop();

    const std::string& Error() const { return error_; }
    const std::string& Display() const { return server_.Display(); }
    const std::string& Scratch() const { return scratch_->path(); }

    // The environment of a Wine program here, with `extra` "NAME=value" entries.
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;

    // Runs `argv` (a Windows program and its arguments) under Wine to its end.
    Captured RunToEnd(const std::vector<std::string>& argv, int timeoutMs,
                      const std::string& cwd = {}) const;

    // Starts `argv` under Wine, its output sent to files in `outputPrefix`.out and .err.
    bool Launch(Process& process, const std::vector<std::string>& argv, const std::string& cwd,
                const std::string& outputPrefix, const std::vector<std::string>& extra = {}) const;

  private:
    std::unique_ptr<TempTree> scratch_;
    XServer server_;
    Process openbox_;
    std::string prefix_;
    std::string error_;
};

// A viewable window titled exactly `title` at any depth below the root (a window manager
// puts the client window inside a frame of its own); 0 when none appears in `timeoutMs`.
WindowId FindTitledWindow(const std::string& display, const std::string& title, int timeoutMs);

// The Windows path Wine gives the Linux path `path` (drive Z: is the root).
std::string WindowsPath(const std::string& path);
