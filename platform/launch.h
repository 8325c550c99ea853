// Starting a program with one argument and waiting for it: how the viewer runs its display
// program. Portable declaration; one implementation per platform. Called from one thread
// at a time (it blocks that thread until the program ends).
#pragma once

#include <optional>
#include <string>
#include <vector>

// One variable of the started program's environment: set to `value` (bytes, no NUL; UTF-8
// on Windows), or removed when there is no value. Names hold no '=' and no NUL.
struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value;
};

// Runs the program named `program` (a bare file name, no folder) with `argument` as its only
// argument, passed as is: no shell or other interpreter sees it, so blanks, quotes, ';',
// '$(...)', newlines and a leading '-' reach the program unchanged. Its environment is the
// caller's own with `changes` applied in order; the caller's environment is left as it is.
//
// The program is looked up first in the folder of the running executable, then in the
// absolute folders of the search path PATH; never in the working directory, whatever PATH
// says. Only a regular executable file counts.
//
// Blocks the calling thread until the program ends. Returns its exit status (0 to 255), or
// 128 + the signal number when a signal ended it, or -1 when it could not be found or
// started (also for a null or empty name, or a name holding a folder separator, or a
// change with an empty name or one holding '='). With -1 and `failure` given, `*failure`
// holds one line (no line feed) saying why, naming the folders searched when the program
// was not found.
int RunProgramAndWait(const char* program, const char* argument,
                      const std::vector<EnvironmentChange>& changes, std::string* failure);

// The same with the caller's environment unchanged and no reason given.
int RunProgramAndWait(const char* program, const char* argument);
