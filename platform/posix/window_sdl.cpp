// Window classes, windows, device contexts and OpenGL contexts of the Win32 layer, over
// SDL2. The SDL video subsystem is up exactly while a window or a GL context exists.
#include "window_sdl.h"

#include "errors_posix.h"
#include "sdl_video.h"
#include "window_test_seam.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <strings.h>
#include <vector>

// Keeps one window, the registered classes and the OpenGL contexts behind Win32 handles, which are
// addresses of objects held here. A caller registers a class, creates a window, takes its device
// context, sets the pixel format once, then makes a context and draws. Creating the window starts
// SDL's video and sends WM_CREATE to the window procedure; DestroyWindow sends WM_DESTROY and
// takes the window down. Video stops once the window and the last context are both gone, in
// whichever order they go.
struct HICON__ {
    int unused;
};
struct HCURSOR__ {
    int unused;
};
struct HBRUSH__ {
    int unused;
};

namespace {

struct WindowClass {
    std::string name;
    UINT style;
    WNDPROC proc;
};

std::vector<WindowClass> classes;
// The one window: the program opens one at a time, so the layer keeps no more.
std::unique_ptr<HWND__> theWindow;
// Held by pointer, so that an HGLRC given out keeps its address when the vector grows or another
// context is erased.
std::vector<std::unique_ptr<HGLRC__>> contexts;
ATOM nextAtom = 0xC000;
bool videoUp = false;

HICON__ systemIcon;
HCURSOR__ systemCursor;
// The stock brushes are objects 0 (white) to 5 (null).
constexpr int kStockBrushes = 6;
HBRUSH__ stockBrushes[kStockBrushes];

// Class names match without regard to case, as on Windows. `b` must not be null; the callers check
// that first.
bool sameName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// The pointer leads into `classes` and holds only until a class is registered or removed, so
// CreateWindowExA copies what it needs from it.
WindowClass* findClass(const char* name) {
    for (WindowClass& c : classes) {
        if (sameName(c.name, name)) {
            return &c;
        }
    }
    return nullptr;
}

// Does nothing when video is already up. After a failure videoUp stays false, so the next window
// tries again. Both hints have to be set before SDL starts, because it reads them then.
bool startVideo() {
    if (videoUp) {
        return true;
    }
    // Closing a window says so itself (WM_CLOSE).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The quit signals belong to the message queue (sdl_layer::HandleQuitSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_layer::HandleQuitSignals();
    std::string problem;
    if (!sdl_video::Start(problem)) {
        return sdl_layer::Fail(ERROR_NOT_SUPPORTED, problem);
    }
    videoUp = true;
    return true;
}

// Called wherever a window or context goes away, and after a failed window creation. A context
// that outlives its window keeps video up until wglDeleteContext removes it.
void stopVideoIfIdle() {
    if (videoUp && !theWindow && contexts.empty()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoUp = false;
        sdl_layer::ForgetInput();
    }
}

// X11 visuals and EGL configurations are fixed when an SDL window is created, so the
// buffers must be asked for before it.
void requestBuffers(const PixelBuffers& b) {
    // The attributes are global to SDL and stay until set again; they count for the next window
    // and the next context. Video must be up before they are set.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, b.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, b.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, b.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, b.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, b.stencil);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, b.accumRed);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, b.accumGreen);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, b.accumBlue);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, b.accumAlpha);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, b.doubleBuffer);
    // A legacy context, as WGL gives: the program draws in immediate mode.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    // No profile is asked for: profiles came with OpenGL versions later than 2.1.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
}

// Turns a Win32 request into buffer sizes. A channel with bits of its own keeps them; the others
// share the colour depth: 32 or 24 bits give 8 each, 16 bits give 16 / 3 = 5 each.
PixelBuffers buffersFor(const PIXELFORMATDESCRIPTOR& pfd) {
    PixelBuffers b;
    int perChannel = pfd.cColorBits >= 24 ? 8 : pfd.cColorBits / 3;
    b.red = pfd.cRedBits ? pfd.cRedBits : perChannel;
    b.green = pfd.cGreenBits ? pfd.cGreenBits : perChannel;
    b.blue = pfd.cBlueBits ? pfd.cBlueBits : perChannel;
    b.alpha = pfd.cAlphaBits;
    b.depth = pfd.cDepthBits;
    b.stencil = pfd.cStencilBits;
    b.accumRed = pfd.cAccumRedBits;
    b.accumGreen = pfd.cAccumGreenBits;
    b.accumBlue = pfd.cAccumBlueBits;
    b.accumAlpha = pfd.cAccumAlphaBits;
    b.doubleBuffer = (pfd.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0;
    return b;
}

// Only visibility and the border are taken from the style. A popup loses its border unless it also
// asks for a caption.
Uint32 flagsFor(DWORD style) {
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if ((style & WS_POPUP) && !(style & WS_CAPTION)) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    return flags;
}

// A new SDL window in place of the old one, with other buffers. The old one stays if the
// new one cannot be made.
bool recreate(HWND window, const PixelBuffers& buffers) {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &width, &height);
    // Only these traits carry over. States such as focus belong to the old window and are not
    // asked for again.
    const Uint32 kept =
        SDL_WINDOW_SHOWN | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS;
    Uint32 flags = (SDL_GetWindowFlags(window->sdl) & kept) | SDL_WINDOW_OPENGL;
    requestBuffers(buffers);
    SDL_Window* fresh =
        SDL_CreateWindow(SDL_GetWindowTitle(window->sdl), x, y, width, height, flags);
    if (fresh == nullptr) {
        // Copied at once, since the SDL calls that follow may replace the error text.
        std::string why = SDL_GetError();
        // The old window lives on, so the attributes must describe its buffers again before a
        // context is made for it.
        requestBuffers(window->buffers);
        return sdl_layer::Fail(ERROR_INVALID_PIXEL_FORMAT, "pixel format not available: " + why);
    }
    SDL_DestroyWindow(window->sdl);
    // The HWND and its device context stay the same objects; only the SDL window inside changes,
    // and with it the id that WindowFromId compares.
    window->sdl = fresh;
    window->buffers = buffers;
    return true;
}

// Compares addresses without reading through `dc`, so a handle whose window is gone gives null as
// long as no new window has that address.
HWND ownerOf(HDC dc) {
    return theWindow && &theWindow->dc == dc ? theWindow.get() : nullptr;
}

bool isContext(HGLRC context) {
    return std::any_of(contexts.begin(), contexts.end(),
                       [context](const auto& c) { return c.get() == context; });
}

// Here `name` is a number carried in a pointer and is never read as text. It must lie within first
// to last, both included, and `instance` must be null.
bool isSystemResource(HINSTANCE instance, LPCSTR name, uintptr_t first, uintptr_t last) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    return instance == nullptr && id >= first && id <= last;
}

} // namespace

