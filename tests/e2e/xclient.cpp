/*
 * Drives and inspects another program's window over one X connection, which Open makes and the
 * other methods need. Searches walk the root's direct children and match on title, and the
 * WindowId they return is what the input, picture and state calls take. Xlib reports failed
 * requests through a handler that only stores the code in `lastError`; flushed() turns that into a
 * result by waiting for the server. Input goes through XTest in screen coordinates, so a client
 * position is first translated by the window's origin. A true result means the server took the
 * requests, not that the program has reacted.
 */
#include "xclient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <thread>

namespace {

// The program's window can vanish between two requests; its errors must not end the tests.
int lastError = 0;

// Replaces Xlib's default handler, which prints the error and exits the process. Xlib ignores the
// return value.
int recordError(Display*, XErrorEvent* event) {
    lastError = event->error_code;
    return 0;
}

// Runs the requests queued so far; false if any of them failed.
bool flushed(Display* d) {
    lastError = 0;
    // Requests are only buffered and their errors arrive later; XSync waits until the server has
    // processed them all, so an error is recorded before the test below.
    XSync(d, False);
    return lastError == 0;
}

// Position of the mask's lowest set bit: 0xff00 gives 8. A zero mask gives 0 instead of looping
// forever.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    unsigned long value = (pixel & mask) >> shiftOf(mask);
    unsigned long top = mask >> shiftOf(mask);
    // Scales narrower channels to 8 bits: with mask 0xf800, `top` is 31, so 31 becomes 255 and 16
    // becomes 131. An empty mask divides by 1 and yields 0.
    return static_cast<std::uint8_t>(top == 255 ? value : value * 255 / (top ? top : 1));
}

} // namespace

XClient::~XClient() {
    Close();
}

void XClient::Close() {
    if (display_) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

// The error handler is process-wide, not tied to this connection. When XTest is missing the result
// is false but the connection stays open until Close.
bool XClient::Open(const std::string& display) {
    Close();
    XSetErrorHandler(recordError);
    display_ = XOpenDisplay(display.c_str());
    if (!display_) {
        return false;
    }
    int event, error, major, minor;
    return XTestQueryExtension(display_, &event, &error, &major, &minor);
}

std::string XClient::title(WindowId window) {
    std::string result;
    Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read.
    if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == utf8 && format == 8) {
            result.assign(reinterpret_cast<char*>(data), count);
        }
        // Freed even when the type did not match, since Xlib allocates the data either way.
        XFree(data);
    }
    // Falls back to WM_NAME when the UTF-8 title is absent, empty or of another type.
    if (result.empty()) {
        char* name = nullptr;
        if (XFetchName(display_, window, &name) && name) {
            result = name;
            XFree(name);
        }
    }
    return result;
}

std::vector<std::string> XClient::TopLevelTitles() {
    std::vector<std::string> titles;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        return titles;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window destroyed since the query makes this return 0 and is skipped.
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            titles.push_back(title(children[i]));
        }
    }
    if (children) {
        XFree(children);
    }
    flushed(display_);
    return titles;
}

// Finds hidden windows too; `viewable` is left untouched when there is no match, so the caller
// sets its starting value.
bool XClient::WindowExists(const std::string& wanted, bool* viewable) {
    const WindowId found = topLevel(wanted, false);
    if (found != 0) {
        *viewable = Viewable(found);
    }
    return found != 0;
}

// Children come in stacking order from the bottom, so of several windows with the same title the
// lowest one wins.
WindowId XClient::topLevel(const std::string& wanted, bool viewableOnly) {
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    WindowId found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) &&
                (!viewableOnly || attributes.map_state == IsViewable) &&
                title(children[i]) == wanted) {
                found = children[i];
            }
        }
        if (children) {
            XFree(children);
        }
    }
    flushed(display_);
    return found;
}

