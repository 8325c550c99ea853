#include "progress_line.h"

#include <vector>

#include "text_format.h"

namespace {

// The folder's characters, each one printable: controls (C0, DEL, C1) and bytes that are
// not UTF-8 become '?', so a name holding an escape sequence cannot drive the terminal.
std::vector<std::string> SafeCharacters(const std::string& bytes) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8CharLength(bytes, i);
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
        if (length == 0 || c < 0x20 || c == 0x7F || c1) {
            chars.emplace_back("?");
            i += length == 0 ? 1 : length;
        } else {
            chars.push_back(bytes.substr(i, length));
            i += length;
        }
    }
    return chars;
}

} // namespace

std::size_t Columns(const std::string& line) {
    std::size_t n = 0;
    for (unsigned char c : line) {
        n += (c & 0xC0) != 0x80 ? 1 : 0;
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
    const std::vector<std::string> folder = SafeCharacters(progress.folder);
    if (folder.empty() || line.size() + 2 >= room) {
        return line;
    }
    line += "  ";
    const std::size_t left = room - line.size();
    std::size_t first = 0;
    if (folder.size() > left) {
        if (left <= 3) {
            return line.substr(0, line.size() - 2);
        }
        line += "...";
        first = folder.size() - (left - 3);
    }
    for (std::size_t i = first; i < folder.size(); ++i) {
        line += folder[i];
    }
    return line;
}

std::string ScanAfterwordLine(const char* program, const ScanProgress::Snapshot& progress) {
    if (progress.threadsWanted <= progress.threadsStarted) {
        return "";
    }
    const std::string started = std::to_string(progress.threadsStarted);
    return std::string(program) + ": only " + started + " of " +
           std::to_string(progress.threadsWanted) +
           " threads could be started; the scan went on with " + started + "\n";
}
