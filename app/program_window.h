// The one window both modes draw in: the "GLSample" class and a window whose client area
// is the 768 by 768 pixels the views and the click mapping assume.
#pragma once

#include <string>

#include "winapi.h"

// The drawing area's side, in pixels.
constexpr int kClientSize = 768;

// One line on stderr: what could not be made, and the window system's reason when it
// gives one; appended to `*held` instead when given, for a caller that says it later.
void ReportWindowFailure(const char* what, std::string* held = nullptr);

// Registers the "GLSample" class with proc as its procedure and opens the "OpenGL Sample"
// window at the top-left corner, its frame (where there is one) around a client area of
// kClientSize by kClientSize: visible, or hidden until ShowWindow when `visible` is false.
// On failure reports one line (ReportWindowFailure, with `held`), leaves no class
// registered and returns NULL.
HWND OpenProgramWindow(HINSTANCE hInstance, WNDPROC proc, bool visible = true,
                       std::string* held = nullptr);

// Destroys the window and unregisters its class, so that a window can be opened again in
// this process.
void CloseProgramWindow(HINSTANCE hInstance, HWND hWnd);
