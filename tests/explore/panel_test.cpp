// The panel's content as data: its lines, their order, the shortening and the
// replacement characters, apart from any drawing.
#include "panel.h"

#include <gtest/gtest.h>

#include <string>

#include "text_format.h"

namespace {

using Role = PanelLine::Role;

// ValidUtf8 returns its input with bad bytes replaced, so a string that comes back unchanged had
// nothing to replace.
bool IsValidUtf8(const std::string& s) {
    return ValidUtf8(s) == s;
}

// One input and width with both expected results: `end` for a cut at the tail, `middle` for a cut
// inside.
struct ShortenCase {
    const char* input;
    std::size_t columns;
    const char* end;
    const char* middle;
};

class Shorten : public ::testing::TestWithParam<ShortenCase> {};

// The ellipsis takes one of the columns. With 11 characters in 10 columns, nine are kept:
// ShortenEnd keeps the first nine, ShortenMiddle four in front and five behind, the odd one going
// to the tail. The width checks count characters, not bytes, since the ellipsis alone is three
// bytes.
TEST_P(Shorten, KeepsWholeCharactersAndMarksTheCut) {
    const ShortenCase& c = GetParam();
    EXPECT_EQ(ShortenEnd(c.input, c.columns), c.end);
    EXPECT_EQ(ShortenMiddle(c.input, c.columns), c.middle);
    EXPECT_LE(CharCount(ShortenEnd(c.input, c.columns)), c.columns);
    EXPECT_LE(CharCount(ShortenMiddle(c.input, c.columns)), c.columns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shorten,
    ::testing::Values(
        ShortenCase{"short", 10, "short", "short"},
        ShortenCase{"exactly10!", 10, "exactly10!", "exactly10!"},
        ShortenCase{"abcdefghijk", 10, "abcdefghi\xE2\x80\xA6", "abcd\xE2\x80\xA6ghijk"},
        // Two-byte characters are never split, whatever the byte count.
        ShortenCase{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4,
                    "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6", "\xC3\xA9\xE2\x80\xA6\xC3\xA9\xC3\xA9"},
        // A bad byte is one replacement character, counted as one column.
        ShortenCase{"a\xFF"
                    "b",
                    3,
                    "a\xEF\xBF\xBD"
                    "b",
                    "a\xEF\xBF\xBD"
                    "b"},
        ShortenCase{"\xFF\xFE\xFD\xFC", 3, "\xEF\xBF\xBD\xEF\xBF\xBD\xE2\x80\xA6",
                    "\xEF\xBF\xBD\xE2\x80\xA6\xEF\xBF\xBD"},
        ShortenCase{"abc", 0, "", ""}));

// root "/data" (4 entries) with a folder "big" holding a file, a file "mid", a file with a
// name that is not UTF-8 and a very long one.
struct Fixture {
    Tree tree;
    Tree::SNode *root, *big, *inner, *mid, *bad, *longName;
    Fixture() {
        root = tree.addRoot("/data");
        big = root->addChild("big");
        inner = big->addChild("inner.bin");
        mid = root->addChild("mid");
        // A lone 0xE9 opens a three-byte UTF-8 sequence that never follows, so the panel must show
        // one replacement character in its place.
        bad = root->addChild("caf\xE9");
        longName = root->addChild(std::string(300, 'n').c_str());
        // Weights are set by hand, folder sums included: 3145728 + 1024 + 512 + 1 = 3147265 for
        // the root. They fall in the order the children were added, so the heaviest-first list has
        // the same order as the fields.
        inner->weight = 3 * 1024 * 1024;
        big->weight = inner->weight;
        mid->weight = 1024;
        bad->weight = 512;
        longName->weight = 1;
        root->weight = big->weight + mid->weight + bad->weight + longName->weight;
    }
};

// The header and list are checked from the top, the hover, note and key lines from kPanelRows
// backwards, because the bottom block keeps its place however few entries the list has.
TEST(Panel, HeaderEntriesHoverNotesAndKeysInThatOrder) {
    Fixture f;
    ExploreModel m(f.root);
    const auto lines = BuildPanel(m, {}, 2);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPanelRows));
    EXPECT_EQ(lines[0].role, Role::Folder);
    EXPECT_EQ(lines[0].text, "/data");
    EXPECT_EQ(lines[1].text, "3.0 MiB (3,147,265 bytes), 100.0% of the root");
    // Below counts the whole subtree, with inner.bin inside big; here counts the root's four
    // direct children.
    EXPECT_EQ(lines[2].text, "5 entries below, 4 here");
    ASSERT_EQ(lines[3].role, Role::Entry);
    EXPECT_EQ(lines[3].text, "   3.0 MiB  big/");
    EXPECT_TRUE(lines[3].selected);
    EXPECT_NEAR(lines[3].bar, 3145728.0 / 3147265.0, 1e-12);
    EXPECT_EQ(lines[4].text, "   1.0 KiB  mid");
    EXPECT_FALSE(lines[4].selected);
    EXPECT_EQ(lines[5].text, "     512 B  caf\xEF\xBF\xBD");
    EXPECT_EQ(lines[6].entry, 3);
    // The size is right-aligned in ten columns and followed by two spaces, so a name starts at
    // offset 12.
    EXPECT_EQ(lines[6].text.substr(0, 12), "       1 B  ");
    EXPECT_EQ(lines[6].text.substr(lines[6].text.size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ(lines[7].role, Role::Note);
    EXPECT_EQ(lines[kPanelRows - 6].text, "Nothing under the pointer");
    EXPECT_EQ(lines[kPanelRows - 3].text, "2 folders could not be read");
    EXPECT_EQ(lines[kPanelRows - 2].role, Role::Keys);
    EXPECT_EQ(lines[kPanelRows - 1].role, Role::Keys);
    for (const PanelLine& line : lines) {
        EXPECT_TRUE(IsValidUtf8(line.text)) << line.text;
        // An entry shares its row with the bar, so its text must leave kBarColumns free.
        EXPECT_LE(CharCount(line.text) + (line.role == Role::Entry ? kBarColumns : 0),
                  static_cast<std::size_t>(kPanelColumns))
            << line.text;
    }
}

TEST(Panel, HoverGivesPathSizeSharesAndKind) {
    Fixture f;
    ExploreModel m(f.root);
    ASSERT_TRUE(m.enterTowards(f.big));
    const auto lines = BuildPanel(m, {f.inner, "/data/big/inner.bin", "file"}, 0);
    EXPECT_EQ(lines[0].text, "/data/big");
    EXPECT_EQ(lines[1].text, "3.0 MiB (3,145,728 bytes), 100.0% of the root");
    EXPECT_EQ(lines[kPanelRows - 6].text, "\xE2\x96\xB6 /data/big/inner.bin");
    EXPECT_EQ(lines[kPanelRows - 5].text, "3.0 MiB (3,145,728 bytes)");
    // The root share is 3145728 / 3147265, about 99.951%, which one decimal rounds up to 100.0%.
    EXPECT_EQ(lines[kPanelRows - 4].text, "100.0% of this folder, 100.0% of the root, file");
    EXPECT_EQ(lines[kPanelRows - 3].text, "0 folders could not be read");
}

TEST(Panel, LongPathIsShortenedInTheMiddle) {
    Tree tree;
    Tree::SNode* node = tree.addRoot("/home/someone");
    Tree::SNode* root = node;
    for (const char* name : {"projects", "very-long-folder-name-number-one",
                             "another-rather-long-folder-name", "leaf-folder"}) {
        node = node->addChild(name);
        node->weight = 10;
    }
    // This child makes leaf-folder a folder that can be entered. Each level has a single,
    // preselected entry, so the loop below goes down until enterSelected refuses the file "f".
    node->addChild("f")->weight = 10;
    root->weight = 10;
    ExploreModel m(root);
    while (m.enterSelected()) {
    }
    const std::string text = BuildPanel(m, {}, 0)[0].text;
    EXPECT_EQ(CharCount(text), static_cast<std::size_t>(kPanelColumns));
    EXPECT_EQ(text.substr(0, 10), "/home/some");
    EXPECT_NE(text.find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 12), "/leaf-folder");
}

TEST(Panel, ListScrollsToKeepTheSelectionInView) {
    Tree tree;
    Tree::SNode* root = tree.addRoot("r");
    for (int i = 0; i < 100; ++i) {
        // Weights fall from 1000 to 901, so the sorted position of an entry equals the number in
        // its name.
        root->addChild(("e" + std::to_string(i)).c_str())->weight = 1000 - i;
    }
    root->weight = 1;
    ExploreModel m(root);
    // Searches the built lines instead of asking the model, so a selection scrolled out of view
    // would not be found.
    auto selectedLine = [&m]() {
        for (const PanelLine& line : BuildPanel(m, {}, 0)) {
            if (line.selected) {
                return line;
            }
        }
        return PanelLine{};
    };
    for (int target : {0, 10, 50, 99}) {
        m.select(target);
        const PanelLine line = selectedLine();
        EXPECT_EQ(line.entry, target);
        EXPECT_EQ(line.text.substr(12), "e" + std::to_string(target));
    }
}

TEST(Panel, ScanPanelShowsProgressAndEscape) {
    // The size is computed as unsigned long long because 5 GiB does not fit in a 32-bit int.
    const auto lines = BuildScanPanel("/big", 1234567, 5ull * 1024 * 1024 * 1024, "/big/some\xFF");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPanelRows));
    EXPECT_EQ(lines[0].text, "Scanning /big");
    EXPECT_EQ(lines[1].text, "1,234,567 entries, 5.0 GiB");
    EXPECT_EQ(lines[2].text, "/big/some\xEF\xBF\xBD");
    EXPECT_EQ(lines.back().text, "Esc quit");
}

} // namespace
