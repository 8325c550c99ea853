// The thread's message queue of the Win32 layer: messages tests inject, the window-system
// input the program handles, the quit request, WM_PAINT for windows that need painting,
// and the quit signals (SIGINT, SIGTERM), which this file alone handles.
#include "window_sdl.h"
#include "window_test_seam.h"

#include "sdl_video.h"
#include "window_wait.h"

#include <algorithm>
#include <csignal>
#include <deque>
#include <unistd.h>

namespace {

std::deque<MSG> posted; // window_test_seam::InjectMessage, in order
std::deque<MSG> input;  // translated events that a PM_NOREMOVE peek or a filter left
bool quitRequested = false;
int quitCode = 0;

// Set by the signal handler, taken by the queue: a close request to the window.
volatile std::sig_atomic_t quitSignalled = 0;
// Whether a window is shown, to be asked to close; read by the handler.
volatile std::sig_atomic_t windowsOpen = 0;

// Longest wait of WaitMessage between two looks at the queue: what another thread pushes
// into SDL's queue does not wake the display wait.
constexpr int kSignalCheckMs = 100;

extern "C" void onQuitSignal(int) {
    if (!windowsOpen) {
        // Before the window is shown, or after it has gone, there is nothing to close: the
        // program ends at once, with the status a close request gives.
        _exit(0);
    }
    quitSignalled = 1;
}

bool matches(const MSG& m, HWND window, UINT low, UINT high) {
    if (window != nullptr && m.hwnd != window) {
        return false;
    }
    return (low == 0 && high == 0) || (m.message >= low && m.message <= high);
}

bool takeFrom(std::deque<MSG>& queue, MSG* out, HWND window, UINT low, UINT high, UINT remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (matches(*it, window, low, high)) {
            *out = *it;
            if (remove & PM_REMOVE) {
                queue.erase(it);
            }
            return true;
        }
    }
    return false;
}

// The Win32 code of the keys the programs read; every other key is VK_UNMAPPED.
WPARAM virtualKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_F5:
        return VK_F5;
    default:
        return VK_UNMAPPED;
    }
}

LPARAM pointBits(int x, int y) {
    // Win32 packs coordinates in 16 bits each; negative ones wrap, as they do there.
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

void windowEventMessage(const SDL_WindowEvent& event, MSG& m) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        m.message = WM_CLOSE;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN:
        m.message = WM_SHOWWINDOW;
        m.wParam = event.event == SDL_WINDOWEVENT_SHOWN;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // As on Windows, painting is a state of the window, not a queued message.
        if (m.hwnd) {
            m.hwnd->needsPaint = true;
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        m.message = WM_SIZE;
        m.lParam = pointBits(event.data1, event.data2);
        break;
    default:
        break;
    }
}

// The events the program acts on get their Win32 message; every other one arrives as
// WM_NULL, which goes to DefWindowProcA.
MSG translate(const SDL_Event& event) {
    MSG m{};
    m.time = event.common.timestamp;
    switch (event.type) {
    case SDL_QUIT:
        m.hwnd = sdl_layer::FirstWindow();
        m.message = m.hwnd ? WM_CLOSE : WM_NULL;
        break;
    case SDL_WINDOWEVENT:
        m.hwnd = sdl_layer::WindowFromId(event.window.windowID);
        windowEventMessage(event.window, m);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // SDL's X11 driver hands a window the keyboard focus a moment (200 ms) after the
        // pointer brings it there; a key pressed meanwhile names no window, though the
        // server sent it to one of ours: it goes to the oldest, as if it had the focus.
        m.hwnd = event.key.windowID != 0 ? sdl_layer::WindowFromId(event.key.windowID)
                                         : sdl_layer::FirstWindow();
        m.message = event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP;
        m.wParam = virtualKey(event.key.keysym.sym);
        m.lParam = 1; // repeat count
        break;
    case SDL_MOUSEBUTTONDOWN:
        m.hwnd = sdl_layer::WindowFromId(event.button.windowID);
        if (event.button.button == SDL_BUTTON_LEFT) {
            m.message = WM_LBUTTONDOWN;
            m.wParam = MK_LBUTTON;
            m.lParam = pointBits(event.button.x, event.button.y);
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            m.message = WM_RBUTTONDOWN;
            m.wParam = MK_RBUTTON;
            m.lParam = pointBits(event.button.x, event.button.y);
        }
        break;
    case SDL_MOUSEMOTION:
        m.hwnd = sdl_layer::WindowFromId(event.motion.windowID);
        m.message = WM_MOUSEMOVE;
        m.lParam = pointBits(event.motion.x, event.motion.y);
        break;
    default:
        break;
    }
    return m;
}

