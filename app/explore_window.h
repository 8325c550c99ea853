// The explore mode's window and loop (disktree --explore): the window opens before the
// scan, whose progress the panel shows; then the views follow the current folder, the
// panel lists its entries and describes the one under the pointer, and the keys and the
// right button move between folders. Main thread, once, after StartViewer.
#pragma once

#include "viewer_start.h"
#include "winapi.h"

// Opens the "GLSample" window of 768 x 768 client pixels with its OpenGL context, scans
// `request.rootPath` on a thread of its own, publishes the tree in the global `tree`
// when the scan ends, and runs the loop until Escape or a close request; returns 0, or
// 1 when the window or its context cannot be made (one line on stderr). Escape and a
// close request end it at once, also in the middle of a scan.
int RunExplore(HINSTANCE hInstance, const ExploreRequest& request);
