// The weights a scan of `root` must give, found by a walk of its own: openat/fstatat with
// no link followed, any depth and any path length, one descriptor open at a time.
//
// Paths are formed as the scan forms them: the root as given, a child as its parent's
// path, "/" and its name; an empty root is the working directory and its entries go by
// their bare names.
// A non-directory weighs its lstat size; an entry whose attributes cannot be read weighs
// 0; a directory with entries weighs their sum; a directory without entries, or one that
// cannot be listed, weighs its own size. "." and ".." are not entries.
#pragma once

#include <string>

#include "records.h"

// Paths are joined as the scan joins them: a root ending with "/" gets no second one.
// `incomplete`, when given, is set when something there could not be read: the root or a
// directory not listed (for another reason than its being gone or no directory), an
// entry whose attributes are refused. Not reentrant: one walk at a time per process.

// The walk as the calling user.
Records walkTree(const std::string& root, bool* incomplete = nullptr);

// The walk in a child process running as the user nobody (only root can do that), so
// that permission bits apply. Empty with `error` set when it cannot be done.
Records walkTreeAsNobody(const std::string& root, std::string& error, bool* incomplete = nullptr);
