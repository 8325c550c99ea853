// The click lookup without its launch: pixel to drawing point, and the zone chosen there.

#include "click.h"
#include "zones.h"

#include "labels.h"
#include "zone_nodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string unknown = "erreur_zone_non_reconnue";

struct Zone {
    float xmin, xmax, ymin, ymax;
    const char* name;
};

void fillTable(const std::vector<Zone>& zones) {
    vider_boutons();
    for (const Zone& z : zones) {
        stocker_bouton(z.xmin, z.xmax, z.ymin, z.ymax, clicktest::NodeNamed(z.name));
    }
}

// P 0.5 x 0.2, Q 0.3 x 0.9, R 0.6 x 0.1, all around the origin.
const Zone P{-0.25f, 0.25f, -0.1f, 0.1f, "P"};
const Zone Q{-0.15f, 0.15f, -0.45f, 0.45f, "Q"};
const Zone R{-0.3f, 0.3f, -0.05f, 0.05f, "R"};

struct ChoiceCase {
    const char* label;
    std::vector<Zone> zones;
    float x, y;
    std::string expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.label;
}

class ChooseZoneName_ : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseZoneName_, PicksExpectedZone) {
    const ChoiceCase& c = GetParam();
    fillTable(c.zones);
    EXPECT_EQ(ChooseZoneName(c.x, c.y), c.expected);
}

const Zone left{0.0f, 0.75f, 0.0f, 1.0f, "left"};
const Zone right{0.75f, 1.0f, 0.0f, 1.0f, "right"};
const Zone box{-0.5f, 0.5f, -0.25f, 0.25f, "box"};

INSTANTIATE_TEST_SUITE_P(
    Tables, ChooseZoneName_,
    ::testing::Values(
        ChoiceCase{"OrderPQRSelectsR", {P, Q, R}, 0.0f, 0.0f, "R"},
        ChoiceCase{"OrderRQPSelectsP", {R, Q, P}, 0.0f, 0.0f, "P"},
        ChoiceCase{"EmptyTable", {}, 0.0f, 0.0f, unknown},
        ChoiceCase{"PointInNoZone", {box}, 0.9f, 0.9f, unknown},
        // A larger zone after a smaller one that contains the point does not take over.
        ChoiceCase{"LargerLaterZoneKeepsSmaller",
                   {{-0.1f, 0.1f, -0.1f, 0.1f, "small"}, {-0.4f, 0.4f, -0.4f, 0.4f, "big"}},
                   0.0f,
                   0.0f,
                   "small"},
        ChoiceCase{"SmallerZoneElsewhereIgnored",
                   {box, {0.6f, 0.7f, 0.6f, 0.7f, "elsewhere"}},
                   0.0f,
                   0.0f,
                   "box"},
        // The start is 1.0 by 1.0: a zone larger on both axes is never chosen...
        ChoiceCase{
            "LargerThanStartOnBothAxes", {{-1.0f, 1.0f, -1.0f, 1.0f, "all"}}, 0.0f, 0.0f, unknown},
        // ...but one no taller than 1.0 is, however wide.
        ChoiceCase{"WideButShort", {{-1.0f, 1.0f, -0.5f, 0.5f, "wide"}}, 0.0f, 0.0f, "wide"},
        ChoiceCase{"TieOnWidthGoesToLater",
                   {{-0.2f, 0.2f, -0.2f, 0.2f, "first"}, {-0.2f, 0.2f, -0.4f, 0.4f, "second"}},
                   0.0f,
                   0.0f,
                   "second"},
        ChoiceCase{"TieOnHeightGoesToLater",
                   {{-0.2f, 0.2f, -0.2f, 0.2f, "first"}, {-0.4f, 0.4f, -0.2f, 0.2f, "second"}},
                   0.0f,
                   0.0f,
                   "second"},
        ChoiceCase{"IdenticalBoxesLaterWins",
                   {{0.1f, 0.3f, 0.1f, 0.3f, "first"}, {0.1f, 0.3f, 0.1f, 0.3f, "second"}},
                   0.2f,
                   0.2f,
                   "second"},
        ChoiceCase{"SharedEdgeInsideNeither", {left, right}, 0.75f, 0.5f, unknown},
        ChoiceCase{"OnLeftEdge", {box}, -0.5f, 0.0f, unknown},
        ChoiceCase{"OnRightEdge", {box}, 0.5f, 0.0f, unknown},
        ChoiceCase{"OnBottomEdge", {box}, 0.0f, -0.25f, unknown},
        ChoiceCase{"OnTopEdge", {box}, 0.0f, 0.25f, unknown},
        ChoiceCase{
            "ZeroWidthZoneHoldsNothing", {{0.0f, 0.0f, -0.5f, 0.5f, "line"}}, 0.0f, 0.0f, unknown},
        ChoiceCase{"FirstZoneSelectable", {left, right}, 0.5f, 0.5f, "left"}),
    ByLabel());

