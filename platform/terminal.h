// Standard error as a terminal: whether it is one, how wide, and writing to it at once.
// For the progress line of a long scan. Portable declaration; one implementation per
// platform. Any thread; one writer at a time.
#pragma once

#include <string>

// True when standard error is a terminal (a console on Windows).
bool StderrIsTerminal();

// The width in columns of the terminal standard error writes to, or 0 when unknown.
// Asked anew on every call, so a resized window is followed.
int StderrColumns();

// Writes all of `bytes` to standard error, unbuffered, retrying after interruptions.
void WriteStderr(const std::string& bytes);
