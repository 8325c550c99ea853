// Internal to the POSIX layer: who handles SIGINT and SIGTERM. The message queue
// (messages_sdl.cpp) alone does, from the program's start (entry_posix.cpp) or from the
// first window, whichever comes first, for the rest of the process.
#pragma once

namespace sdl_layer {

// Makes SIGINT and SIGTERM a close request to the window while one is shown
// (WM_CLOSE through the queue), and an exit with status 0 while none is. SDL is told
// to leave them alone.
void HandleQuitSignals();

// Tells the handler whether a window is shown; called by the window part.
void SetWindowsOpen(bool open);

} // namespace sdl_layer
