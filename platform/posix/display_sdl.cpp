// The display check on POSIX: SDL's video subsystem started and stopped again, with the
// driver the window layer will ask for.
#include "display.h"

#include <SDL.h>

#include "sdl_video.h"

std::string DisplayProblem() {
    std::string problem;
    if (!sdl_video::Start(problem)) {
        return problem;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {};
}
