// The viewer's start, before its window: the command line, the display check, the root
// and its check, and the scan with its progress line. Main thread, once.
#pragma once

// Returns -1 when the window part should follow (the tree is in the global `tree`), or
// the exit status to end with: 0 after --help or --version, 2 for a wrong command line,
// 1 when there is no display (one line on stderr, before any scan) or when the export that
// --import names cannot be read (one line on stderr, before any window).
int StartViewer();
