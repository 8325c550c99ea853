// What the display program shows of a clicked entry: its name and, from the environment
// the viewer gives it, its size, share of the root, kind and path, as lines of valid
// UTF-8 text. Pure functions; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Reads one variable of the environment; nothing when it is not set.
using Lookup = std::function<std::optional<std::string>(const char* name)>;

// The lines the window shows for `name`: the name first, then, when the viewer set them,
// the size, the share of the root, the kind and the full path (or that it was too long to
// be passed, when only the path is missing). For the name of a click on nothing, a line
// saying so. Values that are not numbers are shown as given.
std::vector<std::string> DetailLines(const std::string& name, const Lookup& env);

// The window's title for `name`.
std::string WindowTitle(const std::string& name);
