// The window layer itself, where its Win32 behaviour is what the loop builds on: the
// creation and destruction messages, the order of the queue, PM_NOREMOVE, and the
// buffers a pixel format request gets.
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "opengl.h"
#include "platform.h"
#include "pixel_format.h"
#include "winapi.h"
#include "window_test_seam.h"

namespace {

// Test cases print as their names.
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out) {
    return out << c.name;
}

std::vector<UINT> received;
std::string createdTitle;
LRESULT createResult = 0;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(message);
    if (message == WM_CREATE) {
        createdTitle = reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpszName;
        return createResult;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// SDL has no list of its windows; its ids are small and counted from 1.
Uint32 SdlIdOf(const char* title) {
    for (Uint32 id = 1; id < 1000; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::string(SDL_GetWindowTitle(w)) == title) {
            return id;
        }
    }
    return 0;
}

class Layer : public ::testing::Test {
  protected:
    void SetUp() override {
        received.clear();
        createResult = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "LayerTest";
        ASSERT_NE(RegisterClassA(&wc), 0) << PlatformErrorText();
    }
    void TearDown() override {
        if (window_) {
            DestroyWindow(window_);
        }
        EXPECT_TRUE(UnregisterClassA("LayerTest", nullptr)) << PlatformErrorText();
    }
    HWND Open(const char* className = "LayerTest") {
        window_ = CreateWindowExA(0, className, "layer test", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                                  nullptr, nullptr, nullptr, nullptr);
        return window_;
    }
    HWND window_ = nullptr;
};

TEST_F(Layer, CreationAndDestructionReachTheProcedureInsideTheCalls) {
    ASSERT_NE(Open("layertest"), nullptr) << "class names ignore case: " << PlatformErrorText();
    EXPECT_EQ(received, std::vector<UINT>{WM_CREATE});
    EXPECT_EQ(createdTitle, "layer test");
    EXPECT_EQ(window_test_seam::LiveWindow(), window_);

    EXPECT_TRUE(DestroyWindow(window_));
    EXPECT_EQ(received, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    EXPECT_EQ(window_test_seam::LiveWindow(), nullptr);
    window_ = nullptr;
}

TEST_F(Layer, CreationRefusedByTheProcedureGivesNoWindow) {
    createResult = -1;
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(received, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    EXPECT_EQ(window_test_seam::LiveWindow(), nullptr);
}

// The program opens one window at a time, and so does the layer: a second is refused and
// leaves the first as it was.
TEST_F(Layer, OneWindowAtATime) {
    ASSERT_NE(Open(), nullptr) << PlatformErrorText();
    EXPECT_EQ(CreateWindowExA(0, "LayerTest", "second", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                              nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(received, std::vector<UINT>{WM_CREATE}) << "the refused one reached no procedure";
    EXPECT_EQ(window_test_seam::LiveWindow(), window_);
    RECT client{};
    EXPECT_TRUE(GetClientRect(window_, &client));
    EXPECT_EQ(client.right, 64);

    // Once it is gone, the next one opens.
    EXPECT_TRUE(DestroyWindow(window_));
    EXPECT_NE(Open(), nullptr) << PlatformErrorText();
}

TEST_F(Layer, PostedMessagesComeFirstThenInputThenTheQuit) {
    ASSERT_NE(Open(), nullptr) << PlatformErrorText();
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // whatever the window system said about the new window; WM_PAINT stays due until
        // the window is validated, as on Windows
        if (m.message == WM_PAINT) {
            ValidateRect(m.hwnd, nullptr);
        }
    }
    PostQuitMessage(4);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SdlIdOf("layer test");
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    window_test_seam::InjectMessage(window_, WM_USER + 1, 0, 0);
    window_test_seam::InjectMessage(nullptr, WM_USER + 2, 0, 0);

    MSG peeked{}, again{};
    ASSERT_TRUE(PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&again, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, WM_USER + 1u);
    EXPECT_EQ(again.message, WM_USER + 1u);

    std::vector<MSG> taken;
    while (taken.size() < 100 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_PAINT) {
            ValidateRect(m.hwnd, nullptr); // the window system may expose it again
            continue;
        }
        taken.push_back(m);
    }
    ASSERT_GE(taken.size(), 4u);
    EXPECT_EQ(taken[0].message, WM_USER + 1u);
    EXPECT_EQ(taken[0].hwnd, window_);
    EXPECT_EQ(taken[1].message, WM_USER + 2u);
    EXPECT_EQ(taken[1].hwnd, nullptr);
    EXPECT_EQ(taken[2].message, WM_KEYDOWN);
    EXPECT_EQ(taken[2].hwnd, window_);
    EXPECT_EQ(taken[2].wParam, VK_ESCAPE);
    EXPECT_EQ(taken.back().message, WM_QUIT);
    EXPECT_EQ(taken.back().wParam, 4u);
}

TEST(Queue, QuitStaysUntilRemovedAndComesOnce) {
    PostQuitMessage(6);
    MSG m{};
    for (int peek = 0; peek < 2; ++peek) {
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(m.message, WM_QUIT);
        EXPECT_EQ(m.wParam, 6u);
    }
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_REMOVE)) << "filters ignored";
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// What a request asks for, the GL of the window has. (Not double buffering: the offscreen
// surface these tests draw on has one buffer whatever is asked.)
struct FormatCase {
    const char* name;
    BYTE depth;
    BYTE stencil;
    BYTE alpha;
};

class PixelFormat : public Layer, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PixelFormat, RequestReachesTheContext) {
    const FormatCase c = GetParam();
    ASSERT_NE(Open(), nullptr) << PlatformErrorText();
    HDC dc = GetDC(window_);
    const PIXELFORMATDESCRIPTOR pfd = pixelFormatRequest(c.depth, c.stencil, c.alpha);
    int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_NE(format, 0);
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd)) << PlatformErrorText();
    EXPECT_FALSE(SetPixelFormat(dc, format, &pfd)) << "a window's format is set once";
    HGLRC rc = wglCreateContext(dc);
    ASSERT_NE(rc, nullptr) << PlatformErrorText();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "creating a context binds nothing";
    ASSERT_TRUE(wglMakeCurrent(dc, rc)) << PlatformErrorText();

    GLint red = 0, depth = 0, stencil = 0, alpha = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_EQ(red, 8);
    EXPECT_GE(depth, c.depth);
    EXPECT_GE(stencil, c.stencil);
    EXPECT_GE(alpha, c.alpha);

    EXPECT_TRUE(wglDeleteContext(rc));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "deleting the current context unbinds it";
    EXPECT_EQ(ReleaseDC(window_, dc), 1);
}

INSTANTIATE_TEST_SUITE_P(Layer, PixelFormat,
                         ::testing::Values(FormatCase{"Program", 16, 0, 0},
                                           FormatCase{"DepthStencil", 24, 8, 0},
                                           FormatCase{"Alpha", 16, 0, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
