#include "sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <cstdlib>

namespace {

bool NonEmpty(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

namespace sdl_video {

bool ChooseDriver(std::string& problem) {
    if (NonEmpty("SDL_VIDEODRIVER")) {
        return true;
    }
    if (!NonEmpty("DISPLAY") && !NonEmpty("WAYLAND_DISPLAY")) {
        problem = "no display (DISPLAY is not set)";
        return false;
    }
    // Wayland only when it is there: its client library complains on stderr otherwise.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, NonEmpty("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    return true;
}

bool Start(std::string& problem) {
    if (!ChooseDriver(problem)) {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = std::string("no display: ") + SDL_GetError();
        return false;
    }
    return true;
}

void WaitForDisplay(SDL_Window* window, int timeoutMs) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        pollfd connection{ConnectionNumber(info.info.x11.display), POLLIN, 0};
        // A signal cuts the wait short (EINTR), which is what the callers want.
        poll(&connection, 1, timeoutMs);
        return;
    }
    // Other drivers (the offscreen one of the tests) have nothing to wait on: look again
    // soon.
    SDL_Delay(timeoutMs < 10 ? timeoutMs : 10);
}

int DisplayDescriptor(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        return ConnectionNumber(info.info.x11.display);
    }
    return -1;
}

} // namespace sdl_video
