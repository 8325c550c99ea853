// Private to the POSIX backend: the program entry hands main's arguments to the
// arguments unit before it calls WinMain.
#pragma once

// Keeps `argv` (not a copy: main's arguments live as long as the process) for
// ProgramArguments().
void RecordProgramArguments(int argc, char** argv);
