// Starting a program with one argument and waiting for it: how the viewer runs its display
// program. Portable declaration; one implementation per platform.
#pragma once

// Runs the program named `program` (a bare file name, no folder) with `argument` as its only
// argument, passed as is: no shell or other interpreter sees it, so blanks, quotes, ';',
// '$(...)', newlines and a leading '-' reach the program unchanged.
//
// The program is looked up first in the folder of the running executable, then in the
// absolute folders of the search path PATH; never in the working directory, whatever PATH
// says. Only a regular executable file counts.
//
// Blocks the calling thread until the program ends. Returns its exit status (0 to 255), or
// 128 + the signal number when a signal ended it, or -1 when it could not be found or
// started (also for a null or empty name, or a name holding a folder separator).
int RunProgramAndWait(const char* program, const char* argument);
