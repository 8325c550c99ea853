// What a character does on a screen: whether a terminal acts on it, whether it shows at
// all, how many terminal columns it takes, and which characters a reader sees as one
// letter (a grapheme cluster: a base with its combining marks, an emoji sequence, a flag).
// From the Unicode character database (unicode_tables.inc, tools/unicode/tables.py).
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>

// C0 controls, DEL and C1 controls: what a terminal may act on instead of showing.
bool IsControl(char32_t cp);

// Characters that show as nothing, or as a blank that reads like any other, and so hide
// what a text really holds: bidirectional controls (U+202E turns what follows around),
// zero-width characters, the byte-order mark, the no-break and soft hyphen.
bool IsHidden(char32_t cp);

// Columns a terminal gives `cp`: 2 for wide East Asian characters and emoji, 0 for
// combining marks and format characters, else 1. Controls count 0: callers replace them.
int ColumnWidth(char32_t cp);

// The end (a byte offset) of the grapheme cluster that starts at byte `i` of `s`: one
// well-formed character and every character that extends it (combining marks, the
// joiner and what it joins, emoji modifiers, Hangul vowels and finals, the second flag
// letter); a byte that is not UTF-8 is a cluster of its own. `i` < s.size().
std::size_t ClusterEnd(const std::string& s, std::size_t i);
