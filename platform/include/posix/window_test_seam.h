// For tests only: what a test of the window layer does that the program never does. The
// program does not include this header; the layer implements it beside the calls it
// stands for. Same rules as the layer: one thread, the one that made the windows.
#pragma once

#include "winuser_posix.h"

namespace window_test_seam {

// Queues a message for `window` (null: for the thread) as the real PostMessageA would:
// after the messages injected before it and ahead of window-system input, where the
// program's PeekMessageA finds it. False, with ERROR_INVALID_WINDOW_HANDLE, when
// `window` is not a live window of the layer.
bool InjectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The live window of the layer (it has one at most), or null.
HWND LiveWindow();

} // namespace window_test_seam
