// Bytes a user typed or a file held, quoted for one line of a message so that nothing in
// them hides: a trailing blank, a byte-order mark, a tab, a newline, bytes that are not
// UTF-8.
#pragma once

#include <string>

// `bytes` between single quotes. Printable ASCII and printable UTF-8 characters stay as
// they are; a quote gets a backslash, and so does a backslash before 'x', a quote or the
// end (so "C:\data" reads as typed); controls, invisible characters (byte-
// order mark, zero-width and bidirectional marks, no-break space) and invalid UTF-8 come
// out as \xNN per byte. The result never holds a control character.
std::string Quoted(const std::string& bytes);
