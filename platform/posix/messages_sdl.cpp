// The thread's message queue of the Win32 layer: posted messages, window-system input
// translated from SDL events one for one, and the quit request.
#include "window_sdl.h"

#include <algorithm>
#include <deque>

namespace {

std::deque<MSG> posted; // PostMessageA, in posting order
std::deque<MSG> input;  // translated events that a PM_NOREMOVE peek or a filter left
bool quitRequested = false;
int quitCode = 0;
WPARAM buttonsHeld = 0; // MK_ bits of the mouse buttons down, as the input told them

constexpr WPARAM WHEEL_DELTA = 120;
constexpr DWORD KEY_ALT_DOWN = 1u << 29;
constexpr DWORD KEY_WAS_DOWN = 1u << 30;
constexpr DWORD KEY_RELEASED = 1u << 31;

bool Matches(const MSG& m, HWND window, UINT low, UINT high) {
    if (window != nullptr && m.hwnd != window) {
        return false;
    }
    return (low == 0 && high == 0) || (m.message >= low && m.message <= high);
}

bool TakeFrom(std::deque<MSG>& queue, MSG* out, HWND window, UINT low, UINT high, UINT remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (Matches(*it, window, low, high)) {
            *out = *it;
            if (remove & PM_REMOVE) {
                queue.erase(it);
            }
            return true;
        }
    }
    return false;
}

// Screen position of the pointer, from what SDL already knows (no server round trip).
POINT CursorPos() {
    POINT p{0, 0};
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return p;
    }
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetMouseState(&x, &y);
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        SDL_GetWindowPosition(focus, &left, &top);
    }
    p.x = left + x;
    p.y = top + y;
    return p;
}

LPARAM PointBits(int x, int y) {
    // Win32 packs coordinates in 16 bits each; negative ones wrap, as they do there.
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

WPARAM VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return key;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return VK_F1 + (key - SDLK_F1);
    }
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    default:
        return VK_UNMAPPED;
    }
}

void KeyMessage(const SDL_KeyboardEvent& key, MSG& m) {
    bool released = key.state == SDL_RELEASED;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    // As on Windows, keys pressed with Alt, and F10, are system keys.
    bool system = alt || key.keysym.sym == SDLK_F10;
    if (system) {
        m.message = released ? WM_SYSKEYUP : WM_SYSKEYDOWN;
    } else {
        m.message = released ? WM_KEYUP : WM_KEYDOWN;
    }
    m.wParam = VirtualKey(key.keysym.sym);
    DWORD bits = 1; // repeat count
    if (alt) {
        bits |= KEY_ALT_DOWN;
    }
    if (key.repeat || released) {
        bits |= KEY_WAS_DOWN;
    }
    if (released) {
        bits |= KEY_RELEASED;
    }
    m.lParam = static_cast<LPARAM>(bits);
}

WPARAM MouseKeys() {
    WPARAM keys = buttonsHeld;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) {
        keys |= MK_SHIFT;
    }
    if (mod & KMOD_CTRL) {
        keys |= MK_CONTROL;
    }
    return keys;
}

void ButtonMessage(const SDL_MouseButtonEvent& button, HWND window, MSG& m) {
    UINT down;
    WPARAM bit;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        down = WM_LBUTTONDOWN;
        bit = MK_LBUTTON;
        break;
    case SDL_BUTTON_RIGHT:
        down = WM_RBUTTONDOWN;
        bit = MK_RBUTTON;
        break;
    case SDL_BUTTON_MIDDLE:
        down = WM_MBUTTONDOWN;
        bit = MK_MBUTTON;
        break;
    default:
        m.message = WM_NULL;
        return;
    }
    bool pressed = button.state == SDL_PRESSED;
    buttonsHeld = pressed ? (buttonsHeld | bit) : (buttonsHeld & ~bit);
    // Double-click messages only for classes that ask for them (down + 2 is DBLCLK).
    bool twice = button.clicks % 2 == 0 && window && (window->classStyle & CS_DBLCLKS);
    m.message = pressed ? (twice ? down + 2 : down) : down + 1;
    m.wParam = MouseKeys();
    m.lParam = PointBits(button.x, button.y);
}

