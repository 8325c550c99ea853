// The two views as they reach the screen: the treemap's strips and bands in the upper-right
// quadrant, the tree diagram's markers and connectors in the lower half, and nothing in the
// upper-left quadrant.

#include <sstream>
#include <vector>

#include "session.h"
#include "trees.h"

namespace {

using Builder = TreeNames (*)(const std::string& root);

// A client-area rectangle [x0, x1) x [y0, y1) painted in one treemap shade.
struct Tile {
    int x0, y0, x1, y1;
    double shade;
};

struct TreemapCase {
    const char* name;
    Builder build;
    std::vector<Tile> tiles;
};

void PrintTo(const TreemapCase& c, std::ostream* os) {
    *os << c.name;
}

class TreemapTest : public E2ETest, public ::testing::WithParamInterface<TreemapCase> {};

// Faults: strips not proportional to weight (3:1 meets at x = 0.75, column 672), children
// split along the wrong axis, shades that do not continue from parent to child, or a
// drawing spilling into the upper-left quadrant.
TEST_P(TreemapTest, TilesHaveTheirPlaceAndShade) {
    GetParam().build(Root());
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    const std::vector<Tile>& tiles = GetParam().tiles;
    EXPECT_TRUE(WaitPicture(window, [&](const Image& image) -> std::string {
        std::string complaint = CheckUniform(image, 0, 0, 384, 384, kWhite, 0);
        for (const Tile& t : tiles) {
            if (complaint.empty()) {
                complaint = CheckUniform(image, t.x0, t.y0, t.x1, t.y1, Shade(t.shade));
            }
        }
        return complaint;
    }));
    QuitWithEscape(window);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, TreemapTest,
    ::testing::Values(
        // Strips of the root's children: shades 0.6 and 0.2.
        TreemapCase{"FilesThreeToOne",
                    MakeFilesThreeToOne,
                    {{384, 0, 672, 384, 0.6}, {672, 0, 768, 384, 0.2}}},
        // The heavy folder's two bands (lower 0.2, upper 0.8) cover its strip; the light
        // folder's strip (0.2) is covered by its one child's band (0.8).
        TreemapCase{"FoldersThreeToOne",
                    MakeFoldersThreeToOne,
                    {{384, 0, 672, 192, 0.8}, {384, 192, 672, 384, 0.2}, {672, 0, 768, 384, 0.8}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Pixel {
    int x, y;
};

struct DiagramCase {
    const char* name;
    Builder build;
    std::vector<Pixel> markers;    // on the red marker of a node
    std::vector<Pixel> connectors; // on a black connector, within one pixel
};

void PrintTo(const DiagramCase& c, std::ostream* os) {
    *os << c.name;
}

class DiagramTest : public E2ETest, public ::testing::WithParamInterface<DiagramCase> {};

std::string CheckDiagram(const Image& image, const DiagramCase& c) {
    if (image.width < 768 || image.height < 768) {
        return "picture too small";
    }
    std::ostringstream out;
    for (const Pixel& p : c.markers) {
        if (!Near(image.At(p.x, p.y), kRed)) {
            out << "no marker at (" << p.x << ", " << p.y << "): " << Describe(image.At(p.x, p.y));
            return out.str();
        }
    }
    for (const Pixel& p : c.connectors) {
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                found = found || Near(image.At(p.x + dx, p.y + dy), kBlack);
            }
        }
        if (!found) {
            out << "no connector near (" << p.x << ", " << p.y << ")";
            return out.str();
        }
    }
    // Connectors are black and markers red; nothing else belongs in the lower half.
    for (int y = 384; y < 768; ++y) {
        for (int x = 0; x < 768; ++x) {
            Rgb v = image.At(x, y);
            if (!Near(v, kWhite) && !Near(v, kBlack) && !Near(v, kRed)) {
                out << "pixel (" << x << ", " << y << ") in the diagram is " << Describe(v);
                return out.str();
            }
        }
    }
    return "";
}

// Faults: markers off their node's point (rows, spans, leaf steps), connectors missing or
// not black, or other colours drawn into the diagram's half.
TEST_P(DiagramTest, MarkersAndConnectorsStandAtTheNodes) {
    GetParam().build(Root());
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(
        WaitPicture(window, [&](const Image& image) { return CheckDiagram(image, GetParam()); }));
    QuitWithEscape(window);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, DiagramTest,
    ::testing::Values(
        // Depth 1: the two leaves on the bottom edge at x = 0 and x = 1, joined to (0, 0).
        DiagramCase{"LeavesOnly",
                    MakeFilesThreeToOne,
                    {{383, 767}, {384, 766}, {767, 767}},
                    {{384, 576}, {576, 576}}},
        // Depth 2, rows at y = -0.5 and -1: the folders at x = -0.25 and 0.76 (after the
        // 0.01 gap), the heavy one's files at x = -0.25 and 0.5 on the bottom edge. A
        // folder's marker is sampled up-left of its point: its children's connectors, drawn
        // later, start there and cover the rest.
        DiagramCase{"FoldersThreeToOne",
                    MakeFoldersThreeToOne,
                    {{286, 575}, {287, 574}, {674, 575}, {675, 574}, {288, 767}, {576, 767}},
                    {{336, 480}, {530, 480}, {288, 672}, {432, 672}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
