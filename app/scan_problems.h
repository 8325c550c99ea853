// What a scan could not read, told on standard error: the scan tool one line per problem,
// as du does; the viewer, which has a picture to show, one line for them all.
#pragma once

#include <string>
#include <vector>

#include "scan.h"

// One line (with its line feed) from `program` for `problem`, its path quoted so that
// nothing in it hides: "disktree-scan: cannot list '/etc/ssl/private': permission denied".
std::string ScanProblemLine(const char* program, const ScanProblem& problem);

// One line for all of `problems` (at least one): how many, then the first as above.
std::string ScanProblemsLine(const char* program, const std::vector<ScanProblem>& problems);

// `problems` without the failure to list `toldRoot` (null: none), told already by the
// root check, which speaks before the scan.
std::vector<ScanProblem> NotToldYet(std::vector<ScanProblem> problems, const Tree::SNode* toldRoot);
