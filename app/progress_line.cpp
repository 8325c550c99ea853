#include "progress_line.h"

#include <vector>

#include "text_format.h"
#include "unicode.h"

namespace {

// One letter of the folder as the terminal will show it, and the columns it takes.
struct Shown {
    std::string text;
    std::size_t columns;
};

// The folder's letters (grapheme clusters, so a cut never parts a letter from its marks),
// each one printable: controls (C0, DEL, C1), hidden characters such as U+202E (which would
// turn the rest of the line around) and bytes that are not UTF-8 become '?', so a name
// holding an escape sequence cannot drive the terminal.
std::vector<Shown> SafeLetters(const std::string& bytes) {
    std::vector<Shown> letters;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (DecodeUtf8(bytes, i, &cp) == 0 || IsControl(cp) || IsHidden(cp)) {
            letters.push_back({"?", 1});
            const std::size_t length = Utf8CharLength(bytes, i);
            i += length == 0 ? 1 : length;
            continue;
        }
        const std::size_t end = ClusterEnd(bytes, i);
        Shown letter{bytes.substr(i, end - i), 0};
        for (std::size_t k = i; k < end;) {
            const std::size_t length = DecodeUtf8(bytes, k, &cp);
            if (IsHidden(cp)) { // a hidden joiner or mark inside the letter
                letter.text.clear();
                break;
            }
            letter.columns += static_cast<std::size_t>(ColumnWidth(cp));
            k += length;
        }
        if (letter.text.empty()) {
            letters.push_back({"?", 1});
            i += Utf8CharLength(bytes, i);
            continue;
        }
        // A mark with nothing to sit on still takes a column of its own.
        letters.push_back({std::move(letter.text), letter.columns == 0 ? 1 : letter.columns});
        i = end;
    }
    return letters;
}

} // namespace

std::size_t Columns(const std::string& line) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < line.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(line, i, &cp);
        if (length == 0) {
            ++n;
            ++i;
            continue;
        }
        const std::size_t end = ClusterEnd(line, i);
        std::size_t columns = 0;
        for (std::size_t k = i; k < end;) {
            k += DecodeUtf8(line, k, &cp);
            columns += static_cast<std::size_t>(ColumnWidth(cp));
        }
        n += columns == 0 ? 1 : columns;
        i = end;
    }
    return n;
}

std::string ProgressLine(const ScanProgress::Snapshot& progress, std::size_t columns) {
    const std::size_t room = columns > 0 ? columns - 1 : 0;
    std::string line = Grouped(progress.entries) +
                       (progress.entries == 1 ? " entry  " : " entries  ") +
                       HumanBytes(progress.bytes);
    if (line.size() >= room) {
        line.resize(room); // ASCII so far: bytes are columns
        return line;
    }
    const std::vector<Shown> folder = SafeLetters(progress.folder);
    if (folder.empty() || line.size() + 2 >= room) {
        return line;
    }
    line += "  ";
    const std::size_t left = room - line.size();
    std::size_t total = 0;
    for (const Shown& letter : folder) {
        total += letter.columns;
    }
    std::size_t first = 0;
    if (total > left) {
        if (left <= 3) {
            return line.substr(0, line.size() - 2);
        }
        line += "...";
        // Keep the end: drop letters from the front until the rest fits after "...".
        for (std::size_t over = total - (left - 3), dropped = 0; dropped < over; ++first) {
            dropped += folder[first].columns;
        }
    }
    for (std::size_t i = first; i < folder.size(); ++i) {
        line += folder[i].text;
    }
    return line;
}
