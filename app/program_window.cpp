#include "program_window.h"

#include <cstdio>

#include "platform.h"

namespace {

const char kClassName[] = "GLSample";

} // namespace

void ReportWindowFailure(const char* what) {
    const char* why = PlatformErrorText();
    if (why[0] != '\0') {
        std::fprintf(stderr, "disktree: %s: %s\n", what, why);
    } else {
        std::fprintf(stderr, "disktree: %s\n", what);
    }
}

HWND OpenProgramWindow(HINSTANCE hInstance, WNDPROC proc) {
    WNDCLASSA wc;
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
        ReportWindowFailure("cannot register the window class");
        return NULL;
    }
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    RECT outer = {0, 0, kClientSize, kClientSize};
    AdjustWindowRect(&outer, style, FALSE);
    HWND hWnd =
        CreateWindowExA(0, kClassName, "OpenGL Sample", style, 0, 0, outer.right - outer.left,
                        outer.bottom - outer.top, NULL, NULL, hInstance, NULL);
    if (!hWnd) {
        ReportWindowFailure("cannot open the window");
        UnregisterClassA(kClassName, hInstance);
        return NULL;
    }
    return hWnd;
}

void CloseProgramWindow(HINSTANCE hInstance, HWND hWnd) {
    DestroyWindow(hWnd);
    UnregisterClassA(kClassName, hInstance);
}
