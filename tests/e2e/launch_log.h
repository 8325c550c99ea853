// The record that the tests' display program keeps of every time the viewer runs it.
// The program (display_stub.cpp) appends to the file named by E2E_AFFICHER_LOG, each
// launch in one write as it starts:
//   "S" SP <len> ":" <own path> SP <argc> { SP <len> ":" <argument> } LF
// and "E" LF when it ends, after sleeping E2E_AFFICHER_SLEEP_MS milliseconds if that is
// set. Lengths make every byte of an argument (blanks, quotes, newlines) come back exact.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kLaunchLogVariable = "E2E_AFFICHER_LOG";
inline constexpr const char* kLaunchSleepVariable = "E2E_AFFICHER_SLEEP_MS";

struct Launch {
    std::string program;           // the path of the copy that ran
    std::vector<std::string> args; // its arguments after argv[0]
    bool ended = false;            // it wrote its end mark
};

// The launches recorded in `path`, in the order they started; an ended mark belongs to the
// oldest launch still open. A missing file gives none; a malformed one stops the reading.
std::vector<Launch> ReadLaunches(const std::string& path);
