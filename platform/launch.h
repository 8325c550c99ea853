// Starting a program with one argument and waiting for it: how the viewer runs its display
// program. Portable declaration; one implementation per platform. Called from one thread
// at a time (it blocks that thread until the program ends).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One variable of the started program's environment: set to `value` (bytes, no NUL; UTF-8
// on Windows), or removed when there is no value. Names hold no '=' and no NUL.
struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value;
};

// What the waiting thread does while the program runs: nothing, unless the caller has a
// window to keep painted. `onDisplayEvent` is then called on the waiting thread each time
// the window system has something for it: on POSIX when `displayDescriptor` (the display
// connection) is readable, at once, and at least every 100 ms when there is none; on
// Windows when a message arrives in the thread's queue. It must return soon and leave
// input alone (the caller handles that once the program has ended).
struct WaitHooks {
    std::function<void()> onDisplayEvent;
    int displayDescriptor = -1;
};

// How a launch went.
struct LaunchResult {
    // The program's exit status (0 to 255), or 128 + the signal number when a signal ended
    // it, or -1 when it could not be found or started.
    int status = -1;
    bool signalled = false; // a signal ended it (POSIX)
    std::string signal;     // then its name, as "Segmentation fault"
    // With -1: one line (no line feed) saying why, naming the folders searched when the
    // program was not found, or the one found when it is not executable.
    std::string failure;
    // When the program ran without some of `changes`, because a variable was more than
    // the system passes to a program (a path past 128 KiB on Linux): one line saying
    // which were left out; else empty.
    std::string notice;
};

// Runs the program named `program` (a bare file name, no folder) with `argument` as its only
// argument, passed as is: no shell or other interpreter sees it, so blanks, quotes, ';',
// '$(...)', newlines and a leading '-' reach the program unchanged. Its environment is the
// caller's own with `changes` applied in order; the caller's environment is left as it is.
// A changed variable that the system will not pass (too long) is removed instead, the
// longest first, until the program starts; `notice` says so.
//
// The program is looked up first in the folder of the running executable, then in the
// folder of the programs only disktree runs, installed apart ("../libexec/disktree" from
// it on POSIX), then in the absolute folders of the search path PATH; never in the
// working directory, whatever PATH says. Only a regular executable file counts; on Windows ".exe"
// is added to the name. When the first one found is not executable and none later is, the failure
// says so.
//
// Blocks the calling thread until the program ends (see WaitHooks). Fails (-1) also for a
// null or empty name, or a name holding a folder separator, or a change with an empty
// name or one holding '=' or a NUL.
LaunchResult RunProgram(const char* program, const char* argument,
                        const std::vector<EnvironmentChange>& changes, const WaitHooks& hooks = {});

// The hooks of every later RunProgram call that is given none (empty ones: nothing is done
// while waiting): how a program's window stays painted while its display program runs,
// without the code that launches knowing the window. The thread that launches.
void SetDefaultWaitHooks(const WaitHooks& hooks);

// RunProgram's status; with -1 and `failure` given, `*failure` holds its failure.
int RunProgramAndWait(const char* program, const char* argument,
                      const std::vector<EnvironmentChange>& changes, std::string* failure);

// The same with the caller's environment unchanged and no reason given.
int RunProgramAndWait(const char* program, const char* argument);
