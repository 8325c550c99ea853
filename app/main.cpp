// The program: start-up and tree build, then the window and its main loop.
#include "shell.h"

#include <cstdio>
#include <cstring>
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

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    const int status = StartViewer();
    if (status == kStartExplore) {
        return RunExplore(hInstance, RequestedExplore());
    }
    return status >= 0 ? status : RunWindow(hInstance);
}

int RunWindow(HINSTANCE hInstance) {
    HDC hDC;
    HGLRC hRC;
    MSG msg;
    int bQuit = 0;

    HWND hWnd = OpenProgramWindow(hInstance, WndProc);
    if (!hWnd) {
        return 1;
    }

    if (!EnableOpenGL(hWnd, &hDC, &hRC)) {
        CloseProgramWindow(hInstance, hWnd);
        return 1;
    }

    askForVsync();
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
    DisableOpenGL(hWnd, hDC, hRC);
    // The class goes with its window, so the window part can run again in this process.
    CloseProgramWindow(hInstance, hWnd);
    return (int)msg.wParam;
}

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
    PIXELFORMATDESCRIPTOR pfd;
    int iFormat;

    *hRC = NULL;
    *hDC = GetDC(hWnd);
    if (!*hDC) {
        ReportWindowFailure("cannot get the window's device context");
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
        ReportWindowFailure("cannot set the pixel format");
        ReleaseDC(hWnd, *hDC);
        return false;
    }

    *hRC = wglCreateContext(*hDC);
    if (!*hRC) {
        ReportWindowFailure("cannot create the OpenGL context");
        ReleaseDC(hWnd, *hDC);
        return false;
    }
    if (!wglMakeCurrent(*hDC, *hRC)) {
        ReportWindowFailure("cannot make the OpenGL context current");
        wglDeleteContext(*hRC);
        ReleaseDC(hWnd, *hDC);
        return false;
    }
    return true;
}

void DisableOpenGL(HWND hWnd, HDC hDC, HGLRC hRC) {
    wglMakeCurrent(NULL, NULL);
    wglDeleteContext(hRC);
    ReleaseDC(hWnd, hDC);
}