// Decides whether SetPixelFormat can keep the SDL window. A field added to PixelBuffers must be
// compared here too, or a window with the wrong buffers would be kept.
bool PixelBuffers::operator==(const PixelBuffers& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha &&
           depth == o.depth && stencil == o.stencil && accumRed == o.accumRed &&
           accumGreen == o.accumGreen && accumBlue == o.accumBlue && accumAlpha == o.accumAlpha &&
           doubleBuffer == o.doubleBuffer;
}

namespace sdl_layer {

HWND WindowFromId(Uint32 id) {
    return theWindow && SDL_GetWindowID(theWindow->sdl) == id ? theWindow.get() : nullptr;
}

HWND FirstWindow() {
    return theWindow.get();
}

// Stays true while WM_DESTROY is handled, so the window procedure can still use the window and its
// device context then.
bool IsWindow(HWND window) {
    return window != nullptr && window == theWindow.get();
}

// The constant false lets a BOOL function record the error and return FALSE in one statement.
bool Fail(DWORD code, const std::string& text) {
    posix_layer::SetLastErrorWithDetail(code, text);
    return false;
}

} // namespace sdl_layer

using sdl_layer::Fail;

// Returns 0 on failure. The name is copied, so the caller's string need not outlive the call.
// Windows find their class by name; the atom is not looked up here.
ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr) {
        Fail(ERROR_INVALID_PARAMETER, "incomplete window class");
        return 0;
    }
    if (findClass(windowClass->lpszClassName) != nullptr) {
        Fail(ERROR_CLASS_ALREADY_EXISTS,
             std::string("class ") + windowClass->lpszClassName + " is already registered");
        return 0;
    }
    classes.push_back({windowClass->lpszClassName, windowClass->style, windowClass->lpfnWndProc});
    return nextAtom++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto it = std::find_if(classes.begin(), classes.end(), [className](const WindowClass& c) {
        // A null name matches nothing and ends as an unknown class, so the comparison with the
        // open window below never sees null.
        return className != nullptr && sameName(c.name, className);
    });
    if (it == classes.end()) {
        return Fail(ERROR_CLASS_DOES_NOT_EXIST, "no such window class");
    }
    if (theWindow && sameName(theWindow->className, className)) {
        return Fail(ERROR_CLASS_HAS_WINDOWS, "a window of the class still exists");
    }
    classes.erase(it);
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    const WindowClass* windowClass = className ? findClass(className) : nullptr;
    if (windowClass == nullptr) {
        Fail(ERROR_CANNOT_FIND_WND_CLASS,
             std::string("no window class named ") + (className ? className : "(null)"));
        return nullptr;
    }
    if (theWindow) {
        Fail(ERROR_NOT_SUPPORTED, "a window is already open: one at a time here");
        return nullptr;
    }
    if (!startVideo()) {
        return nullptr;
    }
    // Name, style and procedure are copied, so the window does not depend on the class record's
    // place in the vector.
    auto window = std::make_unique<HWND__>();
    window->className = windowClass->name;
    window->classStyle = windowClass->style;
    window->proc = windowClass->proc;

    requestBuffers(window->buffers);
    // A width or height below 1 is raised to 1: a request for 0 by 300 opens 1 by 300.
    window->sdl = SDL_CreateWindow(windowName ? windowName : "", x, y, std::max(width, 1),
                                   std::max(height, 1), flagsFor(style));
    if (window->sdl == nullptr) {
        Fail(ERROR_NOT_SUPPORTED, SDL_GetError());
        // Video may have been started just for this window; without this it would stay up with
        // nothing using it.
        stopVideoIfIdle();
        return nullptr;
    }
    HWND handle = window.get();
    // A window shown at creation has all of it to paint, as on Windows.
    handle->needsPaint = (style & WS_VISIBLE) != 0;
    // Must come before WM_CREATE: the procedure may call GetDC or set the pixel format, and these
    // accept only the window stored here.
    theWindow = std::move(window);
    // A hidden window is nothing a user could close: a quit signal ends the program.
    sdl_layer::SetWindowsOpen((style & WS_VISIBLE) != 0);

    // The fields go by position, with height before width and y before x. They hold the values the
    // caller asked for, not the raised sizes.
    CREATESTRUCTA create{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    if (handle->proc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        // The refused window still gets WM_DESTROY. The failure is recorded afterwards, so that
        // nothing the procedure does meanwhile replaces it.
        DestroyWindow(handle);
        Fail(ERROR_NOT_SUPPORTED, "the window procedure refused the window");
        return nullptr;
    }
    return handle;
}

