// The real viewer in explore mode, run as a user runs it on a tree on disk in the X server
// of DISPLAY, measured from outside the process through its window's pixels.
#pragma once

#include <string>

struct ExploreFigures {
    bool ok = false;
    std::string error;
    double windowSeconds = 0; // from the start to the window on screen
    double viewsSeconds = 0;  // from the start to the views on screen (the scan ended)
    double moveMs = 0;        // a pointer move over the treemap until the outline moved
    double moveMaxMs = 0;     // the slowest of them
    double intoMs = 0;        // Enter on the largest top-level folder until its picture
    double backMs = 0;        // Backspace until the root's picture is back
    double againMs = 0;       // Enter on the same folder again, its picture kept
    double peakRssBytes = 0;  // VmHWM after all of it
};

// Runs `viewer --explore root` from a copy in a scratch folder below `scratch`.
ExploreFigures RunExplore(const std::string& viewer, const std::string& root,
                          const std::string& scratch);

// What one look at the treemap's quadrant costs this process (XGetImage of 384 x 384):
// the resolution of the times above. Needs DISPLAY.
double PollMs();
