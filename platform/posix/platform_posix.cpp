// The layer's own additions on POSIX systems, and the thread's last error that the kernel
// and window parts set.
#include "platform.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "errors_posix.h"

namespace {

// Each thread has its own error, so a failure in one does not show in another.
thread_local DWORD lastErrorCode = ERROR_SUCCESS;
thread_local std::string lastErrorDetail; // what the failing call knew; may be empty
// Owns the characters PlatformErrorText returns: its pointer holds until the same thread calls it
// again or ends.
thread_local std::string errorText;

// Windows' wording, shortened, for the codes this layer sets.
const char* StandardText(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return "the file cannot be found";
    case ERROR_PATH_NOT_FOUND:
        return "the path cannot be found";
    case ERROR_ACCESS_DENIED:
        return "access is denied";
    case ERROR_INVALID_HANDLE:
        return "the handle is invalid";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "not enough memory";
    case ERROR_NO_MORE_FILES:
        return "there are no more files";
    case ERROR_NOT_SUPPORTED:
        return "the request is not supported";
    case ERROR_INVALID_PARAMETER:
        return "the parameter is incorrect";
    case ERROR_FILENAME_EXCED_RANGE:
        return "the file name is too long";
    case ERROR_DIRECTORY:
        return "the directory name is invalid";
    case ERROR_INVALID_WINDOW_HANDLE:
        return "invalid window handle";
    case ERROR_CANNOT_FIND_WND_CLASS:
        return "cannot find the window class";
    case ERROR_CLASS_ALREADY_EXISTS:
        return "the class already exists";
    case ERROR_CLASS_DOES_NOT_EXIST:
        return "the class does not exist";
    case ERROR_CLASS_HAS_WINDOWS:
        return "the class still has open windows";
    case ERROR_RESOURCE_NAME_NOT_FOUND:
        return "the resource name cannot be found";
    case ERROR_INVALID_PIXEL_FORMAT:
        return "the pixel format is invalid";
    default:
        // Null sends PlatformErrorText on to the bare number.
        return nullptr;
    }
}

} // namespace

bool IsPathSeparator(char c) {
    // A backslash is an ordinary character in a POSIX file name.
    return c == '/';
}

bool StandardOutputAttached() {
    // F_GETFD fails on a closed descriptor; output redirected to a file or to /dev/null still
    // counts as attached.
    return fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

// The detail of the failing call wins over the standard text, and the number is the last resort:
// an unlisted code 1234 without detail gives "error 1234". Success gives an empty string, not
// null.
const char* PlatformErrorText() {
    if (lastErrorCode == ERROR_SUCCESS) {
        errorText.clear();
    } else if (!lastErrorDetail.empty()) {
        errorText = lastErrorDetail;
    } else if (const char* text = StandardText(lastErrorCode)) {
        errorText = text;
    } else {
        errorText = "error " + std::to_string(lastErrorCode);
    }
    return errorText.c_str();
}

DWORD GetLastError() {
    return lastErrorCode;
}

void SetLastError(DWORD code) {
    lastErrorCode = code;
    // A detail left from an earlier failure would otherwise be shown for the new code.
    lastErrorDetail.clear();
}

namespace posix_layer {

// Sets code and detail together; an empty detail leaves the standard text to be shown.
void SetLastErrorWithDetail(DWORD code, std::string detail) {
    lastErrorCode = code;
    lastErrorDetail = std::move(detail);
}

} // namespace posix_layer