WindowId XClient::FindWindow(const std::string& wanted, int timeoutMs,
                             const std::function<bool()>& keepWaiting) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const WindowId found = topLevel(wanted, true)) {
            return found;
        }
        // Tested after the search, so a timeout of 0 still looks once. An empty `keepWaiting`
        // means only the deadline ends the wait.
        if (std::chrono::steady_clock::now() >= deadline || (keepWaiting && !keepWaiting())) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<Image> XClient::Shot(WindowId window) {
    XWindowAttributes attributes;
    lastError = 0;
    // XGetImage fails with an error on a window that is not viewable, so that is ruled out first;
    // the window may still vanish in between, hence the null check after it.
    if (!XGetWindowAttributes(display_, window, &attributes) || lastError != 0 ||
        attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    XImage* shot =
        XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!shot) {
        flushed(display_);
        return std::nullopt;
    }
    Image image;
    image.width = shot->width;
    image.height = shot->height;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // XGetPixel deals with the image's row padding, depth and byte order.
            unsigned long pixel = XGetPixel(shot, x, y);
            Rgb& out = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            out.r = channel(pixel, shot->red_mask);
            out.g = channel(pixel, shot->green_mask);
            out.b = channel(pixel, shot->blue_mask);
        }
    }
    XDestroyImage(shot);
    return image;
}

bool XClient::Origin(WindowId window, int& x, int& y) {
    Window child;
    lastError = 0;
    // Translates the client's (0, 0) into root coordinates; `child` is a required output that goes
    // unused.
    Bool same =
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return flushed(display_) && same;
}

bool XClient::movePointer(WindowId window, int x, int y) {
    int ox, oy;
    if (!Origin(window, ox, oy)) {
        return false;
    }
    // With the origin at (100, 50), client pixel (5, 5) becomes screen pixel (105, 55).
    XTestFakeMotionEvent(display_, DefaultScreen(display_), ox + x, oy + y, CurrentTime);
    return flushed(display_);
}

bool XClient::Click(WindowId window, int x, int y, int count) {
    if (!movePointer(window, x, y)) {
        return false;
    }
    // The clicks are queued together and sent by the one sync at the end; a `count` of 0 only
    // moves the pointer.
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    }
    return flushed(display_);
}

bool XClient::Press(WindowId window, int x, int y, int button) {
    if (!movePointer(window, x, y)) {
        return false;
    }
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    return flushed(display_);
}

bool XClient::Hover(WindowId window, int x, int y) {
    return movePointer(window, x, y) && flushed(display_);
}

bool XClient::PressKey(WindowId window, const std::string& keysym) {
    KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str()));
    // An unknown key name gives code 0 and fails before the pointer moves. No modifiers are
    // pressed, so "A" sends the same key as "a".
    if (code == 0 || !movePointer(window, 5, 5)) {
        return false;
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    return flushed(display_);
}

bool XClient::Unmap(WindowId window) {
    lastError = 0;
    XUnmapWindow(display_, window);
    return flushed(display_);
}

bool XClient::Map(WindowId window) {
    lastError = 0;
    XMapWindow(display_, window);
    return flushed(display_);
}

bool XClient::Viewable(WindowId window) {
    XWindowAttributes a{};
    // IsViewable requires the window and all its ancestors to be mapped; a window that is gone
    // gives false.
    return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

bool XClient::Resize(WindowId window, int width, int height) {
    lastError = 0;
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return flushed(display_);
}

bool XClient::RequestClose(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    lastError = 0;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    Status sent = XSendEvent(display_, window, False, NoEventMask, &event);
    return flushed(display_) && sent;
}

bool XClient::AcceptsCloseRequest(WindowId window) {
    Atom wanted = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    // Returns 0 when the window has no WM_PROTOCOLS property; the answer is then false and there
    // is no list to free.
    if (XGetWMProtocols(display_, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i) {
            found = found || protocols[i] == wanted;
        }
        XFree(protocols);
    }
    flushed(display_);
    return found;
}
