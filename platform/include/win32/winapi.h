// What disktree needs of the Win32 API: on Windows the system's own, with the kernel calls
// of the directory listing taken over for UTF-8 names and long paths (winbase_win32.h).
#pragma once

#include "winbase_win32.h"
