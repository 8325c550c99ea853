// The program's window: its class, the window with its OpenGL context, and the main loop
// that dispatches one message or draws one frame per pass.
#pragma once

#include "winapi.h"

// The window part of WinMain: registers "GLSample", opens the window with a client area
// of 768 by 768 pixels at the top-left corner, binds its OpenGL context and runs the loop
// until a quit message arrives; returns that message's wParam. When the class, the
// window or its OpenGL context cannot be made, prints one line on stderr naming what
// failed and returns 1.
// Each pass of the loop dispatches one message, or draws one frame when the picture on
// screen is stale (the first frame, and after the window is exposed, shown or resized),
// or else waits for the next message. The drawing keeps its 768 x 768 pixels at the
// top-left corner of the client area whatever its size.
int RunWindow(HINSTANCE hInstance);

// Escape and a close request post the quit message; a left press runs the click lookup;
// WM_PAINT, WM_SIZE and WM_SHOWWINDOW make the picture stale.
LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Gets the window's device context, sets its pixel format (RGBA 24 bits, 16-bit depth,
// double-buffered) and makes a new OpenGL context current on it. On failure prints one
// line on stderr, releases what it made and returns false.
bool EnableOpenGL(HWND hWnd, HDC* hDC, HGLRC* hRC);

// Unbinds and deletes the context, releases the device context.
void DisableOpenGL(HWND hWnd, HDC hDC, HGLRC hRC);
