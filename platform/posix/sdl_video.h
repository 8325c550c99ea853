// Private to the POSIX backend: how the units that open SDL windows of their own pick the
// video driver, the same way the program's window layer does.
#pragma once

#include <string>

namespace sdl_video {

// Left alone, SDL falls back to an invisible offscreen surface when no display answers.
// Unless SDL_VIDEODRIVER says otherwise, asks for X11 (or Wayland where it is set up).
// Returns false with `problem` set when there is plainly no display to ask.
bool ChooseDriver(std::string& problem);

// SDL_InitSubSystem(SDL_INIT_VIDEO) after ChooseDriver; false with `problem` set when
// the display does not answer.
bool Start(std::string& problem);

} // namespace sdl_video
