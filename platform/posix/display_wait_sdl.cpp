// Waiting for the window system without SDL's own wait: SDL_WaitEvent wakes itself by
// sending an X event to the window from a second connection, which can reach the server
// after the window is gone and end the program with an X error. Waiting on the
// display's connection instead needs no message at all.
#include <SDL_syswm.h>
#include <cerrno>
#include <poll.h>

#include "window_sdl.h"

namespace sdl_layer {

void WaitForDisplay(HWND window, int timeoutMs) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window->sdl, &info) && info.subsystem == SDL_SYSWM_X11) {
        pollfd connection{ConnectionNumber(info.info.x11.display), POLLIN, 0};
        // A signal cuts the wait short (EINTR), which is what the caller wants.
        poll(&connection, 1, timeoutMs);
        return;
    }
    // Other drivers (the offscreen one of the tests) have nothing to wait on: look again
    // soon.
    SDL_Delay(timeoutMs < 10 ? timeoutMs : 10);
}

} // namespace sdl_layer
