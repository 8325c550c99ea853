// On Windows the real API is used.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

inline bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}
