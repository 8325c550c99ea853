// Scan records as disktree-scan -0 prints them: the weight in bytes, a tab, the path, a
// NUL. The independent walk writes the same form, so both sides compare as maps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Path as the scan forms it (root as given, child = parent + "/" + name) to weight.
using Records = std::map<std::string, uint64_t>;

// Records in the order of the stream: the tree's order when the scan tool wrote it.
using RecordList = std::vector<std::pair<std::string, uint64_t>>;

// Appends one record in the -0 form.
void appendRecord(std::string& out, uint64_t weight, const std::string& path);

// Parses a whole -0 stream. A malformed record (no tab, a weight that is not a whole
// number, a path seen twice, no final NUL) makes the result empty and sets `error`.
Records parseRecords(const std::string& stream, std::string& error);

// The same, keeping the order of the stream.
RecordList parseRecordList(const std::string& stream, std::string& error);
