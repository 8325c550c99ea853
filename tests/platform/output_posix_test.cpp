// StandardOutputAttached on POSIX: descriptor 1 closed is no standard output.
#include "platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(StandardOutputAttached, FalseWhileDescriptorOneIsClosed) {
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    close(STDOUT_FILENO);
    const bool attached = StandardOutputAttached();
    ASSERT_EQ(dup2(saved, STDOUT_FILENO), STDOUT_FILENO);
    close(saved);
    EXPECT_FALSE(attached);
    EXPECT_TRUE(StandardOutputAttached());
}

} // namespace
