// The layer's own additions, on every platform: the error text follows GetLastError, and
// '/' separates everywhere.
#include "platform.h"
#include "winapi.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Rejects a line break anywhere and a full stop at the end; Windows' own system messages usually
// end in both.
void ExpectOneLine(const std::string& text) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
}

TEST(PlatformErrorText, EmptyWhileThereIsNoError) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_STREQ(PlatformErrorText(), "");
}

class ErrorCodes : public testing::TestWithParam<DWORD> {};

// Asking for the text must not change the code, or a caller that reports the text first could no
// longer test the error.
TEST_P(ErrorCodes, TextIsOneLineAndLeavesTheCode) {
    SetLastError(GetParam());
    ExpectOneLine(PlatformErrorText());
    EXPECT_EQ(GetLastError(), GetParam());
}

// The bare number at the end must get a text too: an empty one fails ExpectOneLine.
INSTANTIATE_TEST_SUITE_P(Codes, ErrorCodes,
                         testing::Values(ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                                         ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER,
                                         ERROR_FILENAME_EXCED_RANGE, DWORD{0x1234}));

TEST(PlatformErrorText, DiffersBetweenErrors) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    // Copied before the code changes, so that two texts are compared and not two pointers.
    const std::string notFound = PlatformErrorText();
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_NE(PlatformErrorText(), notFound);
}

TEST(PlatformErrorText, TellsWhyARealCallFailed) {
    WIN32_FIND_DATAA data;
    // Cleared first: if the failing call set no error, the text would be empty and the check below
    // would fail.
    SetLastError(ERROR_SUCCESS);
    ASSERT_EQ(FindFirstFileA("disktree-no-such-folder/*.*", &data), INVALID_HANDLE_VALUE);
    ExpectOneLine(PlatformErrorText());
}

TEST(StandardOutputAttached, WhileTheTestsWriteThere) {
    EXPECT_TRUE(StandardOutputAttached());
}

TEST(IsPathSeparator, SlashSeparatesOtherBytesDoNot) {
    EXPECT_TRUE(IsPathSeparator('/'));
    // Cast to int in the message, since '\0' and '\xff' do not print.
    for (char c : {'a', '.', ' ', ':', '\0', '\xff'}) {
        EXPECT_FALSE(IsPathSeparator(c)) << static_cast<int>(c);
    }
}

} // namespace
