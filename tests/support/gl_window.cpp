/*
 * Builds the window, its device context and the GL context, each from the one before, and takes
 * them down in reverse, with the window class unregistered last because a class still in use by a
 * window cannot be.
 */
#include "gl_window.h"

#include "pixel_format.h"

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

GlWindow::GlWindow(const char* className, int width, int height) : className_(className) {
    WNDCLASSA wc{};
    // The window gets a device context of its own, which stays valid until the window goes and
    // needs no ReleaseDC.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, className, className, WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                              nullptr, nullptr, nullptr, nullptr);
    if (!window_) {
        return;
    }
    dc_ = GetDC(window_);
    const PIXELFORMATDESCRIPTOR pfd = pixelFormatRequest(16);
    SetPixelFormat(dc_, ChoosePixelFormat(dc_, &pfd), &pfd);
    rc_ = wglCreateContext(dc_);
    // A context that cannot be made current is dropped, so a null rc_ covers both failures.
    if (rc_ && !wglMakeCurrent(dc_, rc_)) {
        wglDeleteContext(rc_);
        rc_ = nullptr;
    }
}

GlWindow::~GlWindow() {
    if (rc_) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc_);
    }
    if (window_) {
        DestroyWindow(window_);
    }
    UnregisterClassA(className_, nullptr);
}
