// Private to the POSIX backend: the one choice of SDL's video driver, made for the window
// layer and for the units that open SDL windows of their own.
#pragma once

#include <string>

struct SDL_Window;

namespace sdl_video {

// Left alone, SDL falls back to an invisible offscreen surface when no display answers.
// Unless SDL_VIDEODRIVER says otherwise, asks for X11 (or Wayland where it is set up).
// Returns false with `problem` set when there is plainly no display to ask.
bool ChooseDriver(std::string& problem);

// SDL_InitSubSystem(SDL_INIT_VIDEO) after ChooseDriver; false with `problem` set when
// the display does not answer.
bool Start(std::string& problem);

// Waits until the display connection of `window` has something to read, a signal arrives
// or `timeoutMs` has passed; without a display to wait on (no window, another driver), a
// short pause. Call it only once SDL's own queue is empty (SDL_PollEvent found nothing):
// what SDL has already read would not wake it. Used instead of SDL_WaitEvent, which wakes
// itself with an X event sent to the window from a second connection: one still on its
// way when the window is destroyed ends the program with an X error (BadWindow).
void WaitForDisplay(SDL_Window* window, int timeoutMs);

// The descriptor of the display connection of `window`, for a wait of one's own; -1 when
// there is none to wait on (no window, another driver than X11).
int DisplayDescriptor(SDL_Window* window);

} // namespace sdl_video
