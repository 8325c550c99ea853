// What the display program shows of a clicked entry: its name and, from the environment
// the viewer gives it, its size, share of the root, kind and path, as lines of valid
// UTF-8 text. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// `bytes` with every byte that is not part of a well-formed UTF-8 character replaced by
// U+FFFD, so no character is ever cut or dropped silently.
std::string ValidUtf8(const std::string& bytes);

// A size in bytes in binary units with one decimal ("2.9 KiB", "1.0 GiB"); below 1 KiB
// the whole number ("512 B").
std::string HumanBytes(std::uint64_t bytes);

// A whole number with thousands separators: 1234567 -> "1,234,567".
std::string Grouped(std::uint64_t n);

// Reads one variable of the environment; nothing when it is not set.
using Lookup = std::function<std::optional<std::string>(const char* name)>;

// The lines the window shows for `name`: the name first, then, when the viewer set them,
// the size, the share of the root, the kind and the full path. For the name of a click
// on nothing, a line saying so. Values that are not numbers are shown as given.
std::vector<std::string> DetailLines(const std::string& name, const Lookup& env);

// The window's title for `name`.
std::string WindowTitle(const std::string& name);
