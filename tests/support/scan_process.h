// Runs the scan tool of this build (disktree-scan -0) on a directory in a child process,
// with a time limit, optionally as the user nobody (through setpriv), under a wrapper
// (valgrind) and with a cap on descriptors.
#pragma once

#include <string>
#include <vector>

#include "process.h"

struct ScanToolOptions {
    std::vector<std::string> wrapper; // a program and its arguments that run the scan
    bool asNobody = false;
    int descriptorLimit = 0; // RLIMIT_NOFILE of the scan; 0 leaves it
    int timeoutSeconds = 120;
    std::string workingDirectory;       // where the scan runs; empty: here
    std::vector<std::string> arguments; // options of the scan tool, before DIR (-j 3)
};

// `out` holds the records; `finished` is false when the scan was killed at the time limit.
using ScanRun = Captured;

ScanRun runScanTool(const std::string& root, const ScanToolOptions& options = {});

// Names of the entries of `dir` in the order the scan stores them, which the file system
// decides; empty when the scan fails.
std::vector<std::string> listedOrder(const std::string& dir);

// Whether root can run a program as nobody here; empty when it can, else why not.
std::string whyNoNobody();
