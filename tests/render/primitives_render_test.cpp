// quad and ligne drawn into a real 768 by 768 OpenGL context of the window layer, read back
// pixel by pixel: colours, covered pixels, corner order, degenerate rectangles, the line
// and its end marker.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "opengl.h"
#include "platform.h"
#include "gl_window.h"
#include "primitives.h"
#include "winapi.h"

namespace {

// Test cases print as their names.
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out) {
    // The return type names c.name, so this overload drops out for any type without a name member
    // and leaves other streamed values alone.
    return out << c.name;
}

// Side of the window and of the read-back. Coordinates from -1 to 1 span it, which gives the 384
// pixels per unit below.
constexpr int kSize = 768;
constexpr double kUnit = 384.0; // pixels per drawing unit

// Drawing coordinate of the left (lower) edge and of the centre of pixel column (row) i.
float Edge(int i) {
    // Edge(192) is 192 / 384 - 1 = -0.5 and Edge(576) is 0.5.
    return static_cast<float>(i / kUnit - 1.0);
}
// Centre(192) is 192.5 / 384 - 1, half a pixel past Edge(192). A line laid on it runs through
// pixel centres, not along the border of two rows, where rounding could pick either.
float Centre(int i) {
    return static_cast<float>((i + 0.5) / kUnit - 1.0);
}

// Alpha is left out: the tests compare colour only.
struct Rgb {
    int r, g, b;
};

// Bounds are inclusive, hence the + 1 in both sizes. The box starts inside out so that the first
// pixel found sets all four sides. If none is found, the width stays -1 - 768 + 1 = -768, which
// fails a minimum size check.
struct Box {
    int minX = kSize, minY = kSize, maxX = -1, maxY = -1;
    int Width() const { return maxX - minX + 1; }
    int Height() const { return maxY - minY + 1; }
};

// The colour buffer, rows from the bottom as GL counts them.
struct Image {
    // Four bytes a pixel with no padding between rows, as At computes its index.
    std::vector<unsigned char> data;

    Rgb At(int x, int y) const {
        const unsigned char* p = &data[(static_cast<size_t>(y) * kSize + x) * 4];
        return {p[0], p[1], p[2]};
    }
    template <typename Pred> int Count(Pred pred) const {
        int n = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                n += pred(At(x, y)) ? 1 : 0;
            }
        }
        return n;
    }
    // The smallest box around the matching pixels says nothing about holes in it, so the tests
    // also compare a count with the box's area.
    template <typename Pred> Box Bounds(Pred pred) const {
        Box b;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (pred(At(x, y))) {
                    b.minX = std::min(b.minX, x);
                    b.maxX = std::max(b.maxX, x);
                    b.minY = std::min(b.minY, y);
                    b.maxY = std::max(b.maxY, y);
                }
            }
        }
        return b;
    }
};

// The background is cleared to exact white, so a pixel that is not white was drawn on.
bool IsWhite(Rgb p) {
    return p.r == 255 && p.g == 255 && p.b == 255;
}
bool IsRed(Rgb p) {
    return p.r == 255 && p.g == 0 && p.b == 0;
}
// One step of tolerance lets a level round either way: 0.5 is 127.5 of 255, so 127 and 128 both
// pass.
bool Near(int value, double level) {
    return std::abs(value - level * 255.0) <= 1.0;
}

// The window is made once per test suite and shared by its cases. SetUp clears it, so no case sees
// the pixels of the one before.
class Render : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gl_ = std::make_unique<GlWindow>("RenderTest", kSize, kSize); }
    static void TearDownTestSuite() { gl_.reset(); }
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a context.
        ASSERT_NE(gl_->context(), nullptr) << PlatformErrorText();
        glClearColor(1, 1, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    static Image Read() {
        glFinish();
        Image image;
        image.data.resize(static_cast<size_t>(kSize) * kSize * 4);
        // Rows must follow each other without padding, whatever alignment was set before.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, image.data.data());
        return image;
    }

    static std::unique_ptr<GlWindow> gl_;
};

std::unique_ptr<GlWindow> Render::gl_;

// A level c fills with (c, c + 0.1, c + 0.2), each clamped to 1, exactly the rectangle's
// pixels: those whose centres lie inside.
struct ShadeCase {
    const char* name;
    float c;
    double r, g, b;
};

// Render already derives from testing::Test, so the parameter comes in through the interface class
// and not through TestWithParam.
class QuadShade : public Render, public ::testing::WithParamInterface<ShadeCase> {};

TEST_P(QuadShade, FillsExactlyTheRectangleInItsShade) {
    const ShadeCase s = GetParam();
    quad(-0.5f, -0.5f, 0.5f, 0.5f, s.c);
    Image image = Read();
    auto covered = [](Rgb p) { return !IsWhite(p); };
    auto inShade = [&s](Rgb p) { return Near(p.r, s.r) && Near(p.g, s.g) && Near(p.b, s.b); };

    // One unit each way is 384 pixels. The same number in both counts means that every covered
    // pixel has the right shade.
    EXPECT_EQ(image.Count(covered), 384 * 384);
    EXPECT_EQ(image.Count(inShade), 384 * 384);
    Box box = image.Bounds(covered);
    EXPECT_EQ(box.minX, 192);
    // Column 576 begins at 0.5, so its centre lies outside and 575 is the last one covered.
    EXPECT_EQ(box.maxX, 575);
    EXPECT_EQ(box.minY, 192);
    EXPECT_EQ(box.maxY, 575);
}

