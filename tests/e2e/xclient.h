// What a test does to the program's window through its own X connection: find it by
// title, read its client area, and play the user (pointer, clicks, keys, close request)
// through the XTest extension. Xlib stays out of this header so that its macros do not
// meet the test framework's names.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

using WindowId = unsigned long;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A client-area picture, rows from the top, columns from the left.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class XClient {
  public:
    XClient() = default;
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    ~XClient();

    // Connects to `display` and checks that XTest is there.
    bool Open(const std::string& display);

    // Disconnects; must come before the server goes away.
    void Close();

    // A viewable top-level window titled exactly `title` (WM_NAME or _NET_WM_NAME),
    // polled until `timeoutMs` runs out or `keepWaiting` says false; 0 if none appeared.
    WindowId FindWindow(const std::string& title, int timeoutMs,
                        const std::function<bool()>& keepWaiting = {});

    // Whether a top-level window titled exactly `title` exists now, shown or not; with
    // `viewable`, whether it is viewable.
    bool WindowExists(const std::string& title, bool* viewable);

    // Titles of the viewable top-level windows, for failure messages.
    std::vector<std::string> TopLevelTitles();

    // The client area as the server holds it; nothing once the window is gone.
    std::optional<Image> Shot(WindowId window);

    // Position of the client area's top-left pixel on the screen.
    bool Origin(WindowId window, int& x, int& y);

    // Moves the pointer to client pixel (x, y) and presses and releases button 1 `count`
    // times in a row, with no pause between clicks.
    bool Click(WindowId window, int x, int y, int count = 1);

    // Moves the pointer to client pixel (x, y) and presses and releases `button` there
    // (1 left, 3 right).
    bool Press(WindowId window, int x, int y, int button);
    // Moves the pointer to client pixel (x, y), pressing nothing.
    bool Hover(WindowId window, int x, int y);
    // Presses and releases the key named `keysym` ("Escape") with the pointer inside the
    // window: with no window manager the keyboard follows the pointer.
    bool PressKey(WindowId window, const std::string& keysym);

    // The ICCCM close request a window manager sends: WM_PROTOCOLS / WM_DELETE_WINDOW.
    bool RequestClose(WindowId window);

    // Unmaps and maps the window again, as a window manager does to hide and show it.
    bool Unmap(WindowId window);
    bool Map(WindowId window);

    // Whether the window is mapped and viewable.
    bool Viewable(WindowId window);

    // Sets the window's size, as a tiling window manager does whatever size it asked for.
    bool Resize(WindowId window, int width, int height);

    // Whether the window lists WM_DELETE_WINDOW in its WM_PROTOCOLS.
    bool AcceptsCloseRequest(WindowId window);

  private:
    bool movePointer(WindowId window, int x, int y);
    // The first top-level window titled exactly `title`, viewable or (with `viewableOnly`
    // false) not; 0 if none.
    WindowId topLevel(const std::string& title, bool viewableOnly);
    std::string title(WindowId window);

    _XDisplay* display_ = nullptr;
};
