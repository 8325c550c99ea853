// The real viewer, run as a user runs it, on a tree on disk, in the X server of DISPLAY:
// what a user waits for and what the system pays, measured from outside the process.
#pragma once

#include <string>

struct ViewerFigures {
    bool ok = false;
    std::string error;
    double firstFrameSeconds = 0; // from the start to the treemap on screen
    double clickMs = 0;           // a left press until afficher has started (median of 3)
    double idleCpuPercent = 0;    // of one core, over 3 s with nothing happening
    double peakRssBytes = 0;      // VmHWM once the picture is up and clicked
    double escapeMs = 0;          // Escape until the process has ended
};

// Runs `viewer` (a copy of it, with a recording afficher beside it) on `root`, with
// chemin.txt naming it, in a scratch folder below `scratch`.
ViewerFigures RunViewer(const std::string& viewer, const std::string& stub, const std::string& root,
                        const std::string& scratch);

// Runs `viewer` as RunViewer does and presses Escape 50 ms after its window appears,
// while it draws its first picture: the milliseconds until the process has ended, or -1
// when it did not end in 2 minutes. `during` tells whether the picture was still not on
// screen when Escape was pressed.
double EscapeDuringFirstDraw(const std::string& viewer, const std::string& stub,
                             const std::string& root, const std::string& scratch, bool* during);
