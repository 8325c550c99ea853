/*
 * Finds a window by title with a recursive walk of the X window tree, and puts the pointer at a
 * point given in a window's own coordinates.
 */
#include "x_window.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>

Window FindTitled(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) {
            // A match that is not viewable does not end the search: the walk goes on into its
            // children.
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
                return w;
            }
        }
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            found = FindTitled(d, children[i], title);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

void MovePointer(Display* d, Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    // The fake motion event takes root window coordinates, so the point is translated first.
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XSync(d, False);
}
