// Start-up from an export (ncdu/export_reader.h) instead of a scan, for both programs: the
// file read and checked whole, then published in the global `tree` as ScanRoot does.
// Main thread, where it writes `tree`.
#pragma once

#include <string>

#include "export_reader.h"
#include "scan_options.h"

// Reads the export `file` ("-": standard input) with the weighing of `options`. On success
// publishes the tree, fills `kinds` with what it tells of its entries and returns an empty
// string; otherwise leaves `tree` as it was and returns the one line to print after the
// program's name and ": ", its line feed included: the file, where and what went wrong.
std::string ImportRoot(const std::string& file, const ScanOptions& options, ImportedKinds* kinds);
