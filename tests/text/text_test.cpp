// The UTF-8 decoder every caller shares, the columns and letters of a text on a screen,
// and names made safe for a terminal.

#include "escaped.h"
#include "text_format.h"
#include "unicode.h"
#include "utf8.h"
#include "wrap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// One input for the decoder. A length of 0 means the bytes must be refused, and `cp` is then not
// compared.
struct DecodeCase {
    const char* label;
    std::string bytes;
    std::size_t length;
    char32_t cp;
};

// GoogleTest finds this overload through the type's namespace and prints the label instead of the
// raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.label;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, WellFormedOnly) {
    // A surrogate value, which no well-formed UTF-8 decodes to, so finding it unchanged after a
    // refusal shows that the decoder left `cp` alone.
    char32_t cp = 0xDEAD;
    EXPECT_EQ(DecodeUtf8(GetParam().bytes, 0, &cp), GetParam().length);
    EXPECT_EQ(cp, GetParam().length ? GetParam().cp : 0xDEAD);
    std::string again;
    // Encoding the result again must give back the very bytes consumed, which ties AppendUtf8 to
    // the decoder.
    if (GetParam().length) {
        AppendUtf8(again, cp);
        EXPECT_EQ(again, GetParam().bytes.substr(0, GetParam().length));
    }
}

