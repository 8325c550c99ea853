// Readable names for parameterised tests: a case carries a `label`, and ByLabel makes it
// the test's name.
#pragma once

#include <ostream>
#include <string>

// A byte string with a readable label, used as a test parameter.
struct NamedText {
    const char* label;
    std::string bytes;
};

inline void PrintTo(const NamedText& text, std::ostream* out) {
    *out << text.label;
}

// Test name from any parameter with a `label`.
struct ByLabel {
    template <class Info> std::string operator()(const Info& info) const {
        return info.param.label;
    }
};
