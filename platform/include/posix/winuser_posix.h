// The part of the Win32 window system (user32), graphics device interface (gdi32) and
// OpenGL binding (WGL) that disktree uses, written for POSIX systems over SDL2 and the
// system OpenGL. Same names, records and results as on Windows, so the window code above
// this layer is the same on both.
//
// What differs from Windows, on purpose:
// - The window manager draws any frame outside the client area, so a window is created
//   with the client size it is given and AdjustWindowRect leaves a rectangle unchanged.
// - Only a display is used: unless SDL_VIDEODRIVER names a driver, a missing display
//   makes CreateWindowExA fail instead of falling back to an invisible surface.
// - One window at a time, as the program opens them: CreateWindowExA fails while one
//   exists.
// - SIGINT and SIGTERM arrive as WM_CLOSE to the window, while one exists, and end the
//   program with status 0 while none does.
// - One thread only: every call must come from the thread that created the windows.
#pragma once

#include <cstdint>

#include "winbase_posix.h"

#define CALLBACK
#define WINAPI

typedef uint16_t ATOM;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void* HGDIOBJ;

struct HWND__;
struct HDC__;
struct HGLRC__;
struct HINSTANCE__;
struct HICON__;
struct HCURSOR__;
struct HBRUSH__;
struct HMENU__;
typedef HWND__* HWND;
typedef HDC__* HDC;
typedef HGLRC__* HGLRC;
typedef HINSTANCE__* HINSTANCE;
typedef HICON__* HICON;
typedef HCURSOR__* HCURSOR;
typedef HBRUSH__* HBRUSH;
typedef HMENU__* HMENU;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*PROC)();

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd; // null for a thread message
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt; // not filled: the program reads positions from lParam
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// What WM_CREATE points to in its lParam.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR is 40 bytes");

// Messages: those the program and its tests handle or send. Window-system events with
// no message here arrive as WM_NULL.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_USER = 0x0400;

// The button, in the wParam of WM_LBUTTONDOWN and WM_RBUTTONDOWN. WM_MOUSEMOVE has the
// pointer's client pixel in its lParam, as the button messages do.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;

// Key codes: these keys have their own; every other key arrives as VK_UNMAPPED.
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_F5 = 0x74;
constexpr WPARAM VK_UNMAPPED = 0xFF;

// Class style: each window keeps its own device context (every window does here).
constexpr UINT CS_OWNDC = 0x0020;

// Window styles. WS_VISIBLE shows the window at creation; a WS_POPUP without WS_CAPTION
// has no frame; the rest is the window manager's.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;

// Show commands: the one WinMain receives (the window's own WS_VISIBLE decides here), and
// the one ShowWindow takes.
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWDEFAULT = 10;

// Pixel format request.
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_MAIN_PLANE = 0;

// PeekMessageA
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Stock object.
constexpr int BLACK_BRUSH = 4;

// System icons and cursors, named by number as resources are.
inline LPCSTR const IDI_APPLICATION = reinterpret_cast<LPCSTR>(uintptr_t(32512));
inline LPCSTR const IDC_ARROW = reinterpret_cast<LPCSTR>(uintptr_t(32512));

// Error codes of GetLastError that this part of the layer sets.
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

constexpr WORD LOWORD(uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// Window classes. A class name is compared without regard to case. A class cannot be
// unregistered while windows of it exist.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

// Creates a window of a registered class; its procedure receives WM_CREATE before this
// returns, and a result of -1 there cancels the creation. The window has the client size
// asked for, at the position asked for. WS_VISIBLE shows it at once (and makes WM_PAINT
// due); a WS_POPUP without WS_CAPTION has no frame. A window manager may still resize it.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);

// Shows a window made without WS_VISIBLE (SW_SHOW, the one command offered) and makes
// WM_PAINT due, as at a visible creation; WM_SHOWWINDOW follows through the queue. Returns
// whether it was visible before. Quit signals close it from then on (a hidden window ends
// the program at once instead).
BOOL ShowWindow(HWND window, int command);

// Outer rectangle for a client rectangle: the same, since frames lie outside here.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);

// The client area: left and top 0, right and bottom its width and height in pixels.
BOOL GetClientRect(HWND window, RECT* rect);

// Sends WM_DESTROY to the window, then destroys it and discards its queued messages.
BOOL DestroyWindow(HWND window);

// Every window has its own device context, valid for the window's life.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// The device offers one format, index 1, with the buffers of the request: colour bits
// (24 by default), alpha, depth, stencil and accumulation bits, double buffering and
// stereo. Colour-index requests are not served (0). SetPixelFormat takes the buffers from
// the request it is given, so pass it the one given to ChoosePixelFormat; it succeeds
// once per window.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request);
BOOL SwapBuffers(HDC dc);

// A compatibility (legacy) OpenGL context, so immediate mode works. Creating it does not
// make it current; deleting the current context unbinds it first.
HGLRC wglCreateContext(HDC dc);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);

// Only "wglSwapIntervalEXT" is offered, a BOOL (WINAPI*)(int) that asks the driver to
// wait for the display's refresh at each SwapBuffers (1) or not (0), for the current
// context; FALSE where the driver cannot. Anything else gives null.
PROC wglGetProcAddress(LPCSTR name);

// The message queue of the thread. Messages a test injected (window_test_seam.h) come
// first, in order, then input (one window-system event per message), then WM_QUIT once
// PostQuitMessage has been called (WM_QUIT ignores the filters), then WM_PAINT for a
// window that needs painting: shown or exposed by the window system, and not validated
// since. WM_PAINT stays due until ValidateRect or DefWindowProcA(WM_PAINT). PeekMessageA
// never waits; WaitMessage waits until one of these is there. TranslateMessage adds no
// character messages; it tells whether the message was a key message.
// SIGINT and SIGTERM arrive as WM_CLOSE to the window, while one exists; once the
// first window has been created they end the process with status 0 when none exists.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
void PostQuitMessage(int exitCode);

// WM_PAINT no longer due for the window. Only the whole client area counts: the rectangle
// is not looked at.
BOOL ValidateRect(HWND window, const RECT* rect);

// Default processing: WM_CLOSE destroys the window, WM_PAINT validates it; everything
// else gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The system's icons, cursors and stock brushes. The window system draws its own
// cursor and the GL covers the background, so these only stand for what was asked.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HGDIOBJ GetStockObject(int object);

// The program's own entry, called by this layer's main with the command line after the
// program name.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