// The refused cases sit just outside the rules: F4 90 80 80 would be 0x110000, one past the last
// code point; C0 AF and E0 80 AF are longer spellings of 0x2F; ED A0 80 would be the surrogate
// 0xD800. Nul needs the counted constructor, because a plain literal would end at the zero byte
// and give an empty string.
INSTANTIATE_TEST_SUITE_P(Bytes, Decode,
                         ::testing::Values(DecodeCase{"Ascii", "a", 1, U'a'},
                                           DecodeCase{"Nul", std::string(1, '\0'), 1, 0},
                                           DecodeCase{"TwoBytes", "\xC3\xA9", 2, 0xE9},
                                           DecodeCase{"ThreeBytes", "\xE6\x97\xA5", 3, 0x65E5},
                                           DecodeCase{"FourBytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
                                           DecodeCase{"Last", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
                                           DecodeCase{"PastLast", "\xF4\x90\x80\x80", 0, 0},
                                           DecodeCase{"Overlong", "\xC0\xAF", 0, 0},
                                           DecodeCase{"OverlongThree", "\xE0\x80\xAF", 0, 0},
                                           DecodeCase{"Surrogate", "\xED\xA0\x80", 0, 0},
                                           DecodeCase{"Continuation", "\x80", 0, 0},
                                           DecodeCase{"CutEnd", "\xE6\x97", 0, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// `room` is the most bytes that may be kept, `length` how many the cut must keep.
struct CutCase {
    const char* label;
    std::string bytes;
    std::size_t room, length;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.label;
}

class Cut : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cut, NeverInsideACharacter) {
    EXPECT_EQ(Utf8CutLength(GetParam().bytes.data(), GetParam().bytes.size(), GetParam().room),
              GetParam().length);
}

// With room 3, "ab" and a two-byte character cut to 2, as the third byte would be half a
// character. E6 97 followed by z is no character at all, so a cut between those two bytes is
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Rooms, Cut,
    ::testing::Values(CutCase{"Fits", "abc", 3, 3}, CutCase{"Ascii", "abcd", 3, 3},
                      CutCase{"BeforeTwoBytes", "ab\xC3\xA9", 3, 2},
                      CutCase{"AfterTwoBytes", "a\xC3\xA9z", 3, 3},
                      CutCase{"BeforeFourBytes", "a\xF0\x9F\x98\x80", 4, 1},
                      CutCase{"InvalidCutAnywhere", "ab\xE6\x97z", 3, 3},
                      CutCase{"NoRoom", "\xC3\xA9", 1, 0},
                      CutCase{"FourBytesAtTheEnd", "ab\xF0\x9F\x98\x80", 3, 2}),
    [](const auto& info) { return std::string(info.param.label); });

struct WidthCase {
    const char* label;
    char32_t cp;
    int columns;
};

void PrintTo(const WidthCase& c, std::ostream* out) {
    *out << c.label;
}

class Width : public ::testing::TestWithParam<WidthCase> {};

TEST_P(Width, AsATerminalCounts) {
    EXPECT_EQ(ColumnWidth(GetParam().cp), GetParam().columns);
}

// Marks and joiners take no column of their own, wide East Asian characters and emoji take two,
// and an unassigned code point still counts as one.
INSTANTIATE_TEST_SUITE_P(
    Characters, Width,
    ::testing::Values(WidthCase{"Latin", U'a', 1}, WidthCase{"Accented", 0xE9, 1},
                      WidthCase{"Han", 0x65E5, 2}, WidthCase{"Hiragana", 0x3042, 2},
                      WidthCase{"Hangul", 0xAC00, 2}, WidthCase{"FullwidthA", 0xFF21, 2},
                      WidthCase{"HalfwidthKatakana", 0xFF76, 1}, WidthCase{"Emoji", 0x1F600, 2},
                      WidthCase{"CjkExtensionB", 0x20000, 2}, WidthCase{"CombiningAcute", 0x301, 0},
                      WidthCase{"Joiner", 0x200D, 0}, WidthCase{"Unassigned", 0x378, 1},
                      WidthCase{"Control", 0x1B, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// `end` is a byte offset, not a count of code points.
struct ClusterCase {
    const char* label;
    std::string bytes;
    std::size_t end; // of the first letter
};

void PrintTo(const ClusterCase& c, std::ostream* out) {
    *out << c.label;
}

class Cluster : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(Cluster, KeepsALetterWhole) {
    EXPECT_EQ(ClusterEnd(GetParam().bytes, 0), GetParam().end);
}

// The ends add up from the encoded sizes: JoinedFamily is 4 + 3 + 4 = 11 bytes, with the z left
// out, and TwoMarks is 1 + 2 + 2 = 5. Regional indicators join in pairs only, so Flag stops at 8
// and the third one starts a new letter. An invalid byte does not take the mark that follows it.
INSTANTIATE_TEST_SUITE_P(
    Letters, Cluster,
    ::testing::Values(ClusterCase{"Plain", "ab", 1}, ClusterCase{"CombiningAcute", "e\xCC\x81z", 3},
                      ClusterCase{"TwoMarks", "a\xCC\x81\xCC\xA3z", 5},
                      ClusterCase{"DevanagariVowelSign", "\xE0\xA4\x95\xE0\xA4\xBF", 6},
                      ClusterCase{"SkinTone", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBDz", 8},
                      ClusterCase{"JoinedFamily", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7z",
                                  11},
                      ClusterCase{"Flag", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9", 8},
                      ClusterCase{"HangulJamo", "\xE1\x84\x80\xE1\x85\xA1z", 6},
                      ClusterCase{"InvalidByteAlone", "\xFF\xCC\x81", 1},
                      ClusterCase{"LineFeedAlone", "a\n\xCC\x81", 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TerminalText, PrintableKeptRestEscaped) {
    EXPECT_EQ(TerminalText("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5"), "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5");
    // The escape byte, U+0085 and U+200F are written out byte by byte. The backslash is doubled,
    // so a real one cannot be mistaken for the start of an escape.
    EXPECT_EQ(TerminalText("a\x1B[0m\xC2\x85\xE2\x80\x8F\\"),
              "a\\x1B[0m\\xC2\\x85\\xE2\\x80\\x8F\\\\");
    // None of these bytes is well-formed UTF-8. Only 0x80, in the C1 control range 0x80 to 0x9F,
    // is spelled out; 0xA0 and 0xFF come back as raw bytes.
    EXPECT_EQ(TerminalText("\x80\xA0\xFF"), "\\x80\xA0\xFF");
}

// Rows measured in letters, as a fixed-width face would: `width` letters fit.
RowFits Letters(std::size_t width) {
    // The width is captured by value because the returned function outlives this call.
    return [width](const std::string& row) {
        std::size_t n = 0;
        // Steps by whole letters, so "e" with a combining accent counts once although it takes
        // three bytes.
        for (std::size_t i = 0; i < row.size(); i = ClusterEnd(row, i)) {
            ++n;
        }
        return n <= width;
    };
}

// `width` counts letters, not bytes or columns. Joined together, the expected rows give back the
// whole line, blanks included.
struct WrapCase {
    const char* label;
    std::string line;
    std::size_t width;
    std::vector<std::string> rows;
};

void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.label;
}

class Wrap : public ::testing::TestWithParam<WrapCase> {};

// The limit of 40 rows is far above what these cases need, so it never shapes their result.
TEST_P(Wrap, CutsBetweenLetters) {
    EXPECT_EQ(WrapLine(GetParam().line, Letters(GetParam().width), 40), GetParam().rows);
}

// A row goes back to the last blank or slash when there is one: "ab c" would fit in 4, yet the row
// ends after "ab ". Without such a place it is cut at the width. The literal holding the lone "f"
// is split off because f is a hex digit and would otherwise be read as part of the \x81 escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, Wrap,
    ::testing::Values(WrapCase{"Fits", "abc", 3, {"abc"}},
                      WrapCase{"AfterBlank", "ab cd", 4, {"ab ", "cd"}},
                      WrapCase{"AfterSlash", "/usr/share", 7, {"/usr/", "share"}},
                      WrapCase{"NoBreakHere", "abcdef", 4, {"abcd", "ef"}},
                      // e + U+0301 at the end of the room stays one letter, on the next row.
                      WrapCase{"MarkStaysWithLetter",
                               "abce\xCC\x81"
                               "f",
                               4,
                               {"abce\xCC\x81", "f"}},
                      WrapCase{"MarkNotCutFromLetter", "abcde\xCC\x81", 4, {"abcd", "e\xCC\x81"}},
                      WrapCase{"FlagWhole",
                               "ab\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
                               2,
                               {"ab", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"}},
                      WrapCase{"Empty", "", 4, {""}}),
    [](const auto& info) { return std::string(info.param.label); });

// A hundred letters at ten a row would fill 10 rows, so the limit of 3 decides the count.
TEST(Wrap, RowsAreCapped) {
    EXPECT_EQ(WrapLine(std::string(100, 'a'), Letters(10), 3).size(), 3u);
}

// A letter wider than any row still shows, on a row of its own.
TEST(Wrap, LetterThatFitsNowhereGetsARow) {
    // Refuses even one letter, so the wrapping can only move on by taking a letter regardless.
    const RowFits none = [](const std::string&) { return false; };
    EXPECT_EQ(WrapLine("e\xCC\x81x", none, 40), (std::vector<std::string>{"e\xCC\x81", "x"}));
}

// An empty `value` means the text must be refused, which keeps a failure distinct from a real 0.
struct NumberCase {
    const char* label;
    std::string text;
    std::optional<std::uint64_t> value;
};

void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.label;
}

class Number : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Number, DigitsAlone) {
    EXPECT_EQ(WholeNumber(GetParam().text), GetParam().value);
}

// The largest value is 2^64 - 1; one more would wrap to 0 if overflow went unnoticed. Signs and
// blanks are listed because the standard conversions such as strtoull accept them in front.
INSTANTIATE_TEST_SUITE_P(
    Texts, Number,
    ::testing::Values(
        NumberCase{"Zero", "0", 0}, NumberCase{"Largest", "18446744073709551615", UINT64_MAX},
        NumberCase{"PastLargest", "18446744073709551616", std::nullopt},
        NumberCase{"Empty", "", std::nullopt}, NumberCase{"Minus", "-1", std::nullopt},
        NumberCase{"Plus", "+1", std::nullopt}, NumberCase{"LeadingBlank", " 1", std::nullopt},
        NumberCase{"TrailingBlank", "1 ", std::nullopt},
        NumberCase{"Letters", "12abc", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// The second argument is the number of decimals, and a zero there is kept, as in "75.0".
TEST(Fixed, RoundsAsHeld) {
    EXPECT_EQ(Fixed(75.0, 1), "75.0");
    EXPECT_EQ(Fixed(0.05, 1), "0.1"); // 0.05 is held as a little more
    EXPECT_EQ(Fixed(0.25, 1), "0.2"); // exactly half: to even
    EXPECT_EQ(Fixed(1023.94, 1), "1023.9");
}

} // namespace
