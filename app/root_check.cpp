#include "root_check.h"

#include "dirscan.h"
#include "quoted.h"

std::string RootProblem(const std::string& root) {
    // Opened as the scan opens it, so that what is said is what the scan meets.
    EntryAttributes self;
    const ScanDirHandle dir(OpenScanRoot(root.c_str(), &self));
    return dir ? std::string() : ScanFaultText(LastScanFault());
}

std::string RootProblemLine(const char* program, const std::string& root, bool fromChemin,
                            const std::string& problem) {
    std::string line = std::string(program) + ": cannot list ";
    if (root.empty()) {
        line += "the working directory";
    } else {
        line += Quoted(root);
        if (fromChemin) {
            line += " (the first line of chemin.txt)";
        }
    }
    return line + ": " + problem + "\n";
}