void WindowEventMessage(const SDL_WindowEvent& event, MSG& m) {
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
        m.message = WM_PAINT;
        break;
    case SDL_WINDOWEVENT_MOVED:
        m.message = WM_MOVE;
        m.lParam = PointBits(event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        m.message = WM_SIZE;
        m.lParam = PointBits(event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        m.message = WM_SETFOCUS;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m.message = WM_KILLFOCUS;
        break;
    default:
        m.message = WM_NULL;
        break;
    }
}

// The first character of UTF-8 text, as a code point.
WPARAM FirstCharacter(const char* text) {
    auto byte = [text](int i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    WPARAM code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length && (byte(i) & 0xC0) == 0x80; ++i) {
        code = (code << 6) | (byte(i) & 0x3F);
    }
    return code;
}

MSG Translate(const SDL_Event& event) {
    MSG m{};
    m.time = event.common.timestamp;
    m.pt = CursorPos();
    switch (event.type) {
    case SDL_QUIT:
        // SDL's form of SIGINT and SIGTERM: a close request, so the program ends its
        // own way.
        m.hwnd = sdl_layer::FirstWindow();
        m.message = m.hwnd ? WM_CLOSE : WM_NULL;
        break;
    case SDL_WINDOWEVENT:
        m.hwnd = sdl_layer::WindowFromId(event.window.windowID);
        WindowEventMessage(event.window, m);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        m.hwnd = sdl_layer::WindowFromId(event.key.windowID);
        KeyMessage(event.key, m);
        break;
    case SDL_TEXTINPUT:
        m.hwnd = sdl_layer::WindowFromId(event.text.windowID);
        m.message = WM_CHAR;
        m.wParam = FirstCharacter(event.text.text);
        m.lParam = 1;
        break;
    case SDL_MOUSEMOTION:
        m.hwnd = sdl_layer::WindowFromId(event.motion.windowID);
        m.message = WM_MOUSEMOVE;
        m.wParam = MouseKeys();
        m.lParam = PointBits(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        m.hwnd = sdl_layer::WindowFromId(event.button.windowID);
        ButtonMessage(event.button, m.hwnd, m);
        break;
    case SDL_MOUSEWHEEL: {
        m.hwnd = sdl_layer::WindowFromId(event.wheel.windowID);
        int steps =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        m.message = WM_MOUSEWHEEL;
        m.wParam = MouseKeys() | (static_cast<WORD>(steps * WHEEL_DELTA) << 16);
        m.lParam = PointBits(m.pt.x, m.pt.y); // screen coordinates, as on Windows
        break;
    }
    default:
        m.message = WM_NULL;
        break;
    }
    return m;
}

} // namespace

namespace sdl_layer {

void DropMessagesOf(HWND window) {
    auto addressed = [window](const MSG& m) { return m.hwnd == window; };
    posted.erase(std::remove_if(posted.begin(), posted.end(), addressed), posted.end());
    input.erase(std::remove_if(input.begin(), input.end(), addressed), input.end());
}

void ForgetInput() {
    input.clear();
    buttonsHeld = 0;
}

} // namespace sdl_layer

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (message == nullptr) {
        return FALSE;
    }
    if (TakeFrom(posted, message, window, filterMin, filterMax, remove) ||
        TakeFrom(input, message, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    SDL_Event event;
    while (SDL_WasInit(SDL_INIT_VIDEO) && SDL_PollEvent(&event)) {
        input.push_back(Translate(event));
        if (Matches(input.back(), window, filterMin, filterMax)) {
            *message = input.back();
            if (remove & PM_REMOVE) {
                input.pop_back();
            }
            return TRUE;
        }
    }
    if (quitRequested) {
        *message =
            MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, SDL_GetTicks(), CursorPos()};
        if (remove & PM_REMOVE) {
            quitRequested = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* message) {
    if (message == nullptr) {
        return FALSE;
    }
    UINT m = message->message;
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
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

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && !sdl_layer::IsWindow(window)) {
        return sdl_layer::Fail(ERROR_INVALID_WINDOW_HANDLE, "no such window");
    }
    posted.push_back(MSG{window, message, wParam, lParam, SDL_GetTicks(), CursorPos()});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    quitRequested = true;
    quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & KEY_ALT_DOWN) &&
            sdl_layer::IsWindow(window)) {
            return window->proc(window, WM_CLOSE, 0, 0);
        }
        return 0;
    default:
        return 0;
    }
}
