// The main loop of the program through the window layer: how it ends, what a frame
// starts from, that messages are served before frames, and the left-press case.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>

#include "opengl.h"
#include "shell.h"
#include "test_scene.h"
#include "window_test_seam.h"

namespace {

// Test cases print as their names.
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out) {
    return out << c.name;
}

constexpr int kClient = 768;

int RunLoop(test_scene::Script script, bool animated = true) {
    test_scene::Start(std::move(script), animated);
    return RunWindow(nullptr);
}

// The program's window: the one the loop opened, while it is open.
HWND ProgramWindow() {
    return window_test_seam::LiveWindow();
}

// A message that reaches the loop as one posted with PostMessageA would.
void InjectPosted(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EXPECT_TRUE(window_test_seam::InjectMessage(window, message, wParam, lParam));
}

// The SDL window the frame draws into, as real input would name it.
Uint32 WindowId() {
    return SDL_GetWindowID(SDL_GL_GetCurrentWindow());
}

void PushKeyTo(Uint32 windowId, SDL_Keycode key, Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = windowId;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key, Uint32 type) {
    PushKeyTo(WindowId(), key, type);
}

void PushButton(Uint8 button, Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = WindowId();
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void PushWindowClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
}

void PushSdlQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

struct Pixel {
    int r, g, b;
};

Pixel ReadPixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

bool IsWhite(Pixel p) {
    return p.r == 255 && p.g == 255 && p.b == 255;
}

TEST(Loop, DrawsInto768SquareClearedAndWithMatrixRestored) {
    int viewport[4] = {};
    int drawableWidth = 0, drawableHeight = 0;
    int stackDepth = 0;
    bool whiteFirst = false, whiteAgain = false, identityAgain = false;
    int code = RunLoop([&](int frame) {
        if (frame == 1) {
            glGetIntegerv(GL_VIEWPORT, viewport);
            SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &drawableWidth, &drawableHeight);
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stackDepth);
            whiteFirst = IsWhite(ReadPixel(0, 0)) && IsWhite(ReadPixel(767, 767)) &&
                         IsWhite(ReadPixel(384, 384));
            // Leave a black picture and a moved matrix behind: the next frame must start
            // from white and identity again.
            glTranslatef(0.5f, 0.25f, 0.0f);
            glColor3f(0, 0, 0);
            glRectf(-4, -4, 4, 4);
        } else if (frame == 2) {
            whiteAgain = IsWhite(ReadPixel(384, 384)) && IsWhite(ReadPixel(10, 700));
            float m[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            identityAgain = true;
            for (int i = 0; i < 16; ++i) {
                identityAgain = identityAgain && m[i] == (i % 5 == 0 ? 1.0f : 0.0f);
            }
            PostQuitMessage(0);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], kClient);
    EXPECT_EQ(viewport[3], kClient);
    EXPECT_EQ(drawableWidth, kClient);
    EXPECT_EQ(drawableHeight, kClient);
    EXPECT_EQ(stackDepth, 2) << "the scene runs inside glPushMatrix";
    EXPECT_TRUE(whiteFirst);
    EXPECT_TRUE(whiteAgain);
    EXPECT_TRUE(identityAgain);
}

// Every way the program is asked to end: the loop stops on the next passes, without
// drawing another frame, and returns 0 with the context and the window gone.
struct EndCase {
    const char* name;
    void (*request)();
};

