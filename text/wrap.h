// A line of text cut into rows that fit a width, for a window that shows it. Pure; any
// thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Whether `row` fits the width; wider rows never fit where a narrower one does not.
using RowFits = std::function<bool(const std::string& row)>;

// `line` (valid UTF-8) in at most `maxRows` rows that fit, each cut between letters
// (grapheme clusters, ClusterEnd in unicode.h: a letter never parts from its combining
// marks, nor an emoji sequence or a flag from its parts): after the last blank or '/' that
// fits when there is one, else after the last letter that fits; a letter that fits on no
// row gets a row of its own; an empty line is one empty row. Text past the last row is
// dropped.
std::vector<std::string> WrapLine(const std::string& line, const RowFits& fits,
                                  std::size_t maxRows);
