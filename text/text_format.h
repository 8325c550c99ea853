// Text for people: byte strings made valid UTF-8, sizes in binary units, whole numbers
// with thousands separators, numbers written and read (std::to_chars and from_chars: the
// same on every system, whatever the locale). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utf8.h"

// `bytes` with every byte that is not part of a well-formed UTF-8 character replaced by
// U+FFFD, so no character is ever cut or dropped silently.
std::string ValidUtf8(const std::string& bytes);

// A size in bytes in binary units with one decimal ("2.9 KiB", "1.0 GiB"); below 1 KiB
// the whole number ("512 B").
std::string HumanBytes(std::uint64_t bytes);

// A whole number with thousands separators: 1234567 -> "1,234,567".
std::string Grouped(std::uint64_t n);

// `value` with `places` (0 to 17) decimals, rounded to nearest as the value is held
// ("75.0").
std::string Fixed(double value, int places);

// The whole number `text` spells in decimal digits alone (no sign, no blank); nothing
// when it spells none or one past 2^64 - 1.
std::optional<std::uint64_t> WholeNumber(std::string_view text);
