/*
 * Opens a path shorter than PATH_MAX with a single openat, and cuts a longer one at slashes into
 * steps that the kernel accepts. Each step is opened from the descriptor of the one before, which
 * is then closed, so a long walk holds few descriptors. The caller's `base` stays open throughout.
 */
#include "long_path.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int OpenPiecewise(int base, const char* path, std::size_t length, int flags) {
    if (length < PATH_MAX) {
        std::string whole(path, length);
        return openat(base, whole.empty() ? "." : whole.c_str(), flags);
    }
    std::size_t pos = 0;
    int at = base;
    int owned = -1; // the descriptor of the step reached, when it is ours
    if (path[0] == '/') {
        owned = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (owned < 0) {
            return -1;
        }
        at = owned;
    }
    while (true) {
        while (pos < length && path[pos] == '/') {
            ++pos; // a relative step must not start at the root again
        }
        std::size_t end = length;
        bool last = true;
        // PATH_MAX counts the final NUL, so a step has at most PATH_MAX - 1 bytes.
        if (end - pos >= PATH_MAX) {
            // The longest run of whole names below the limit.
            end = pos + PATH_MAX - 1;
            while (end > pos && path[end] != '/') {
                --end;
            }
            // One name alone fills the step, so there is no slash to cut at.
            if (end == pos) {
                if (owned >= 0) {
                    close(owned);
                }
                errno = ENAMETOOLONG;
                return -1;
            }
            last = false;
        }
        std::string step(path + pos, end - pos);
        if (step.empty()) {
            step = ".";
        }
        int next = openat(at, step.c_str(), last ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
        // close may change errno, which the caller needs from a failed openat.
        int saved = errno;
        if (owned >= 0) {
            close(owned);
        }
        errno = saved;
        if (next < 0 || last) {
            return next;
        }
        owned = next;
        at = next;
        pos = end;
    }
}
