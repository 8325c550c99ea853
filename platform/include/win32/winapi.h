// On Windows the real API is used.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

inline bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

// The system's text for the last error of the calling thread, without its line end, for
// a one-line message; empty when there is none.
inline const char* PlatformErrorText() {
    static char text[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             GetLastError(), 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) {
        --n;
    }
    text[n] = '\0';
    return text;
}
