// The check every adversarial case ends with: the scan tool's records of a tree equal,
// path for path and byte for byte, those of the independent walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records.h"
#include "scan_process.h"

// Runs the scan tool on `root` and the walk (as nobody when the scan is), and fails the
// test on a hang, a non-zero exit, a malformed record or any difference. `scanned`
// receives the scan's records for the case's own checks.
void scanAndCompare(const std::string& root, const ScanToolOptions& options, Records& scanned);

// A path made printable for a failure message, long ones shortened.
std::string shown(const std::string& path);

// The weight the scan gave `path`; fails the test when it has no record.
uint64_t weightOf(const Records& records, const std::string& path);

// Fails the test when any record lies below `path`: the scan went into it.
void expectLeaf(const Records& records, const std::string& path);

// Runs the scan tool on `root` with -j 1 and then with each of `threadCounts`, and fails the
// test unless every run ends well and prints the very same bytes as -j 1.
void expectSameAtEveryThreadCount(const std::string& root, const ScanToolOptions& options,
                                  const std::vector<int>& threadCounts = {2, 3, 8, 64});