INSTANTIATE_TEST_SUITE_P(Render, QuadShade,
                         ::testing::Values(ShadeCase{"Zero", 0.0f, 0.0, 0.1, 0.2},
                                           ShadeCase{"Half", 0.5f, 0.5, 0.6, 0.7},
                                           ShadeCase{"ClampedAtOne", 0.9f, 0.9, 1.0, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whichever corner comes first, the same pixels are covered: nothing is culled.
struct CornerCase {
    const char* name;
    bool swapX, swapY;
};

class QuadCorners : public Render, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(QuadCorners, CoverTheSamePixels) {
    const CornerCase k = GetParam();
    // The rectangle is 384 by 288 and off centre, from (-0.25, -0.5) to (0.75, 0.25), so mixed up
    // axes or signs would move or reshape it.
    const float x1 = Edge(288), y1 = Edge(192), x2 = Edge(672), y2 = Edge(480);
    // Swapping one axis reverses the winding, swapping both keeps it. The four cases thus show
    // both faces, and face culling would lose two of them.
    quad(k.swapX ? x2 : x1, k.swapY ? y2 : y1, k.swapX ? x1 : x2, k.swapY ? y1 : y2, 0.3f);
    Image image = Read();
    auto covered = [](Rgb p) { return !IsWhite(p); };

    EXPECT_EQ(image.Count(covered), 384 * 288);
    Box box = image.Bounds(covered);
    EXPECT_EQ(box.minX, 288);
    EXPECT_EQ(box.maxX, 671);
    EXPECT_EQ(box.minY, 192);
    EXPECT_EQ(box.maxY, 479);
}

INSTANTIATE_TEST_SUITE_P(Render, QuadCorners,
                         ::testing::Values(CornerCase{"LowerLeftFirst", false, false},
                                           CornerCase{"UpperLeftFirst", false, true},
                                           CornerCase{"UpperRightFirst", true, true},
                                           CornerCase{"LowerRightFirst", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FlatCase {
    const char* name;
    float x1, y1, x2, y2;
};

class QuadFlat : public Render, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(QuadFlat, CoversNothing) {
    const FlatCase f = GetParam();
    quad(f.x1, f.y1, f.x2, f.y2, 0.0f);
    Image image = Read();
    EXPECT_EQ(image.Count([](Rgb p) { return !IsWhite(p); }), 0);
}

INSTANTIATE_TEST_SUITE_P(Render, QuadFlat,
                         ::testing::Values(FlatCase{"NoWidth", 0.3f, -0.5f, 0.3f, 0.5f},
                                           FlatCase{"NoHeight", -0.5f, 0.2f, 0.5f, 0.2f},
                                           FlatCase{"Point", 0.3f, 0.2f, 0.3f, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A one-pixel line in grey (c, c, c), then a pure red square of 0.01 by 0.01 (3 to 4
// pixels a side) over its end point, whatever the line's length or level.
struct LineCase {
    const char* name;
    float x1, y1, x2, y2, c;
};

class Ligne : public Render, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Ligne, GreyLineEndingInRedMarker) {
    const LineCase l = GetParam();
    ligne(l.x1, l.y1, l.x2, l.y2, l.c);
    Image image = Read();

    Box marker = image.Bounds(IsRed);
    EXPECT_GE(marker.Width(), 3);
    EXPECT_LE(marker.Width(), 4);
    EXPECT_GE(marker.Height(), 3);
    EXPECT_LE(marker.Height(), 4);
    EXPECT_EQ(image.Count(IsRed), marker.Width() * marker.Height()) << "a solid square";
    // The end point in pixels: x2 = 0.25 gives 1.25 * 384 = 480. It must lie between the left edge
    // of the marker's first column and the right edge of its last, hence maxX + 1.
    const double endX = (l.x2 + 1.0) * kUnit, endY = (l.y2 + 1.0) * kUnit;
    EXPECT_LE(marker.minX, endX);
    EXPECT_GE(marker.maxX + 1, endX);
    EXPECT_LE(marker.minY, endY);
    EXPECT_GE(marker.maxY + 1, endY);

    auto lineColour = [&l](Rgb p) { return Near(p.r, l.c) && Near(p.g, l.c) && Near(p.b, l.c); };
    auto other = [](Rgb p) { return !IsWhite(p) && !IsRed(p); };
    int linePixels = image.Count(other);
    EXPECT_EQ(image.Count(lineColour), linePixels) << "every line pixel in (c, c, c)";
    // One pixel per step along the major axis, less what the marker covers.
    const double major = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) * kUnit;
    // The diagonal case steps 0.75 * 384 = 288 pixels, so 284 to 289 pass. With equal end points
    // the range is -4 to 1, and a line wholly hidden by its marker passes.
    EXPECT_GE(linePixels, major - 4);
    EXPECT_LE(linePixels, major + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Render, Ligne,
    ::testing::Values(
        LineCase{"BlackHorizontal", Centre(192), Centre(288), Edge(576), Centre(288), 0.0f},
        LineCase{"GreyDiagonal", -0.5f, -0.5f, 0.25f, 0.25f, 0.5f},
        LineCase{"LightShortVertical", Centre(100), -0.9f, Centre(100), -0.8f, 0.9f},
        LineCase{"MarkerOnCorner", Centre(400), Centre(100), Edge(500), Edge(300), 0.0f},
        LineCase{"EqualEndpoints", 0.1f, -0.4f, 0.1f, -0.4f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
