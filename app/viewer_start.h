// The viewer's start, before its window: the command line, the display check, the root
// and its check, and the scan with its progress line. Main thread, once.
#pragma once

#include <functional>
#include <string>

#include "scan_options.h"

// What the explore mode is to scan, once its window is open.
struct ExploreRequest {
    std::string rootPath;
    ScanOptions scan;
    bool rootTold = false; // the root check said already that it cannot be listed
    // The tree is an export's, read and published in `tree` already: nothing to scan, and
    // F5 has no disk to scan again.
    bool imported = false;
};

// StartViewer's answer for --explore: the window part of the explore mode should follow,
// with RequestedExplore() filled in; nothing is scanned yet.
constexpr int kStartExplore = -2;
ExploreRequest& RequestedExplore();

// Without --explore and --import, `whileScanning` (when given) runs on the calling thread
// while the scan runs on another, for what the window needs that does not depend on the
// tree; when no thread can be started, after the scan.
// Returns kStartExplore for --explore (see above), -1 when the window part should follow (the tree
// is in the global `tree`), or the exit status to end with: 0 after --help or --version, 2 for a
// wrong command line, 1 when there is no display (one line on stderr, before any scan), when
// the export that --import names cannot be read (one line on stderr, before any window) or
// when the scan runs out of memory (one line on stderr).
int StartViewer(const std::function<void()>& whileScanning = {});
