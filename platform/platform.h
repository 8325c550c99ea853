// What the platform layer adds of its own beside the Win32 names it provides: the same
// declarations and the same meaning on every platform. Any thread may call these.
#pragma once

// True for a byte that separates the folders of a path here: '/' on POSIX systems, where a
// backslash is an ordinary byte of a name; '/' and '\\' on Windows.
bool IsPathSeparator(char c);

// One line of UTF-8 text, without a line end, telling why the platform call that last
// failed on the calling thread failed: the text of the error that GetLastError reports
// now, with the detail the layer knows, for a message to the user. Empty while
// GetLastError reports no error. The text stays valid until the thread's next call here.
const char* PlatformErrorText();

// True when the process has a standard output to write to: descriptor 1 open on POSIX
// systems; on Windows a standard output handle, which a program started from the desktop
// does not have.
bool StandardOutputAttached();
