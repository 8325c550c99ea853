/*
 * Turns the command line into an exit status, a tree in the global `tree`, or a filled request for
 * the explore mode. Arguments are answered first and the display is checked next; then either an
 * export is read or a root is chosen and checked. In the default mode the scan runs beside
 * `whileScanning`, and its tree is published after the wait for its end.
 */
#include "viewer_start.h"

#include <cstdio>
#include <string>

#include "arguments.h"
#include "background_scan.h"
#include "clicked_entry.h"
#include "command_line.h"
#include "display.h"
#include "import_start.h"
#include "progress_line.h"
#include "progress_reporter.h"
#include "root_check.h"
#include "scan_problems.h"
#include "startup.h"
#include "terminal.h"

ExploreRequest& RequestedExplore() {
    // Made at the first call and kept until the program ends, so the window part reads the same
    // object that StartViewer filled in.
    static ExploreRequest request;
    return request;
}

int StartViewer(const std::function<void()>& whileScanning) {
    const CommandLine line = ParseCommandLine(Program::Viewer, ProgramArguments());
    const int answered = AnswerCommandLine(Program::Viewer, line, stdout, stderr);
    // A negative value means that the start goes on; 0 is an exit status too, so the test has to
    // include it.
    if (answered >= 0) {
        return answered;
    }
    // A scan of a whole disk takes long: find out first whether its picture can be shown.
    const std::string noDisplay = DisplayProblem();
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "disktree: cannot open the window: %s\n", noDisplay.c_str());
        return 1;
    }
    if (line.hasImport) {
        // Read and checked whole before the window: a bad file never shows an empty one.
        static ImportedKinds kinds;
        // Static because `treeOrigin` still points at it after the return; the lambda below uses
        // the static `kinds` without a capture.
        static TreeOrigin origin;
        const std::string failure = ImportRoot(line.importFile, line.scan, &kinds);
        if (!failure.empty()) {
            std::fputs(("disktree: " + failure).c_str(), stderr);
            return 1;
        }
        origin.file = line.importFile;
        origin.kind = [](const Tree::SNode* node) { return kinds.kindOf(node); };
        treeOrigin = &origin;
        if (line.explore) {
            ExploreRequest& request = RequestedExplore();
            request.rootPath = tree->getRoot()->getName();
            request.scan = line.scan;
            request.imported = true;
            return kStartExplore;
        }
        return -1;
    }
    const std::string rootPath = line.hasRoot ? line.root : ReadChemin("disktree");
    const std::string problem = RootProblem(rootPath);
    // A problem with the root is told, but the start goes on with that root.
    if (!problem.empty()) {
        const std::string message = RootProblemLine("disktree", rootPath, !line.hasRoot, problem);
        std::fputs(message.c_str(), stderr);
    }
    if (line.explore) {
        // The explore mode opens its window first and scans behind it.
        ExploreRequest& request = RequestedExplore();
        request.rootPath = rootPath;
        request.scan = line.scan;
        request.rootTold = !problem.empty();
        return kStartExplore;
    }
    BackgroundScan scan(rootPath, line.scan);
    ProgressReporter reporter(scan.progress(), StderrIsTerminal());
    if (whileScanning) {
        whileScanning();
    }
    scan.wait();
    // Stopped before the lines below are written, so that progress output does not mix with them.
    reporter.stop();
    if (scan.outOfMemory()) {
        std::fputs("disktree: out of memory: the tree is too big to scan\n", stderr);
        return 1;
    }
    std::fputs(ScanAfterwordLine("disktree", scan.progress().snapshot()).c_str(), stderr);
    // Has to come before the root is read from `tree` below. When the root's problem was told
    // above, its node goes to NotToldYet so that it is not told twice.
    PublishTree(scan.take());
    const std::vector<ScanProblem> problems =
        NotToldYet(scan.problems(), problem.empty() ? nullptr : tree->getRoot());
    if (!problems.empty()) {
        std::fputs(ScanProblemsLine("disktree", problems).c_str(), stderr);
    }
    return -1;
}
