/*
 * Fills rows greedily: each pass lists the cluster ends from offset on, bisects for the longest
 * prefix that fits, then moves the cut back to a blank or slash if there is one. The next row
 * starts exactly at the cut, so no byte is lost between rows.
 */
#include "wrap.h"

#include "unicode.h"

std::vector<std::string> WrapLine(const std::string& line, const RowFits& fits,
                                  std::size_t maxRows) {
    if (line.empty()) {
        return {std::string()};
    }
    std::vector<std::string> rows;
    std::size_t offset = 0;
    while (offset < line.size() && rows.size() < maxRows) {
        // Where this row may end: after each letter.
        std::vector<std::size_t> ends;
        for (std::size_t at = offset; at < line.size();) {
            at = ClusterEnd(line, at);
            ends.push_back(at);
        }
        // The longest prefix that fits, by bisection (fits is monotone in the length).
        std::size_t low = 0, high = ends.size(); // ends[low - 1] fits, ends[high] does not
        while (low < high) {
            // Rounded up so that low = middle makes progress: with low 1 and high 2, rounding down
            // would test 1 forever.
            const std::size_t middle = (low + high + 1) / 2;
            if (fits(line.substr(offset, ends[middle - 1] - offset))) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        if (low == ends.size()) {
            rows.push_back(line.substr(offset));
            break;
        }
        std::size_t cut = low == 0 ? ends[0] : ends[low - 1];
        // When not even the first cluster fits, low is 0, this loop is skipped and that cluster
        // becomes the row, so offset still moves on.
        for (std::size_t k = low; k > 0; --k) {
            const char last = line[ends[k - 1] - 1];
            if (last == ' ' || last == '/') {
                cut = ends[k - 1];
                break;
            }
        }
        rows.push_back(line.substr(offset, cut - offset));
        offset = cut;
    }
    return rows;
}
