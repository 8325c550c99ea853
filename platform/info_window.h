// A few lines of text shown in a small window of their own until the user closes it: how
// the display program shows what was clicked. Portable declaration; one implementation
// per platform (SDL with a TrueType font on POSIX, a message box on Windows). Main thread;
// blocks it while the window is open.
#pragma once

#include <string>
#include <vector>

enum class InfoWindowResult {
    Closed,    // shown, then closed by the user
    NoDisplay, // no display to show it on: nothing was shown
    Failed,    // a display, but the window or its text could not be made
};

// Shows `lines` (UTF-8; the caller has replaced invalid bytes) one under the other, the
// first as a heading, in a window titled `title`, wrapping a line that is too wide
// between characters. Returns once Escape, Enter, a click in the window or a close
// request has closed it. With Failed, `*failure` (when given) holds one line saying why.
InfoWindowResult ShowInfoWindow(const std::string& title, const std::vector<std::string>& lines,
                                std::string* failure);
