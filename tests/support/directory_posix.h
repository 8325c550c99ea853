// Reading an open directory without building paths, for walks of any depth. POSIX only.
#pragma once

#include <string>
#include <vector>

// Appends the names in the directory open as `fd`, "." and ".." left out; `fd` stays
// open and positioned as it was. False when the directory cannot be read.
bool entryNames(int fd, std::vector<std::string>& names);
