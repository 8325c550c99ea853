#include "sdl_video.h"

#include <SDL.h>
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

} // namespace sdl_video
