// Opening by a path of any length on POSIX: a path of PATH_MAX bytes or more is walked in
// steps below the limit, each step relative to the directory reached so far.
#pragma once

#include <cstddef>

// Opens `path` (`length` bytes, no NUL needed) relative to the directory `base` (or
// AT_FDCWD), the last step with `flags`, the steps before it as directories only to pass
// through. An absolute path starts at "/" whatever `base` is. An empty path is `base`
// itself. Returns the descriptor, or -1 with errno set.
int OpenPiecewise(int base, const char* path, std::size_t length, int flags);
