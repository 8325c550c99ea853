/*
 * Opens and closes one window together with its class, which live and die as a pair. A failed step
 * is reported as one line, printed or held, and the class is then withdrawn if it was registered.
 */
#include "program_window.h"

#include <cstdio>

#include "platform.h"

namespace {

const char kClassName[] = "GLSample";

} // namespace

void ReportWindowFailure(const char* what, std::string* held) {
    const char* why = PlatformErrorText();
    std::string line = std::string("disktree: ") + what;
    if (why[0] != '\0') {
        line += std::string(": ") + why;
    }
    line += '\n';
    if (held) {
        *held += line;
    } else {
        std::fputs(line.c_str(), stderr);
    }
}

HWND OpenProgramWindow(HINSTANCE hInstance, WNDPROC proc, bool visible, std::string* held) {
    WNDCLASSA wc;
    // The window keeps one device context for life, so the pixel format and OpenGL context stay
    // valid on it.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = proc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc)) {
        ReportWindowFailure("cannot register the window class", held);
        return NULL;
    }
    const DWORD style = WS_POPUP | (visible ? WS_VISIBLE : 0) | WS_CAPTION | WS_SYSMENU;
    RECT outer = {0, 0, kClientSize, kClientSize};
    // Grows the rectangle outwards, so left and top can turn negative; the window's size is
    // therefore taken as differences.
    AdjustWindowRect(&outer, style, FALSE);
    HWND hWnd =
        CreateWindowExA(0, kClassName, "OpenGL Sample", style, 0, 0, outer.right - outer.left,
                        outer.bottom - outer.top, NULL, NULL, hInstance, NULL);
    if (!hWnd) {
        // Reported before unregistering, which could replace the system's reason.
        ReportWindowFailure("cannot open the window", held);
        UnregisterClassA(kClassName, hInstance);
        return NULL;
    }
    return hWnd;
}

void CloseProgramWindow(HINSTANCE hInstance, HWND hWnd) {
    // The window goes first: a class with a live window cannot be unregistered.
    DestroyWindow(hWnd);
    UnregisterClassA(kClassName, hInstance);
}
