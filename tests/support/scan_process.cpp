/*
 * Puts together the scan's command line, runs it captured, and can reduce the records to the names
 * directly below one directory.
 */
#include "scan_process.h"

#include "records.h"

ScanRun runScanTool(const std::string& root, const ScanToolOptions& options) {
    ProcessOptions process;
    // Each program runs what follows it, so the order matters: wrapper, then setpriv, then the
    // scan tool. The wrapper itself thus still runs as the caller.
    process.argv = options.wrapper;
    if (options.asNobody) {
        process.argv.insert(process.argv.end(),
                            {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    process.argv.insert(process.argv.end(), {DISKTREE_SCAN_TOOL, "-0"});
    process.argv.insert(process.argv.end(), options.arguments.begin(), options.arguments.end());
    // "--": a root that starts with '-' is still the root.
    process.argv.insert(process.argv.end(), {"--", root});
    process.cwd = options.workingDirectory;
    process.descriptorLimit = options.descriptorLimit;
    return runCaptured(process, options.timeoutSeconds * 1000);
}

std::vector<std::string> listedOrder(const std::string& dir) {
    ScanToolOptions options;
    options.timeoutSeconds = 20;
    const ScanRun run = runScanTool(dir, options);
    std::vector<std::string> names;
    std::string error;
    if (!run.finished || exitCode(run.status) != 0) {
        return names;
    }
    const std::string prefix = dir + "/";
    for (const auto& [path, weight] : parseRecordList(run.out, error)) {
        // Keeps direct children only: for dir "/t", "/t/a" gives "a", while "/t/a/b" has a further
        // slash and "/t" lacks the prefix. A `dir` ending in '/' would make the prefix end in two.
        if (path.compare(0, prefix.size(), prefix) == 0 &&
            path.find('/', prefix.size()) == std::string::npos) {
            names.push_back(path.substr(prefix.size()));
        }
    }
    return names;
}
