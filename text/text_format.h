// Text for people: byte strings made valid UTF-8, sizes in binary units, whole numbers
// with thousands separators. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "utf8.h"

// `bytes` with every byte that is not part of a well-formed UTF-8 character replaced by
// U+FFFD, so no character is ever cut or dropped silently.
std::string ValidUtf8(const std::string& bytes);

// A size in bytes in binary units with one decimal ("2.9 KiB", "1.0 GiB"); below 1 KiB
// the whole number ("512 B").
std::string HumanBytes(std::uint64_t bytes);

// A whole number with thousands separators: 1234567 -> "1,234,567".
std::string Grouped(std::uint64_t n);
