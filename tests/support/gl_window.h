// A visible popup window of the window layer with an OpenGL context current on it, for
// tests that draw for real and read the pixels back. Made, used and destroyed on one
// thread; the window class `className` is registered for it and unregistered after.
#pragma once

#include "winapi.h"

class GlWindow {
  public:
    // A window of `width` by `height` pixels, asking for 16 depth bits. When any step
    // fails, context() is null and PlatformErrorText() says why.
    GlWindow(const char* className, int width, int height);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // The context, current on the window; null when it could not be made current.
    HGLRC context() const { return rc_; }
    HWND window() const { return window_; }
    HDC dc() const { return dc_; }

  private:
    const char* className_;
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC rc_ = nullptr;
};