HWND window_test_seam::LiveWindow() {
    return theWindow && !theWindow->destroying ? theWindow.get() : nullptr;
}

// Returns whether the window was visible before, as Win32 does, so FALSE is also the answer when a
// hidden window has just been shown.
BOOL ShowWindow(HWND window, int command) {
    if (!sdl_layer::IsWindow(window)) {
        return Fail(ERROR_INVALID_WINDOW_HANDLE, "no such window");
    }
    if (command != SW_SHOW) {
        return Fail(ERROR_INVALID_PARAMETER, "only SW_SHOW is offered");
    }
    const bool wasVisible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
    if (!wasVisible) {
        SDL_ShowWindow(window->sdl);
        window->needsPaint = true;
        sdl_layer::SetWindowsOpen(true);
    }
    return wasVisible ? TRUE : FALSE;
}

// Leaves the rectangle as it is: SDL window sizes leave out the frame, so a client area of 800 by
// 600 is asked for as 800 by 600.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) {
    return rect != nullptr;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!sdl_layer::IsWindow(window) || rect == nullptr) {
        return Fail(ERROR_INVALID_WINDOW_HANDLE, "no such window");
    }
    int width = 0, height = 0;
    // The size in pixels that OpenGL draws to, which SDL keeps apart from the window size.
    SDL_GL_GetDrawableSize(window->sdl, &width, &height);
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL DestroyWindow(HWND window) {
    if (!sdl_layer::IsWindow(window)) {
        return Fail(ERROR_INVALID_WINDOW_HANDLE, "no such window");
    }
    // The procedure may call DestroyWindow again while it handles WM_DESTROY; the inner call
    // leaves the work to the outer one.
    if (window->destroying) {
        return TRUE;
    }
    window->destroying = true;
    // Sent while the SDL window still exists, so the procedure can release its contexts. Deleting
    // the last one here does not stop video, because theWindow is still set.
    window->proc(window, WM_DESTROY, 0, 0);
    SDL_DestroyWindow(window->sdl);
    // Comes after WM_DESTROY, whose handling may queue more messages, and before the reset, which
    // frees the object they point to.
    sdl_layer::DropMessagesOf(window);
    theWindow.reset();
    sdl_layer::SetWindowsOpen(false);
    // Has to follow the reset, since video counts as in use while theWindow is set.
    stopVideoIfIdle();
    return TRUE;
}

