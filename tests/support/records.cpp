/*
 * Writes and reads records back to back, the first tab ending the weight and the NUL ending the
 * path, so a path may hold tabs and newlines; parseRecords only sorts what parseRecordList
 * returns, and `error` is left untouched on success.
 */
#include "records.h"

#include <cerrno>
#include <cstdlib>

void appendRecord(std::string& out, uint64_t weight, const std::string& path) {
    out += std::to_string(weight);
    out += '\t';
    out += path;
    out += '\0';
}

RecordList parseRecordList(const std::string& stream, std::string& error) {
    RecordList records;
    Records seen;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        std::size_t end = stream.find('\0', pos);
        std::size_t tab = stream.find('\t', pos);
        // Without a tab in this record the search runs on into a later one, which tab > end
        // catches; tab == pos is an empty weight.
        if (end == std::string::npos || tab == std::string::npos || tab > end || tab == pos) {
            error = "malformed record at byte " + std::to_string(pos);
            return {};
        }
        std::string digits = stream.substr(pos, tab - pos);
        // strtoull alone would accept leading spaces and a sign, and turn "-1" into a huge weight.
        if (digits.find_first_not_of("0123456789") != std::string::npos) {
            error = "weight is not a whole number of bytes: " + digits;
            return {};
        }
        // Overflow shows only in errno, which strtoull does not clear: 18446744073709551616 is the
        // first weight refused.
        errno = 0;
        uint64_t weight = std::strtoull(digits.c_str(), nullptr, 10);
        if (errno != 0) {
            error = "weight out of range: " + digits;
            return {};
        }
        std::string path = stream.substr(tab + 1, end - tab - 1);
        if (!seen.emplace(path, weight).second) {
            error = "path listed twice: " + path;
            return {};
        }
        records.emplace_back(std::move(path), weight);
        pos = end + 1;
    }
    return records;
}

Records parseRecords(const std::string& stream, std::string& error) {
    RecordList list = parseRecordList(stream, error);
    return Records(list.begin(), list.end());
}
