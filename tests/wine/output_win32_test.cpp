// StandardOutputAttached on Windows: no standard output handle, as for a program started
// from the desktop, is no standard output.
#include "platform.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(StandardOutputAttached, FalseWithoutAHandle) {
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, nullptr));
    const bool attached = StandardOutputAttached();
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    EXPECT_FALSE(attached);
    EXPECT_TRUE(StandardOutputAttached());
}

} // namespace
