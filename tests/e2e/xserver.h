// A private Xvfb for one test process: started on a display number it picks itself,
// ready for connections when Start returns, stopped (and reaped) by Stop or the destructor.
#pragma once

#include <string>

#include "process.h"

class XServer {
  public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { Stop(); }

    // Runs `xvfb` with a 1024x1024x24 screen and no TCP listener; its messages go to
    // `logPath`. Returns false, with the reason in Error(), when it is not up within
    // `timeoutMs`.
    bool Start(const std::string& xvfb, const std::string& logPath, int timeoutMs = 10000);

    // Terminates the server and waits for it; a no-op when it is not running.
    void Stop();

    // ":N" once started.
    const std::string& Display() const { return display_; }
    const std::string& Error() const { return error_; }

  private:
    Process process_;
    std::string display_;
    std::string error_;
};
