/*
 * Composes the explore mode's text rows from a model, a hover and scan counters, keeping no state
 * between calls. BuildPanel puts three header rows first, then a window of entries that follows
 * the selection, then pads so that the footer starts on the same row whatever the folder holds.
 * BuildScanPanel pads in the same way above its one row of keys. Text is made valid UTF-8 before
 * it is measured, so widths count characters while the cuts use byte offsets.
 */
#include "panel.h"

#include <algorithm>
#include <cstdio>

#include "text_format.h"

namespace {

const char* const kEllipsis = "\xE2\x80\xA6"; // …

// Byte offset of character `n` of valid UTF-8 text (its size past the end).
std::size_t OffsetOfChar(const std::string& s, std::size_t n) {
    std::size_t i = 0;
    while (n > 0 && i < s.size()) {
        const std::size_t length = Utf8CharLength(s, i);
        // A length of 0 still moves one byte, so the loop ends on malformed text too.
        i += length ? length : 1;
        --n;
    }
    return i;
}

std::string Percent(double part, double whole) {
    char buffer[32];
    // A whole of 0 gives 0.0% instead of a division by zero.
    std::snprintf(buffer, sizeof buffer, "%.1f%%", whole > 0 ? 100.0 * part / whole : 0.0);
    return buffer;
}

std::uint64_t Bytes(double weight) {
    // Converting a negative or NaN double to an unsigned integer is undefined; both fail this test
    // and give 0.
    return weight > 0 ? static_cast<std::uint64_t>(weight) : 0;
}

std::string SizeAndBytes(double weight) {
    const std::uint64_t bytes = Bytes(weight);
    return HumanBytes(bytes) + " (" + Grouped(bytes) + (bytes == 1 ? " byte)" : " bytes)");
}

PanelLine Line(PanelLine::Role role, const std::string& text) {
    PanelLine line;
    line.role = role;
    line.text = ShortenEnd(text, kPanelColumns);
    return line;
}

void PadTo(std::vector<PanelLine>& lines, std::size_t rows) {
    while (lines.size() < rows) {
        lines.push_back(Line(PanelLine::Role::Note, ""));
    }
}

} // namespace

std::size_t CharCount(const std::string& utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++count) {
        const std::size_t length = Utf8CharLength(utf8, i);
        i += length ? length : 1;
    }
    return count;
}

std::string ShortenEnd(const std::string& bytes, std::size_t columns) {
    const std::string text = ValidUtf8(bytes);
    if (CharCount(text) <= columns) {
        return text;
    }
    if (columns == 0) {
        return {};
    }
    return text.substr(0, OffsetOfChar(text, columns - 1)) + kEllipsis;
}

std::string ShortenMiddle(const std::string& bytes, std::size_t columns) {
    const std::string text = ValidUtf8(bytes);
    const std::size_t count = CharCount(text);
    if (count <= columns) {
        return text;
    }
    if (columns == 0) {
        return {};
    }
    // The ellipsis takes one column and the tail gets the odd one: 54 columns give a head of 26
    // and a tail of 27, 1 column just the mark. Since count exceeds columns, count - tail cannot
    // wrap below zero.
    const std::size_t head = (columns - 1) / 2;
    const std::size_t tail = columns - 1 - head;
    return text.substr(0, OffsetOfChar(text, head)) + kEllipsis +
           text.substr(OffsetOfChar(text, count - tail));
}

// `path` must hold at least the root. The "." put in for an empty name also keeps back() off an
// empty string.
std::string FolderPath(const std::vector<Tree::SNode*>& path) {
    std::string spelled = path.front()->getName();
    if (spelled.empty()) {
        spelled = ".";
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (spelled.back() != '/') {
            spelled += '/';
        }
        spelled += path[i]->getName();
    }
    return spelled;
}