// The node of the best zone, or none; the name passed on is that node's.
TEST(ChooseZoneNode, IsTheBestZonesNodeOrNull) {
    const Tree::SNode* lower = clicktest::NodeNamed("lower");
    const Tree::SNode* parent = clicktest::NodeNamed("parent");
    vider_boutons();
    stocker_bouton(0.0f, 0.75f, 0.0f, 1.0f, parent);
    stocker_bouton(0.0f, 0.75f, 0.0f, 0.5f, lower);
    EXPECT_EQ(ChooseZoneNode(0.5f, 0.25f), lower);
    EXPECT_EQ(ChooseZoneNode(0.5f, 0.75f), parent);
    EXPECT_EQ(ChooseZoneNode(0.5f, 0.5f), parent) << "on the band's edge";
    EXPECT_EQ(ChooseZoneNode(-0.5f, 0.5f), nullptr);
    vider_boutons();
    EXPECT_EQ(ChooseZoneNode(0.5f, 0.25f), nullptr);
}

// The table refers to the node; the name a click passes on is cut to 151 bytes, and never
// inside a UTF-8 character.
struct CutCase {
    const char* label;
    std::string name;
    std::string passed;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.label;
}

class PassedName : public ::testing::TestWithParam<CutCase> {};

TEST_P(PassedName, IsCutAtTheRoom) {
    vider_boutons();
    stocker_bouton(-0.5f, 0.5f, -0.5f, 0.5f, clicktest::NodeNamed(GetParam().name.c_str()));
    EXPECT_EQ(ChooseZoneName(0.0f, 0.0f), GetParam().passed);
    EXPECT_EQ(ChooseZoneNode(0.0f, 0.0f)->getName(), GetParam().name) << "the node keeps it all";
}

const std::string e9 = "\xc3\xa9"; // é, two bytes

INSTANTIATE_TEST_SUITE_P(
    Names, PassedName,
    ::testing::Values(
        CutCase{"Exactly151", std::string(151, 'a'), std::string(151, 'a')},
        CutCase{"Ascii152", std::string(152, 'b'), std::string(151, 'b')},
        // 150 bytes, then a two-byte character that would end at 152.
        CutCase{"Utf8Straddling", std::string(150, 'c') + e9 + "d", std::string(150, 'c')},
        CutCase{"Utf8EndingAt151", std::string(149, 'c') + e9 + "d", std::string(149, 'c') + e9},
        CutCase{"FourBytesStraddling", std::string(149, 'c') + "\xF0\x9F\x98\x80",
                std::string(149, 'c')},
        // Continuation bytes with no lead byte: not UTF-8, cut at 151.
        CutCase{"NotUtf8", std::string(148, 'e') + std::string(8, '\x80'),
                std::string(148, 'e') + std::string(3, '\x80')}),
    ByLabel());

struct PixelCase {
    int column, row;
    float x, y;
};

void PrintTo(const PixelCase& c, std::ostream* out) {
    *out << "(" << c.column << "," << c.row << ")";
}

class PixelToDrawing_ : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelToDrawing_, MapsPixel) {
    const PixelCase& c = GetParam();
    const DrawingPoint p = PixelToDrawing(c.column, c.row);
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Pixels, PixelToDrawing_,
                         ::testing::Values(PixelCase{0, 0, -1.0f, 1.0f},
                                           PixelCase{384, 384, 0.0f, 0.0f},
                                           PixelCase{767, 767, 0.9973958f, -0.9973958f},
                                           PixelCase{672, 192, 0.75f, 0.5f},
                                           PixelCase{383, 385, -0.0026041667f, -0.0026041667f},
                                           PixelCase{65535, 65535, 169.6640625f, -169.6640625f}));

TEST(PixelToDrawing, EdgeExamplesAreExact) {
    // Zone edges sit on these values, so they must be exact, not merely close.
    const DrawingPoint a = PixelToDrawing(672, 192);
    EXPECT_EQ(a.x, 0.75f);
    EXPECT_EQ(a.y, 0.5f);
    const DrawingPoint b = PixelToDrawing(0, 0);
    EXPECT_EQ(b.x, -1.0f);
    EXPECT_EQ(b.y, 1.0f);
}

// A root with two children weighing 3 and 1, the first split into two equal bands, as the
// treemap registers it: parent first, then its children, then the next sibling.
struct TreemapCase {
    const char* label;
    bool withBands;
    int column, row;
    std::string expected;
};

void PrintTo(const TreemapCase& c, std::ostream* out) {
    *out << c.label;
}

class TreemapClick : public ::testing::TestWithParam<TreemapCase> {};

TEST_P(TreemapClick, SelectsDeepestNodeUnderPixel) {
    const TreemapCase& c = GetParam();
    std::vector<Zone> zones{left};
    if (c.withBands) {
        zones.push_back({0.0f, 0.75f, 0.0f, 0.5f, "lower"});
        zones.push_back({0.0f, 0.75f, 0.5f, 1.0f, "upper"});
    }
    zones.push_back(right);
    fillTable(zones);
    const DrawingPoint p = PixelToDrawing(c.column, c.row);
    EXPECT_EQ(ChooseZoneName(p.x, p.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ThreeToOne, TreemapClick,
                         ::testing::Values(TreemapCase{"OnSharedEdge", false, 672, 192, unknown},
                                           TreemapCase{"InFirstChild", false, 576, 192, "left"},
                                           TreemapCase{"InSecondChild", false, 720, 192, "right"},
                                           TreemapCase{"OnBandEdgeKeepsParent", true, 576, 192,
                                                       "left"},
                                           TreemapCase{"InLowerBand", true, 576, 288, "lower"},
                                           TreemapCase{"InUpperBand", true, 576, 96, "upper"},
                                           TreemapCase{"OutsideTreemap", true, 100, 600, unknown}),
                         ByLabel());

} // namespace