// Each call gives the same device context, which is part of the window. ReleaseDC therefore frees
// nothing, and the pixel format stays set.
HDC GetDC(HWND window) {
    if (!sdl_layer::IsWindow(window)) {
        Fail(ERROR_INVALID_WINDOW_HANDLE, "no such window");
        return nullptr;
    }
    return &window->dc;
}

int ReleaseDC(HWND window, HDC dc) {
    return sdl_layer::IsWindow(window) && dc == &window->dc ? 1 : 0;
}

// Only checks the request; the one format number is 1. The buffer sizes are read later, from the
// description given to SetPixelFormat.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
    if (ownerOf(dc) == nullptr || request == nullptr ||
        request->nSize != sizeof(PIXELFORMATDESCRIPTOR)) {
        Fail(ERROR_INVALID_PARAMETER, "invalid device context or pixel format request");
        return 0;
    }
    if (request->iPixelType != PFD_TYPE_RGBA) {
        Fail(ERROR_INVALID_PIXEL_FORMAT, "only RGBA pixel formats are offered");
        return 0;
    }
    return 1;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request) {
    HWND window = ownerOf(dc);
    if (window == nullptr || request == nullptr || format != 1 ||
        request->iPixelType != PFD_TYPE_RGBA) {
        return Fail(ERROR_INVALID_PIXEL_FORMAT, "invalid pixel format");
    }
    // Allowed once per window. A failed attempt leaves the number at 0, so a caller may try again
    // with a smaller request.
    if (dc->pixelFormat != 0) {
        return Fail(ERROR_INVALID_PIXEL_FORMAT, "the window's pixel format is already set");
    }
    PixelBuffers buffers = buffersFor(*request);
    // The SDL window is replaced only when the buffers differ. A double-buffered request with 24
    // colour bits, depth 16 and the rest 0 equals the defaults and keeps it; depth 24 replaces it.
    if (!(buffers == window->buffers) && !recreate(window, buffers)) {
        return FALSE;
    }
    dc->pixelFormat = format;
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    HWND window = ownerOf(dc);
    if (window == nullptr) {
        return Fail(ERROR_INVALID_HANDLE, "no such device context");
    }
    SDL_GL_SwapWindow(window->sdl);
    return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
    HWND window = ownerOf(dc);
    if (window == nullptr) {
        Fail(ERROR_INVALID_HANDLE, "no such device context");
        return nullptr;
    }
    if (dc->pixelFormat == 0) {
        Fail(ERROR_INVALID_PIXEL_FORMAT, "no pixel format is set on the window");
        return nullptr;
    }
    // Noted before the context is created, because creation changes what is current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
    if (context == nullptr) {
        Fail(ERROR_INVALID_PIXEL_FORMAT, SDL_GetError());
        return nullptr;
    }
    // SDL makes a new context current; WGL leaves the current one as it was.
    SDL_GL_MakeCurrent(previousWindow, previous);
    contexts.push_back(std::make_unique<HGLRC__>(HGLRC__{context}));
    return contexts.back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    // A null context means release the current one, and `dc` is ignored. With video down there is
    // nothing to release, and that counts as success.
    if (context == nullptr) {
        if (videoUp) {
            SDL_GL_MakeCurrent(nullptr, nullptr);
        }
        return TRUE;
    }
    HWND window = ownerOf(dc);
    if (window == nullptr || !isContext(context)) {
        return Fail(ERROR_INVALID_HANDLE, "no such device context or OpenGL context");
    }
    if (SDL_GL_MakeCurrent(window->sdl, context->context) != 0) {
        return Fail(ERROR_INVALID_PIXEL_FORMAT, SDL_GetError());
    }
    return TRUE;
}

