// UTF-8, decoded and encoded in one place for the whole program: the viewer's messages,
// the progress line, the click's names, the display program and its window all read
// bytes through these. Well-formed means as Unicode defines it: no overlong forms, no
// surrogates, nothing past U+10FFFF. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>

// Length (1 to 4) of the well-formed UTF-8 character that starts at byte `i` of `s`, or 0
// when the bytes there are not one (a stray continuation byte, a cut end included).
// `i` must be less than s.size().
std::size_t Utf8CharLength(const std::string& s, std::size_t i);

// The same, also giving the character's code point in `*cp` (unchanged when 0).
std::size_t DecodeUtf8(const std::string& s, std::size_t i, char32_t* cp);

// Appends the UTF-8 form of `cp` (U+FFFD for a surrogate or a value past U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

// The length of the longest prefix of the `n` bytes at `s` that is at most `room` bytes
// long and does not end inside a well-formed character. Bytes that are not UTF-8 are
// cut anywhere. Only the bytes up to `room` + 3 are read: give at least those (or all).
std::size_t Utf8CutLength(const char* s, std::size_t n, std::size_t room);
