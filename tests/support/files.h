// Whole files for the tests: read, written, sized, copied. Paths are taken as given.
// Failures to write throw; a file that cannot be read reads as empty.
#pragma once

#include <cstdint>
#include <string>

std::string readFile(const std::string& path);

// Creates or replaces `path` with `bytes`, readable by all, writable by its owner.
void writeFile(const std::string& path, const std::string& bytes);

// The same, and anyone may run it.
void writeProgram(const std::string& path, const std::string& bytes);

// Creates or replaces `path` with exactly `size` zero bytes (sparse where the system can).
void writeSized(const std::string& path, uint64_t size);

// Copies `from` to `to` with permission to run it.
void copyProgram(const std::string& from, const std::string& to);