namespace {

// Acts on the context current at the time of the call. SDL reports success as 0, which becomes
// TRUE; a driver that refuses the interval gives FALSE.
BOOL WINAPI swapIntervalExt(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0 ? TRUE : FALSE;
}

} // namespace

PROC wglGetProcAddress(LPCSTR name) {
    // The one extension the program asks for; SDL knows whether the driver has it.
    if (name != nullptr && std::string(name) == "wglSwapIntervalEXT") {
        return reinterpret_cast<PROC>(&swapIntervalExt);
    }
    return nullptr;
}

BOOL wglDeleteContext(HGLRC context) {
    auto it = std::find_if(contexts.begin(), contexts.end(),
                           [context](const auto& c) { return c.get() == context; });
    // The handle is read only after it was found in the list; an unknown or already deleted one
    // stops here.
    if (it == contexts.end()) {
        return Fail(ERROR_INVALID_HANDLE, "no such OpenGL context");
    }
    // A context that is current is released first, so that no deleted context stays current.
    if (SDL_GL_GetCurrentContext() == context->context) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    SDL_GL_DeleteContext(context->context);
    contexts.erase(it);
    stopVideoIfIdle();
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!isSystemResource(instance, name, 32512, 32518)) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND, "no such icon");
        return nullptr;
    }
    // The address serves only as a non-null handle; the object behind it holds no picture. Cursors
    // work the same way.
    return &systemIcon;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!isSystemResource(instance, name, 32512, 32651)) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND, "no such cursor");
        return nullptr;
    }
    return &systemCursor;
}

// Each number from 0 to 5 gives a distinct address. Outside that range the result is null and no
// error is recorded.
HGDIOBJ GetStockObject(int object) {
    if (object < 0 || object >= kStockBrushes) {
        return nullptr;
    }
    return &stockBrushes[object];
}
