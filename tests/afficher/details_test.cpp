// What the display program shows: names made valid UTF-8 without losing or cutting a
// character, sizes in human units and in bytes, the share of the root, and the lines
// built from the viewer's variables.

#include "details.h"
#include "text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace {

// Checks text formatting and the detail lines by comparing exact strings. Two tables drive the
// parameterised tests, one pairing input bytes with the expected UTF-8 and one pairing a byte
// count with its two written forms. The line tests pass an in-memory map through From in place of
// the process environment, so they neither read nor change real variables. Cases that need other
// values copy kFull and alter the copy.
struct TextCase {
    const char* label;
    std::string in, out;
};

class Utf8 : public ::testing::TestWithParam<TextCase> {};

TEST_P(Utf8, ReplacesEachBadByteAndKeepsTheRest) {
    EXPECT_EQ(ValidUtf8(GetParam().in), GetParam().out);
}

// A macro, not a constant, so that it joins neighbouring literals at compile time; U+FFFD takes
// three bytes in UTF-8.
#define FFFD "\xEF\xBF\xBD"

// One replacement stands for each bad byte, not for each broken sequence: E6 97 followed by x
// gives two, and the x survives. ED A0 80 would decode to the surrogate U+D800 and F4 90 80 80 to
// U+110000, one past the largest code point, so every byte of both is replaced.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8,
    ::testing::Values(TextCase{"Ascii", "plain name.txt", "plain name.txt"},
                      TextCase{"Empty", "", ""},
                      TextCase{"TwoThreeFour", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
                               "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
                      TextCase{"Latin1Byte", "caf\xE9", "caf" FFFD},
                      TextCase{"CutAtEnd", "ab\xE6\x97", "ab" FFFD FFFD},
                      TextCase{"CutInMiddle", "\xE6\x97x", FFFD FFFD "x"},
                      TextCase{"LoneContinuation", "\x80x", FFFD "x"},
                      TextCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", FFFD FFFD FFFD FFFD FFFD},
                      TextCase{"Surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
                      TextCase{"PastMax", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
                      TextCase{"LargestAllowed", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                      TextCase{"FFAndFE", "\xFF\xFE", FFFD FFFD}),
    [](const auto& info) { return std::string(info.param.label); });

struct SizeCase {
    std::uint64_t bytes;
    const char* human;
    const char* grouped;
};

class Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, HumanAndGrouped) {
    EXPECT_EQ(HumanBytes(GetParam().bytes), GetParam().human);
    EXPECT_EQ(Grouped(GetParam().bytes), GetParam().grouped);
}

// The unit is chosen after rounding: 1048524 / 1024 is 1023.949, shown as 1023.9 KiB, while
// 1048575 would round to 1024.0 KiB and so moves up to 1.0 MiB.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Sizes,
    ::testing::Values(SizeCase{0, "0 B", "0"}, SizeCase{999, "999 B", "999"},
                      SizeCase{1023, "1023 B", "1,023"}, SizeCase{1024, "1.0 KiB", "1,024"},
                      SizeCase{3000, "2.9 KiB", "3,000"},
                      SizeCase{1048524, "1023.9 KiB", "1,048,524"},
                      SizeCase{1048575, "1.0 MiB", "1,048,575"},
                      SizeCase{5368709120, "5.0 GiB", "5,368,709,120"},
                      SizeCase{UINT64_MAX, "16.0 EiB", "18,446,744,073,709,551,615"}));

using Env = std::map<std::string, std::string>;

// The lambda holds its own copy of the map, so a later change to env needs a new From call. A
// missing key gives nullopt, as distinct from an empty value.
Lookup From(const Env& env) {
    return [env](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// 3000 of 4000 bytes makes the share exactly 75.0 %.
const Env kFull = {{"DISKTREE_PATH", "/data/a b/\xFFx"},
                   {"DISKTREE_BYTES", "3000"},
                   {"DISKTREE_KIND", "file"},
                   {"DISKTREE_ROOT", "/data"},
                   {"DISKTREE_ROOT_BYTES", "4000"}};

TEST(Lines, EveryDetailTheViewerGave) {
    EXPECT_EQ(DetailLines("\xFFx", From(kFull)),
              (std::vector<std::string>{FFFD "x", "Size: 2.9 KiB (3,000 bytes)",
                                        "Share of the root: 75.0 %", "Kind: file",
                                        "Path: /data/a b/" FFFD "x"}));
}

TEST(Lines, ShareOfAnEmptyRootAndATinyShare) {
    Env env = kFull;
    env["DISKTREE_BYTES"] = "0";
    env["DISKTREE_ROOT_BYTES"] = "0";
    EXPECT_EQ(DetailLines("a", From(env))[2], "Share of the root: -");
    env["DISKTREE_BYTES"] = "1";
    env["DISKTREE_ROOT_BYTES"] = "1000000";
    EXPECT_EQ(DetailLines("a", From(env))[1], "Size: 1 B (1 byte)");
    EXPECT_EQ(DetailLines("a", From(env))[2], "Share of the root: less than 0.1 %");
}

// The leading 12 must not be taken as the size.
TEST(Lines, WeightThatIsNoNumberIsShownAsGiven) {
    Env env = kFull;
    env["DISKTREE_BYTES"] = "12abc";
    const auto lines = DetailLines("a", From(env));
    ASSERT_EQ(lines.size(), 4u); // no share without a number
    EXPECT_EQ(lines[1], "Size: 12abc");
}

// Only the path is absent here; the other variables show that the viewer did start the program.
TEST(Lines, PathTooLongToPassLeavesTheRest) {
    Env env = kFull;
    env.erase("DISKTREE_PATH");
    EXPECT_EQ(
        DetailLines("x", From(env)),
        (std::vector<std::string>{"x", "Size: 2.9 KiB (3,000 bytes)", "Share of the root: 75.0 %",
                                  "Kind: file", "Path: too long to be passed"}));
}

TEST(Lines, NameAloneWhenStartedByHand) {
    EXPECT_EQ(DetailLines("notes.txt", From({})), std::vector<std::string>{"notes.txt"});
}

// The lookup is as empty as in the test above, so the name alone selects this message.
TEST(Lines, ClickOnNothingSaysSo) {
    EXPECT_EQ(
        DetailLines("erreur_zone_non_reconnue", From({})),
        (std::vector<std::string>{"erreur_zone_non_reconnue", "No entry under the pointer."}));
}

TEST(Title, NameMadeValid) {
    EXPECT_EQ(WindowTitle("na\xFFme"), "na" FFFD "me - disktree");
}

} // namespace
