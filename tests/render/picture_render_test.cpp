// The kept picture drawn back, for real, in a window larger than the drawing: every pixel
// as the primitives drew it, at the top-left corner, and only what was kept.
#include <random>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "opengl.h"
#include "picture.h"
#include "gl_window.h"
#include "platform.h"
#include "primitives.h"
#include "winapi.h"

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 1000;

class Picture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gl_ = std::make_unique<GlWindow>("PictureTest", kWidth, kHeight);
    }
    static void TearDownTestSuite() {
        gl_.reset();
        ForgetPicture();
    }
    void SetUp() override {
        ASSERT_NE(gl_->context(), nullptr) << PlatformErrorText();
        ForgetPicture();
        // The drawing at the top-left corner, as the program places it.
        glViewport(0, kHeight - kDrawingSize, kDrawingSize, kDrawingSize);
        Clear();
    }
    static void Clear() {
        glClearColor(1, 1, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The drawing's pixels, rows from the bottom.
    static std::vector<unsigned char> ReadDrawing() {
        glFinish();
        std::vector<unsigned char> data(static_cast<size_t>(kDrawingSize) * kDrawingSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, kHeight - kDrawingSize, kDrawingSize, kDrawingSize, GL_RGBA,
                     GL_UNSIGNED_BYTE, data.data());
        return data;
    }
    // Tiles and connectors everywhere, of every shade, overlapping, in the views' order.
    static void DrawSomething() {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> at(-1.1f, 1.1f), shade(0, 1);
        for (int i = 0; i < 3000; ++i) {
            float x = at(random), y = at(random);
            quad(x, y, x + at(random) / 8, y + at(random) / 8, shade(random));
        }
        for (int i = 0; i < 1000; ++i) {
            ligne(at(random), at(random), at(random), at(random), 0);
        }
    }
    static int Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                           int columns, int topRows) {
        int differ = 0;
        for (int y = kDrawingSize - topRows; y < kDrawingSize; ++y) {
            for (int x = 0; x < columns; ++x) {
                const size_t p = (static_cast<size_t>(y) * kDrawingSize + x) * 4;
                differ += (a[p] != b[p] || a[p + 1] != b[p + 1] || a[p + 2] != b[p + 2]) ? 1 : 0;
            }
        }
        return differ;
    }

    static std::unique_ptr<GlWindow> gl_;
};

std::unique_ptr<GlWindow> Picture::gl_;

TEST_F(Picture, ShownAgainPixelForPixel) {
    DrawSomething();
    const std::vector<unsigned char> drawn = ReadDrawing();
    KeepPicture(kDrawingSize, kDrawingSize);
    ASSERT_TRUE(PictureCovers(kDrawingSize, kDrawingSize));
    for (int frame = 0; frame < 2; ++frame) {
        Clear();
        ShowPicture();
        EXPECT_EQ(Differences(ReadDrawing(), drawn, kDrawingSize, kDrawingSize), 0)
            << "frame " << frame;
    }
    // Whatever is drawn after it is not textured.
    Clear();
    quad(-1, -1, 1, 1, 0.5f);
    const std::vector<unsigned char> plain = ReadDrawing();
    EXPECT_EQ(plain[0], 128);
    EXPECT_EQ(plain[1], 153);
}

TEST_F(Picture, KeepsOnlyWhatWasVisible) {
    DrawSomething();
    const std::vector<unsigned char> drawn = ReadDrawing();
    KeepPicture(500, 600);
    EXPECT_TRUE(PictureCovers(500, 600));
    EXPECT_TRUE(PictureCovers(400, 100));
    EXPECT_FALSE(PictureCovers(501, 600));
    EXPECT_FALSE(PictureCovers(kDrawingSize, kDrawingSize));
    Clear();
    ShowPicture();
    EXPECT_EQ(Differences(ReadDrawing(), drawn, 500, 600), 0);
    ForgetPicture();
    EXPECT_FALSE(PictureCovers(1, 1));
}

} // namespace
