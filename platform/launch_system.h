// Internal to platform/: the two small primitives per operating system that the one launch
// policy (launch.cpp) stands on, as the system spells them. Paths and names are UTF-8.
// Called from the thread that launches.
#pragma once

#include <string>
#include <vector>

#include "launch.h"

namespace launch_system {

// True when `name` holds a folder separator or a drive: it would not be looked up.
bool NamesAFolder(const char* name);

// The file the system runs for the program `name`: `name` itself, or on Windows `name`
// with ".exe" added unless it has it.
std::string ProgramFile(const std::string& name);

// Folder of the running executable, links resolved where the system does; empty when the
// system does not tell.
std::string ExecutableFolder();

// The absolute folders of the search path PATH in order (the system's default search
// path when PATH is unset on POSIX); entries that would mean the working directory
// (empty, relative, "C:x") are left out. `*all` gets the absolute ones as PATH lists
// them, joined by the system's separator, for a message.
std::vector<std::string> SearchFolders(std::string* all);

// `folder` joined with `file` by the system's separator.
std::string Join(const std::string& folder, const std::string& file);

enum class Probe { Missing, NotAFile, NotExecutable, Runnable };

// What `path` is as a program to run: only a regular file that this process may execute
// is Runnable.
Probe ProbeProgram(const std::string& path);

struct Spawned {
    int status = -1;        // as RunProgramAndWait returns it
    bool signalled = false; // a signal ended it: status is 128 + its number
    std::string signal;     // then its name
    bool tooBig = false;    // -1: the argument and environment are more than the system passes
    std::string why;        // with -1: one line
};

// Starts `path` with `argument` as its one argument and the caller's environment with
// `changes` applied, then waits for it to end, calling `hooks.whileWaiting` as
// WaitHooks says. The changes are valid (launch.cpp checks them).
Spawned SpawnAndWait(const std::string& path, const char* argument,
                     const std::vector<EnvironmentChange>& changes, const WaitHooks& hooks);

} // namespace launch_system
