// What the explore mode's panel says, as data apart from drawing: one line per row of
// the upper-left quadrant, each at most kPanelColumns characters of valid UTF-8 (names
// that are not UTF-8 show U+FFFD per bad byte, long ones are shortened with "…", never
// cut inside a character). The drawing code turns the lines into pixels with a
// fixed-width font, so characters are the unit of width here. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Tree.h"
#include "explore_model.h"

// The panel is 384 x 384 pixels: 27 rows of 14 pixels, 54 columns of a fixed-width face.
constexpr int kPanelRows = 27;
constexpr int kPanelColumns = 54;
// An entry's line starts with its bar, kBarColumns wide; its text takes the rest.
constexpr int kBarColumns = 8;
// Where the rows lie in the quadrant, in client pixels from its top-left corner.
constexpr int kPanelSize = 384;
constexpr int kPanelMargin = 4;
constexpr int kRowHeight = 14;

// The row of the panel at client pixel (column, row), or -1 outside the panel's rows.
inline int PanelRowAt(int column, int row) {
    if (column < 0 || column >= kPanelSize || row < kPanelMargin) {
        return -1;
    }
    const int k = (row - kPanelMargin) / kRowHeight;
    return k < kPanelRows ? k : -1;
}

struct PanelLine {
    enum class Role { Folder, Detail, Entry, Hover, Note, Keys };
    Role role = Role::Note;
    std::string text;      // valid UTF-8; for an entry, what follows its bar
    double bar = 0;        // Entry: its share of the current folder, 0 to 1
    bool selected = false; // Entry: the model's selection
    int entry = -1;        // Entry: its index in the model's entries()
};

// The entry under the pointer, if any, as the panel describes it.
struct PanelHover {
    const Tree::SNode* node = nullptr; // null: nothing under the pointer
    std::string path;                  // its full path from the scanned root (bytes)
    std::string kind;                  // "file", "directory", "link" or "other"
};

// The panel of a scanned tree: the current folder's path from the root (shortened in the
// middle), its size in binary units and bytes with its share of the root, its number of
// entries below; then as many of its entries as fit, heaviest first, scrolled so the
// selected one shows (bar, size, name, "/" after a folder); then the hovered entry's path,
// size, shares of the current folder and of the root, and kind; the number of folders that
// could not be read; the keys. Always kPanelRows lines.
std::vector<PanelLine> BuildPanel(const ExploreModel& model, const PanelHover& hover,
                                  std::uint64_t unreadable);

// The panel while a scan runs: what is scanned, how far it has come (entries, bytes, the
// folder being listed) and that Escape quits.
std::vector<PanelLine> BuildScanPanel(const std::string& rootPath, std::uint64_t entries,
                                      std::uint64_t bytes, const std::string& folder);

// The path of the current folder as the scan spells it: the root's name ("." when
// empty), then "/" and each name below (no second "/" after a root ending in one). Bytes.
std::string FolderPath(const std::vector<Tree::SNode*>& path);

// Characters of valid UTF-8 text.
std::size_t CharCount(const std::string& utf8);
// `bytes` as valid UTF-8 of at most `columns` characters: the end replaced by "…" when
// longer.
std::string ShortenEnd(const std::string& bytes, std::size_t columns);
// The same, the middle replaced by "…" instead, so both ends of a path show.
std::string ShortenMiddle(const std::string& bytes, std::size_t columns);
