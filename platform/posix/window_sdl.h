// Internal to the SDL window layer: the records behind the handles, shared by the window
// part (window_sdl.cpp) and the message part (messages_sdl.cpp). Not for the program.
#pragma once

#include <string>

#include <SDL.h>

#include "quit_signals.h"

#include "winapi.h"

// The buffers a window's pixel format asks of the GL.
struct PixelBuffers {
    int red = 8, green = 8, blue = 8, alpha = 0;
    int depth = 16, stencil = 0;
    int accumRed = 0, accumGreen = 0, accumBlue = 0, accumAlpha = 0;
    int doubleBuffer = 1;
    bool operator==(const PixelBuffers& other) const;
};

struct HDC__ {
    HWND__* window;
    int pixelFormat = 0; // 0 until SetPixelFormat
};

struct HWND__ {
    SDL_Window* sdl = nullptr;
    std::string className;
    UINT classStyle = 0;
    WNDPROC proc = nullptr;
    PixelBuffers buffers; // those the SDL window was created with
    HDC__ dc{this};
    bool destroying = false;
    bool needsPaint = false; // WM_PAINT is due: shown or exposed, not validated since
};

struct HGLRC__ {
    SDL_GLContext context;
};

namespace sdl_layer {

// The live window whose SDL window has `id`, or null.
HWND WindowFromId(Uint32 id);

// The live window (there is one at most), or null.
HWND FirstWindow();

// True while `window` is a live window of this layer.
bool IsWindow(HWND window);

// Records a failure for GetLastError and PlatformErrorText; returns false.
bool Fail(DWORD code, const std::string& text);

// Forgets every queued message addressed to `window`, which is going away.
void DropMessagesOf(HWND window);

// Forgets the input queued, when the window system shuts down.
void ForgetInput();

} // namespace sdl_layer
