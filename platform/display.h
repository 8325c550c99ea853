// Whether the program can show a window at all, asked before any long work so that a
// program with no display says so at once. Portable declaration; one implementation per
// platform. Main thread.
#pragma once

#include <string>

// Empty when a window can be opened on a display now; otherwise one line (no line feed)
// saying why not ("no display (DISPLAY is not set)"). Leaves nothing open behind it.
std::string DisplayProblem();
