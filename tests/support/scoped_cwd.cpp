/*
 * Remembers the old directory before moving; going back ignores errors, because a destructor must
 * not throw.
 */
#include "scoped.h"

#include <filesystem>

namespace fs = std::filesystem;

ScopedCwd::ScopedCwd(const std::string& dir) : old_(fs::current_path().string()) {
    fs::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ignored;
    fs::current_path(old_, ignored);
}
