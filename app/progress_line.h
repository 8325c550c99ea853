// The one line that shows how far a scan has come: entries, bytes in binary units and the
// folder being listed, fitted to the terminal's width. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>

#include "scan_progress.h"

// "12,345 entries  1.2 GiB  /usr/share/doc" in at most `columns` - 1 columns (the last
// one is left free, so no terminal wraps the line), as a terminal counts them: two for a
// wide East Asian character or emoji, none for a combining mark. A folder too long to fit
// keeps its end, after "...", cut between letters (a letter keeps its marks). Bytes a
// terminal would act on (controls, escapes), hidden characters (bidirectional controls
// such as U+202E, zero-width marks) and invalid UTF-8 come out as '?'. With no room, the
// counts alone, cut.
std::string ProgressLine(const ScanProgress::Snapshot& progress, std::size_t columns);

// Number of columns `line` (as ProgressLine makes it) takes on a terminal: per letter, the
// widths of its characters, at least one.
std::size_t Columns(const std::string& line);