std::vector<PanelLine> BuildPanel(const ExploreModel& model, const PanelHover& hover,
                                  std::uint64_t unreadable) {
    using Role = PanelLine::Role;
    const Tree::SNode* folder = model.current();
    const double rootWeight = model.root()->weight;
    std::vector<PanelLine> lines;
    lines.push_back(Line(Role::Folder, ShortenMiddle(FolderPath(model.path()), kPanelColumns)));
    lines.push_back(Line(Role::Detail, SizeAndBytes(folder->weight) + ", " +
                                           Percent(folder->weight, rootWeight) + " of the root"));
    const std::size_t below = model.below();
    lines.push_back(Line(Role::Detail, Grouped(below) + (below == 1 ? " entry" : " entries") +
                                           " below, " + Grouped(model.entries().size()) + " here"));

    // Below the entries: a blank row, three of the hovered entry, one of unreadable
    // folders, two of keys.
    constexpr std::size_t kFooter = 7;
    // 27 rows less 3 of header and 7 of footer leave 17 for entries. The subtraction is unsigned,
    // so header and footer together must stay within kPanelRows.
    const std::size_t room = kPanelRows - lines.size() - kFooter;
    const auto& entries = model.entries();
    std::size_t first = 0;
    if (model.selected() >= 0 && entries.size() > room) {
        const std::size_t selected = static_cast<std::size_t>(model.selected());
        // Keeps the selection near the middle, stopping at both ends. With 40 entries, selection 5
        // starts the window at 0, selection 20 at 12 and selection 39 at 23, where the last window
        // is still full.
        first = selected < room / 2 ? 0 : std::min(selected - room / 2, entries.size() - room);
    }
    for (std::size_t i = first; i < entries.size() && i < first + room; ++i) {
        Tree::SNode* entry = entries[i];
        char size[16];
        std::snprintf(size, sizeof size, "%10s  ", HumanBytes(Bytes(entry->weight)).c_str());
        std::string name = entry->getName();
        // The 12 is the size field: ten right-aligned characters and two spaces. A folder gives up
        // one more column for its slash, so its name gets 33 and others 34. Entry rows skip Line,
        // so nothing later cuts them to the panel's width.
        const std::size_t nameRoom = kPanelColumns - kBarColumns - 12 - (IsFolder(entry) ? 1 : 0);
        PanelLine line;
        line.role = Role::Entry;
        line.text = size + ShortenEnd(name, nameRoom) + (IsFolder(entry) ? "/" : "");
        line.bar = folder->weight > 0 ? std::clamp(entry->weight / folder->weight, 0.0, 1.0) : 0.0;
        line.selected = static_cast<int>(i) == model.selected();
        line.entry = static_cast<int>(i);
        lines.push_back(line);
    }
    // Fills up to 21 rows: a short list gets blank rows, a full one (3 + 17) just the separator,
    // and the six rows below take 22 to 27.
    PadTo(lines, kPanelRows - kFooter + 1);

    if (hover.node) {
        lines.push_back(
            Line(Role::Hover, "\xE2\x96\xB6 " + ShortenMiddle(hover.path, kPanelColumns - 2)));
        lines.push_back(Line(Role::Hover, SizeAndBytes(hover.node->weight)));
        lines.push_back(Line(Role::Hover, Percent(hover.node->weight, folder->weight) +
                                              " of this folder, " +
                                              Percent(hover.node->weight, rootWeight) +
                                              " of the root, " + hover.kind));
    } else {
        // Three rows here as well, so the notes and keys below keep their place as the hover comes
        // and goes.
        lines.push_back(Line(Role::Hover, "Nothing under the pointer"));
        lines.push_back(Line(Role::Hover, ""));
        lines.push_back(Line(Role::Hover, ""));
    }
    lines.push_back(Line(Role::Note, unreadable == 1
                                         ? "1 folder could not be read"
                                         : Grouped(unreadable) + " folders could not be read"));
    lines.push_back(Line(Role::Keys, "\xE2\x86\x91\xE2\x86\x93 select  Enter/\xE2\x86\x92 open  "
                                     "Backspace/\xE2\x86\x90 up  Home root"));
    lines.push_back(Line(Role::Keys, "Right click: open  F5 rescan  Esc quit"));
    return lines;
}

std::vector<PanelLine> BuildScanPanel(const std::string& rootPath, std::uint64_t entries,
                                      std::uint64_t bytes, const std::string& folder) {
    using Role = PanelLine::Role;
    std::vector<PanelLine> lines;
    // The prefix takes 9 columns, so the path is shortened to 45; otherwise Line would cut off its
    // end.
    lines.push_back(
        Line(Role::Folder,
             "Scanning " + ShortenMiddle(rootPath.empty() ? "." : rootPath, kPanelColumns - 9)));
    lines.push_back(
        Line(Role::Detail,
             Grouped(entries) + (entries == 1 ? " entry, " : " entries, ") + HumanBytes(bytes)));
    lines.push_back(Line(Role::Detail, ShortenMiddle(folder, kPanelColumns)));
    PadTo(lines, kPanelRows - 1);
    lines.push_back(Line(Role::Keys, "Esc quit"));
    return lines;
}
