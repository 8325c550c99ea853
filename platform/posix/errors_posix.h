// Internal to the POSIX layer: the calling thread's last error, shared by the kernel part
// (GetLastError, SetLastError) and the window part, which knows more than a code can say.
#pragma once

#include <string>

#include "winapi.h"

namespace posix_layer {

// Sets the thread's last error to `code` and keeps `detail` as the text PlatformErrorText
// gives for it, until the next SetLastError.
void SetLastErrorWithDetail(DWORD code, std::string detail);

} // namespace posix_layer