// The window if it needs painting, or null.
HWND windowToPaint(HWND filter) {
    HWND w = sdl_layer::FirstWindow();
    if (w && w->needsPaint && !w->destroying && (filter == nullptr || filter == w)) {
        return w;
    }
    return nullptr;
}

bool takeQuitSignal(bool remove) {
    if (!quitSignalled || sdl_layer::FirstWindow() == nullptr) {
        return false;
    }
    if (remove) {
        quitSignalled = 0;
    }
    return true;
}

} // namespace

namespace sdl_layer {

void HandleQuitSignals() {
    struct sigaction quit {};
    quit.sa_handler = onQuitSignal;
    sigemptyset(&quit.sa_mask);
    sigaction(SIGINT, &quit, nullptr);
    sigaction(SIGTERM, &quit, nullptr);
}

void SetWindowsOpen(bool open) {
    windowsOpen = open ? 1 : 0;
}

void DropMessagesOf(HWND window) {
    auto addressed = [window](const MSG& m) { return m.hwnd == window; };
    posted.erase(std::remove_if(posted.begin(), posted.end(), addressed), posted.end());
    input.erase(std::remove_if(input.begin(), input.end(), addressed), input.end());
}

void ForgetInput() {
    input.clear();
}

} // namespace sdl_layer

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (message == nullptr) {
        return FALSE;
    }
    if (takeFrom(posted, message, window, filterMin, filterMax, remove) ||
        takeFrom(input, message, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    const MSG signalled{sdl_layer::FirstWindow(), WM_CLOSE, 0, 0, SDL_GetTicks(), {0, 0}};
    if (matches(signalled, window, filterMin, filterMax) && takeQuitSignal(remove & PM_REMOVE)) {
        *message = signalled;
        return TRUE;
    }
    SDL_Event event;
    while (SDL_WasInit(SDL_INIT_VIDEO) && SDL_PollEvent(&event)) {
        input.push_back(translate(event));
        if (matches(input.back(), window, filterMin, filterMax)) {
            *message = input.back();
            if (remove & PM_REMOVE) {
                input.pop_back();
            }
            return TRUE;
        }
    }
    if (quitRequested) {
        *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, SDL_GetTicks(), {0, 0}};
        if (remove & PM_REMOVE) {
            quitRequested = false;
        }
        return TRUE;
    }
    // Last, as on Windows; it stays until the window is validated.
    if (HWND paint = windowToPaint(window)) {
        *message = MSG{paint, WM_PAINT, 0, 0, SDL_GetTicks(), {0, 0}};
        if (matches(*message, window, filterMin, filterMax)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WaitMessage() {
    for (;;) {
        if (!posted.empty() || !input.empty() || quitRequested || quitSignalled ||
            windowToPaint(nullptr) != nullptr) {
            return TRUE;
        }
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            // No window system, so nothing can arrive but a signal.
            SDL_Delay(kSignalCheckMs);
            continue;
        }
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            input.push_back(translate(event));
            continue;
        }
        HWND first = sdl_layer::FirstWindow();
        sdl_video::WaitForDisplay(first ? first->sdl : nullptr, kSignalCheckMs);
    }
}

int WindowMessageDescriptor() {
    HWND first = sdl_layer::FirstWindow();
    return first ? sdl_video::DisplayDescriptor(first->sdl) : -1;
}

BOOL TranslateMessage(const MSG* message) {
    if (message == nullptr) {
        return FALSE;
    }
    return message->message == WM_KEYDOWN || message->message == WM_KEYUP;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr) {
        return 0;
    }
    if (!sdl_layer::IsWindow(message->hwnd)) {
        sdl_layer::Fail(ERROR_INVALID_WINDOW_HANDLE, "no such window");
        return 0;
    }
    return message->hwnd->proc(message->hwnd, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
    quitRequested = true;
    quitCode = exitCode;
}

BOOL ValidateRect(HWND window, const RECT*) {
    if (!sdl_layer::IsWindow(window)) {
        return sdl_layer::Fail(ERROR_INVALID_WINDOW_HANDLE, "no such window");
    }
    window->needsPaint = false;
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        // Painted or not, the window counts as painted, or WM_PAINT would come forever.
        ValidateRect(window, nullptr);
        return 0;
    default:
        return 0;
    }
}

bool window_test_seam::InjectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && !sdl_layer::IsWindow(window)) {
        return sdl_layer::Fail(ERROR_INVALID_WINDOW_HANDLE, "no such window");
    }
    posted.push_back(MSG{window, message, wParam, lParam, SDL_GetTicks(), {0, 0}});
    return true;
}
