/*
 * Words what a scan could not read, for standard error. Both line makers share one helper, so a
 * problem reads the same alone or as the example in a summary. NotToldYet filters the list
 * beforehand, and what it leaves decides the count and the example.
 */
#include "scan_problems.h"

#include <algorithm>

#include "quoted.h"

namespace {

std::string Said(const ScanProblem& problem) {
    switch (problem.step) {
    case ScanStep::Listing:
        return "cannot list " + Quoted(problem.path) + ": " + ScanFaultText(problem.fault);
    case ScanStep::Reading:
        return "cannot read " + Quoted(problem.path) + ": " + ScanFaultText(problem.fault);
    case ScanStep::Descriptors:
        break;
    }
    // Reached only by the break above: this text gives its own remedy, so the problem's fault is
    // not shown.
    return "too few file descriptors free to scan " + Quoted(problem.path) +
           " whole: raise the limit (ulimit -n)";
}

} // namespace

std::string ScanProblemLine(const char* program, const ScanProblem& problem) {
    return std::string(program) + ": " + Said(problem) + "\n";
}

std::string ScanProblemsLine(const char* program, const std::vector<ScanProblem>& problems) {
    if (problems.size() == 1) {
        return ScanProblemLine(program, problems.front());
    }
    return std::string(program) + ": " + std::to_string(problems.size()) +
           " folders or entries could not be read; the first: " + Said(problems.front()) + "\n";
}

std::vector<ScanProblem> NotToldYet(std::vector<ScanProblem> problems,
                                    const Tree::SNode* toldRoot) {
    problems.erase(std::remove_if(problems.begin(), problems.end(),
                                  [toldRoot](const ScanProblem& p) {
                                      // Both tests must hold: a Reading or Descriptors problem on
                                      // the same node is still reported.
                                      return p.node == toldRoot && p.step == ScanStep::Listing;
                                  }),
                   problems.end());
    return problems;
}
