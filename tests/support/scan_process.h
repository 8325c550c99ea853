// Runs the scan tool (disktree-scan -0) on a directory in a child process, with a time
// limit, optionally as the user nobody (through setpriv), under a wrapper (valgrind) and
// with a cap on descriptors.
#pragma once

#include <string>
#include <vector>

struct ScanToolOptions {
    std::vector<std::string> wrapper; // a program and its arguments that run the scan
    bool asNobody = false;
    int descriptorLimit = 0; // RLIMIT_NOFILE of the scan; 0 leaves it
    int timeoutSeconds = 120;
    std::string workingDirectory; // where the scan runs; empty: here
};

struct ScanRun {
    bool finished = false; // false: killed at the time limit
    int status = -1;       // wait status
    std::string out;       // the records
    std::string err;
};

ScanRun runScanTool(const std::string& root, const ScanToolOptions& options = {});

// Whether root can run a program as nobody here; empty when it can, else why not.
std::string whyNoNobody();
