// The program's window on the X server, found and pointed at, for the window benchmarks.
#pragma once

#include <X11/Xlib.h>

// The first viewable window named `title` in the tree below `w`, depth first; 0 when none.
Window FindTitled(Display* d, Window w, const char* title);

// Moves the pointer to (x, y) in `w` through XTest and waits until the server has it.
void MovePointer(Display* d, Window w, int x, int y);
