// Invariant checks for the fuzzers: a broken promise aborts with a message, which
// libFuzzer reports as a crash and saves the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, message)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant broken at %s:%d: %s (%s)\n", __FILE__, __LINE__,       \
                         message, #condition);                                                     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
