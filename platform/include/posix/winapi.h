// What disktree needs of the Win32 API, provided on POSIX systems by this layer.
#pragma once

#include "winbase_posix.h"
#include "winuser_posix.h"
