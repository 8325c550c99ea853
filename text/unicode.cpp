/*
 * Classifies code points and finds where a cluster of them ends. Control and hidden characters are
 * matched against fixed ranges, while width and cluster extension come from binary searches in
 * tables of Range. ClusterEnd decodes forward with DecodeUtf8, carrying only the previous
 * character and whether a flag is still open.
 */
#include "unicode.h"

#include <algorithm>
#include <iterator>

#include "utf8.h"

namespace {

struct Range {
    char32_t first, last;
};

#include "unicode_tables.inc"

// Finds the first range that ends at or after cp, which holds cp only if it also starts by then;
// the table must be sorted and free of overlaps.
template <std::size_t N> bool In(const Range (&table)[N], char32_t cp) {
    const Range* end = std::end(table);
    const Range* at = std::lower_bound(std::begin(table), end, cp,
                                       [](const Range& r, char32_t c) { return r.last < c; });
    return at != end && at->first <= cp;
}

constexpr char32_t kJoiner = 0x200D;

bool RegionalIndicator(char32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

} // namespace

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

bool IsHidden(char32_t cp) {
    return cp == 0xA0 || cp == 0xAD || cp == 0x061C || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

int ColumnWidth(char32_t cp) {
    if (IsControl(cp) || In(kZeroWidth, cp)) {
        return 0;
    }
    return In(kWide, cp) ? 2 : 1;
}

std::size_t ClusterEnd(const std::string& s, std::size_t i) {
    char32_t previous = 0;
    std::size_t length = DecodeUtf8(s, i, &previous);
    if (length == 0) {
        return i + 1;
    }
    std::size_t end = i + length;
    bool flagOpen = RegionalIndicator(previous);
    while (end < s.size()) {
        char32_t next = 0;
        length = DecodeUtf8(s, end, &next);
        if (length == 0 || IsControl(next)) {
            break;
        }
        // The joiner is looked for in previous, so whatever follows one is taken in, controls
        // aside, even a character that extends nothing by itself.
        const bool joins =
            In(kExtend, next) || previous == kJoiner || (flagOpen && RegionalIndicator(next));
        if (!joins) {
            break;
        }
        // A pair of flag letters is one flag; a third letter starts the next.
        flagOpen = false;
        previous = next;
        end += length;
    }
    return end;
}