class EndsWithZero : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndsWithZero, NoFurtherFrameAndEverythingReleased) {
    int code = RunLoop([](int frame) {
        if (frame == 2) {
            GetParam().request();
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test_scene::Frames(), 2);
    EXPECT_EQ(ProgramWindow(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, EndsWithZero,
    ::testing::Values(EndCase{"EscapeKey", [] { PushKey(SDLK_ESCAPE, SDL_KEYDOWN); }},
                      // As X11 gives it before the window has taken the focus.
                      EndCase{"EscapeBeforeTheFocus",
                              [] { PushKeyTo(0, SDLK_ESCAPE, SDL_KEYDOWN); }},
                      EndCase{"CloseButton", [] { PushWindowClose(); }},
                      EndCase{"PostedClose", [] { InjectPosted(ProgramWindow(), WM_CLOSE, 0, 0); }},
                      EndCase{"SdlQuit", [] { PushSdlQuit(); }},
                      EndCase{"Sigterm", [] { std::raise(SIGTERM); }},
                      EndCase{"Sigint", [] { std::raise(SIGINT); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Messages that must not end the loop; a later quit message decides the exit code.
struct KeepsRunningCase {
    const char* name;
    void (*message)();
};

class KeepsRunning : public ::testing::TestWithParam<KeepsRunningCase> {};

TEST_P(KeepsRunning, UntilTheQuitMessage) {
    bool windowKept = false;
    int code = RunLoop([&](int frame) {
        if (frame == 2) {
            GetParam().message();
        } else if (frame == 6) {
            windowKept = ProgramWindow() != nullptr;
            PostQuitMessage(5);
        }
    });
    EXPECT_EQ(code, 5);
    EXPECT_EQ(test_scene::Frames(), 6);
    EXPECT_TRUE(windowKept);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, KeepsRunning,
    ::testing::Values(
        KeepsRunningCase{"Destroy", [] { InjectPosted(ProgramWindow(), WM_DESTROY, 0, 0); }},
        KeepsRunningCase{"KeyA", [] { PushKey(SDLK_a, SDL_KEYDOWN); }},
        KeepsRunningCase{"KeyQ", [] { PushKey(SDLK_q, SDL_KEYDOWN); }},
        KeepsRunningCase{"Space", [] { PushKey(SDLK_SPACE, SDL_KEYDOWN); }},
        KeepsRunningCase{"Return", [] { PushKey(SDLK_RETURN, SDL_KEYDOWN); }},
        KeepsRunningCase{"F4", [] { PushKey(SDLK_F4, SDL_KEYDOWN); }},
        KeepsRunningCase{"EscapeReleased", [] { PushKey(SDLK_ESCAPE, SDL_KEYUP); }},
        KeepsRunningCase{"PostedEscapeUp",
                         [] { InjectPosted(ProgramWindow(), WM_KEYUP, VK_ESCAPE, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A quit message from anywhere ends the loop with its wParam.
struct QuitCase {
    const char* name;
    int code;
    bool posted; // a WM_QUIT posted to the thread rather than PostQuitMessage
};

class QuitCode : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitCode, IsTheExitCode) {
    const QuitCase c = GetParam();
    int code = RunLoop([c](int frame) {
        if (frame == 3) {
            if (c.posted) {
                InjectPosted(nullptr, WM_QUIT, static_cast<WPARAM>(c.code), 0);
            } else {
                PostQuitMessage(c.code);
            }
        }
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(test_scene::Frames(), 3);
}

INSTANTIATE_TEST_SUITE_P(Loop, QuitCode,
                         ::testing::Values(QuitCase{"Zero", 0, false}, QuitCase{"Seven", 7, false},
                                           QuitCase{"Max", 255, false},
                                           QuitCase{"PostedToThread", 42, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Loop, ServesEveryPendingMessageBeforeTheNextFrame) {
    constexpr int kMessages = 100;
    bool leftInQueue = false, firstKept = false, emptyAtNextFrame = false;
    int code = RunLoop([&](int frame) {
        if (frame == 3) {
            for (int i = 0; i < kMessages; ++i) {
                InjectPosted(ProgramWindow(), WM_USER, i, 0);
            }
            MSG a{}, b{};
            leftInQueue = PeekMessageA(&a, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
            PeekMessageA(&b, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
            firstKept = a.wParam == 0 && b.wParam == 0;
        } else if (frame == 4) {
            MSG m{};
            emptyAtNextFrame = !PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
            PostQuitMessage(0);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(leftInQueue);
    EXPECT_TRUE(firstKept) << "PM_NOREMOVE must leave the message in the queue";
    EXPECT_TRUE(emptyAtNextFrame) << "a frame was drawn while messages were waiting";
    EXPECT_EQ(test_scene::Frames(), 4);
}

// The left press hands the client pixel to the click lookup, each coordinate taken as an
// unsigned 16-bit number; other buttons and the release do not.
struct PressCase {
    const char* name;
    void (*press)();
    std::vector<std::pair<int, int>> lookups;
};

class LeftPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(LeftPress, RunsTheLookupAtThePixel) {
    int code = RunLoop([](int frame) {
        if (frame == 2) {
            GetParam().press();
        } else if (frame == 4) {
            PostQuitMessage(0);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test_scene::Clicks(), GetParam().lookups);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, LeftPress,
    ::testing::Values(
        PressCase{
            "TopLeft", [] { PushButton(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN, 0, 0); }, {{0, 0}}},
        PressCase{"Inside",
                  [] { PushButton(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN, 383, 200); },
                  {{383, 200}}},
        PressCase{"BottomRight",
                  [] { PushButton(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN, 767, 767); },
                  {{767, 767}}},
        PressCase{"Twice",
                  [] {
                      PushButton(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN, 10, 20);
                      PushButton(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP, 10, 20);
                      PushButton(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN, 30, 40);
                  },
                  {{10, 20}, {30, 40}}},
        PressCase{"Unsigned16Bits",
                  [] {
                      InjectPosted(ProgramWindow(), WM_LBUTTONDOWN, MK_LBUTTON,
                                   MAKELPARAM(65535, 40000));
                  },
                  {{65535, 40000}}},
        PressCase{"Release", [] { PushButton(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP, 50, 50); }, {}},
        PressCase{
            "RightButton", [] { PushButton(SDL_BUTTON_RIGHT, SDL_MOUSEBUTTONDOWN, 50, 50); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture that does not change is drawn once: after the first frame the loop waits, and
// draws again only when the window is exposed, shown, resized or invalidated. The events
// come from another thread while the loop waits; a close request follows to end it.
struct WaitCase {
    const char* name;
    void (*event)(Uint32 window);
    int frames;
};

void PushWindowEvent(Uint32 window, Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

class WaitsUntilStale : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitsUntilStale, DrawsOnlyWhenThePictureMustChange) {
    std::thread events;
    int code = RunLoop(
        [&](int frame) {
            if (frame == 1) {
                const Uint32 window = WindowId();
                events = std::thread([window] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    GetParam().event(window);
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    PushSdlQuit();
                });
            }
        },
        false);
    events.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test_scene::Frames(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, WaitsUntilStale,
    ::testing::Values(
        WaitCase{"NothingHappens", [](Uint32) {}, 1},
        WaitCase{"Exposed", [](Uint32 w) { PushWindowEvent(w, SDL_WINDOWEVENT_EXPOSED); }, 2},
        WaitCase{"Shown", [](Uint32 w) { PushWindowEvent(w, SDL_WINDOWEVENT_SHOWN); }, 2},
        WaitCase{"Resized",
                 [](Uint32 w) { PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 768, 768); }, 2},
        // Input that changes nothing on screen draws nothing.
        WaitCase{"Hidden", [](Uint32 w) { PushWindowEvent(w, SDL_WINDOWEVENT_HIDDEN); }, 1},
        WaitCase{"KeyA",
                 [](Uint32 w) {
                     SDL_Event e{};
                     e.type = SDL_KEYDOWN;
                     e.key.windowID = w;
                     e.key.state = SDL_PRESSED;
                     e.key.keysym.sym = SDLK_a;
                     SDL_PushEvent(&e);
                 },
                 1},
        WaitCase{"MouseMoved",
                 [](Uint32 w) {
                     SDL_Event e{};
                     e.type = SDL_MOUSEMOTION;
                     e.motion.windowID = w;
                     e.motion.x = 10;
                     e.motion.y = 10;
                     SDL_PushEvent(&e);
                 },
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A window manager may give the window any size: the drawing keeps its 768 x 768 pixels at
// the top-left corner of the client area, where clicks are read, and the scene is told how
// much of it is visible.
struct SizeCase {
    const char* name;
    int width, height;
    int visibleWidth, visibleHeight;
};

class AnySize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AnySize, DrawingStaysAtTheTopLeft) {
    const SizeCase c = GetParam();
    int viewport[4] = {};
    std::pair<int, int> visible;
    int code = RunLoop([&](int frame) {
        if (frame == 1) {
            SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), c.width, c.height);
        } else if (frame == 3) {
            glGetIntegerv(GL_VIEWPORT, viewport);
            visible = test_scene::Visible();
            PostQuitMessage(0);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], c.height - kClient) << "the drawing's top edge is the client's";
    EXPECT_EQ(viewport[2], kClient);
    EXPECT_EQ(viewport[3], kClient);
    EXPECT_EQ(visible, std::make_pair(c.visibleWidth, c.visibleHeight));
}

INSTANTIATE_TEST_SUITE_P(Loop, AnySize,
                         ::testing::Values(SizeCase{"Larger", 1100, 1000, 768, 768},
                                           SizeCase{"Smaller", 500, 600, 500, 600},
                                           SizeCase{"Wider", 1000, 400, 768, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every run of the window part starts from a scene with no picture: its GL context is new.
TEST(Loop, ResetsTheSceneForItsNewContext) {
    int resetsAtFirstFrame = -1;
    int code = RunLoop([&](int frame) {
        if (frame == 1) {
            resetsAtFirstFrame = test_scene::Resets();
            PostQuitMessage(0);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(resetsAtFirstFrame, 1);
}

// Without a window or a GL to draw with, the program says what failed in one line and
// ends with a failure status, drawing nothing.
struct NoWindowCase {
    const char* name;
    const char* driver; // null: no driver named, and no display either
};

class CannotStart : public ::testing::TestWithParam<NoWindowCase> {};

TEST_P(CannotStart, SaysSoInOneLineAndFails) {
    const NoWindowCase c = GetParam();
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            if (c.driver) {
                setenv("SDL_VIDEODRIVER", c.driver, 1);
            } else {
                unsetenv("SDL_VIDEODRIVER");
            }
            int status = RunLoop([](int) {});
            std::exit(test_scene::Frames() == 0 ? status : 77);
        },
        ::testing::ExitedWithCode(1), "^disktree: cannot open the window: [^\n]+\n$");
}

INSTANTIATE_TEST_SUITE_P(Loop, CannotStart,
                         ::testing::Values(NoWindowCase{"NoDisplay", nullptr},
                                           NoWindowCase{"NoOpenGL", "dummy"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
