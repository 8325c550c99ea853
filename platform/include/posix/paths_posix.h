// Path rules of this platform that the portable code must not guess.
#pragma once

// Only '/' separates; a backslash is an ordinary byte of a name here.
inline bool IsPathSeparator(char c) {
    return c == '/';
}
