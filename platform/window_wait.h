// Part of the window layer: what a thread that must wait for something else (a child
// process, RunProgram's WaitHooks in launch.h) watches besides, to learn that the window
// system has something for its windows. Portable declaration; one implementation per
// platform. The thread that owns the windows.
#pragma once

// The descriptor the window system's events for this thread's windows arrive on: the
// display connection of the window on POSIX; -1 when there is none, and always
// on Windows, whose waits watch the thread's message queue themselves.
int WindowMessageDescriptor();
