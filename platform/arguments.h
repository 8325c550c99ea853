// The arguments a program was started with, as byte strings the rest of the program can
// parse the same way on every platform. Portable declaration; one implementation per
// platform.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's own name, in order. On POSIX they are the bytes of
// `argv` exactly; on Windows `argc` and `argv` are ignored and the arguments are read from
// the wide command line (CommandLineToArgvW) and converted to UTF-8, so names outside the
// ANSI code page arrive intact. For a program with its own main.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The same for a program entered through WinMain, whose arguments the platform's entry
// received. Callable from the main thread once WinMain has been entered.
std::vector<std::string> ProgramArguments();
