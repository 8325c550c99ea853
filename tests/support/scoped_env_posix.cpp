/*
 * Saves the old value as nullopt when there was none, so restoring through set unsets the variable
 * rather than leaving it empty.
 */
#include "scoped.h"

#include <cstdlib>

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        old_ = old;
    }
    set(value);
}

ScopedEnv::~ScopedEnv() {
    set(old_);
}

void ScopedEnv::set(const std::optional<std::string>& value) {
    if (value) {
        setenv(name_, value->c_str(), 1);
    } else {
        unsetenv(name_);
    }
}
