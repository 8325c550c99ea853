// The program: start-up and tree build, then the window and its main loop.
#include "shell.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "click.h"
#include "explore_window.h"
#include "launch.h"
#include "opengl.h"
#include "platform.h"
#include "program_window.h"
#include "scene.h"
#include "startup.h"
#include "viewer_start.h"
#include "window_wait.h"

namespace {

// The picture on screen is not the one the window should show: set when the window is
// exposed, shown or resized, and for the first frame; cleared by drawing one.
bool pictureStale = true;

using SwapIntervalProc = BOOL(WINAPI*)(int);

// Frames wait for the display's refresh where the driver can: an expose storm then costs
// no more than the screen shows.
void askForVsync() {
    // Through void(*)(), the one function pointer type every other converts to cleanly.
    auto proc = reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT"));
    if (proc) {
        reinterpret_cast<SwapIntervalProc>(proc)(1);
    }
}

// Between chunks of a long first draw: the queue is emptied so that Escape and a close
// request are heard. Clicks wait until the picture they aim at is on screen.
struct DrawTimeQueue {
    std::vector<MSG> clicks;
    bool quit = false;
    WPARAM quitCode = 0;

    bool look() {
        MSG m;
        while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                quit = true;
                quitCode = m.wParam;
                return false;
            }
            if (m.message == WM_LBUTTONDOWN) {
                clicks.push_back(m);
                continue;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        return true;
    }
};

// One frame: the back buffer cleared to white, the scene, presented. With
// `backgroundFirst`, the cleared buffer is presented before the scene draws, so that a
// long first draw shows the background rather than whatever the window held. Returns
// false when a quit came while the scene was drawn: nothing more is presented.
bool drawFrame(HWND hWnd, HDC hDC, bool backgroundFirst, DrawTimeQueue& queue) {
    RECT client = {0, 0, kClientSize, kClientSize};
    GetClientRect(hWnd, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The drawing keeps its 768 x 768 pixels at the top-left corner of the client area,
    // whatever size a window manager gives it: clicks are read from that corner.
    glViewport(0, height - kClientSize, kClientSize, kClientSize);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (backgroundFirst) {
        SwapBuffers(hDC);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glPushMatrix();
    const bool drawn =
        DrawScene(width < kClientSize ? width : kClientSize,
                  height < kClientSize ? height : kClientSize, [&queue] { return queue.look(); });
    glPopMatrix();
    if (drawn) {
        SwapBuffers(hDC);
    }
    return drawn;
}

// While afficher runs the viewer handles no input (it waits in the queue for the program's
// end), but a window uncovered meanwhile is painted again from the kept picture instead
// of staying as the other window left it.
void repaintWhileWaiting(HWND hWnd, HDC hDC) {
    MSG msg;
    while (PeekMessageA(&msg, hWnd, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
    if (pictureStale) {
        pictureStale = false;
        DrawTimeQueue unused; // the picture is drawn by then: this frame shows it kept
        drawFrame(hWnd, hDC, false, unused);
    }
}

bool makeOpenGL(HWND hWnd, HDC* hDC, HGLRC* hRC, std::string* held);

// The window with its context current, or what could not be made.
struct WindowParts {
    HWND window = NULL;
    HDC dc = NULL;
    HGLRC rc = NULL;
    std::string failure; // the lines that say what failed, when `window` is NULL
};

WindowParts openWindow(HINSTANCE hInstance, bool visible) {
    WindowParts parts;
    parts.window = OpenProgramWindow(hInstance, WndProc, visible, &parts.failure);
    if (parts.window && !makeOpenGL(parts.window, &parts.dc, &parts.rc, &parts.failure)) {
        CloseProgramWindow(hInstance, parts.window);
        parts.window = NULL;
    }
    if (parts.window) {
        askForVsync();
    }
    return parts;
}

void closeWindow(HINSTANCE hInstance, const WindowParts& parts) {
    if (parts.window) {
        DisableOpenGL(parts.window, parts.dc, parts.rc);
        CloseProgramWindow(hInstance, parts.window);
    }
}

int runLoop(HINSTANCE hInstance, const WindowParts& parts);

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    // The window and its context do not depend on the tree: they are made, hidden, while
    // the disk is read, and shown once the tree is there.
    WindowParts prepared;
    bool madeAhead = false;
    const int status = StartViewer([&] {
        prepared = openWindow(hInstance, false);
        madeAhead = true;
    });
    if (status == kStartExplore) {
        return RunExplore(hInstance, RequestedExplore());
    }
    if (status >= 0) {
        closeWindow(hInstance, prepared);
        return status;
    }
    if (!madeAhead) {
        return RunWindow(hInstance);
    }
    if (!prepared.window) {
        // Said now, after the scan's own lines, as when the window is made after it.
        std::fputs(prepared.failure.c_str(), stderr);
        return 1;
    }
    ShowWindow(prepared.window, SW_SHOW);
    return runLoop(hInstance, prepared);
}

int RunWindow(HINSTANCE hInstance) {
    const WindowParts parts = openWindow(hInstance, true);
    if (!parts.window) {
        std::fputs(parts.failure.c_str(), stderr);
        return 1;
    }
    return runLoop(hInstance, parts);
}

namespace {

int runLoop(HINSTANCE hInstance, const WindowParts& parts) {
    HWND hWnd = parts.window;
    HDC hDC = parts.dc;
    MSG msg;
    int bQuit = 0;

    // A new context holds no picture; the first frame is drawn whatever the window system
    // says (with no window manager it may send its one expose before the loop runs).
    ResetScene();
    pictureStale = true;
    bool firstFrame = true;
    SetDefaultWaitHooks(
        {[hWnd, hDC] { repaintWhileWaiting(hWnd, hDC); }, WindowMessageDescriptor()});
    while (!bQuit) {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                bQuit = 1;
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else if (pictureStale) {
            pictureStale = false;
            DrawTimeQueue queue;
            if (!drawFrame(hWnd, hDC, firstFrame, queue)) {
                msg.message = WM_QUIT;
                msg.wParam = queue.quitCode;
                bQuit = 1;
                continue;
            }
            firstFrame = false;
            for (const MSG& click : queue.clicks) {
                DispatchMessageA(&click);
            }
            Sleep(1);
        } else {
            // Nothing to draw: an unchanged picture is not drawn again.
            WaitMessage();
        }
    }

    SetDefaultWaitHooks({});
    // The class goes with its window, so the window part can run again in this process.
    closeWindow(hInstance, parts);
    return (int)msg.wParam;
}

} // namespace

LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    static int xPos = 0;
    static int yPos = 0;

    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        return 0;
    case WM_PAINT:
        pictureStale = true;
        ValidateRect(hWnd, NULL);
        return 0;
    case WM_SIZE:
        // The drawing moves with the client area's top edge.
        pictureStale = true;
        return 0;
    case WM_SHOWWINDOW:
        if (wParam) {
            pictureStale = true;
        }
        return DefWindowProcA(hWnd, message, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_LBUTTONDOWN:
        // Client pixel, each coordinate an unsigned 16-bit number.
        xPos = LOWORD(lParam);
        yPos = HIWORD(lParam);
        afficher_nom(xPos, yPos);
        return 0;
    default:
        return DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

bool EnableOpenGL(HWND hWnd, HDC* hDC, HGLRC* hRC) {
    return makeOpenGL(hWnd, hDC, hRC, nullptr);
}

namespace {

bool makeOpenGL(HWND hWnd, HDC* hDC, HGLRC* hRC, std::string* held) {
    PIXELFORMATDESCRIPTOR pfd;
    int iFormat;

    *hRC = NULL;
    *hDC = GetDC(hWnd);
    if (!*hDC) {
        ReportWindowFailure("cannot get the window's device context", held);
        return false;
    }

    std::memset(&pfd, 0, sizeof(pfd));
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    iFormat = ChoosePixelFormat(*hDC, &pfd);
    if (iFormat == 0 || !SetPixelFormat(*hDC, iFormat, &pfd)) {
        ReportWindowFailure("cannot set the pixel format", held);
        ReleaseDC(hWnd, *hDC);
        return false;
    }

    *hRC = wglCreateContext(*hDC);
    if (!*hRC) {
        ReportWindowFailure("cannot create the OpenGL context", held);
        ReleaseDC(hWnd, *hDC);
        return false;
    }
    if (!wglMakeCurrent(*hDC, *hRC)) {
        ReportWindowFailure("cannot make the OpenGL context current", held);
        wglDeleteContext(*hRC);
        ReleaseDC(hWnd, *hDC);
        return false;
    }
    return true;
}

} // namespace

void DisableOpenGL(HWND hWnd, HDC hDC, HGLRC hRC) {
    wglMakeCurrent(NULL, NULL);
    wglDeleteContext(hRC);
    ReleaseDC(hWnd, hDC);
}
