// Bytes gzip-compressed in memory, as `gzip` would write them, for the reader's tests.
#pragma once

#include <string>

std::string Gzipped(const std::string& bytes);
