#include "test_scene.h"

#include "click.h"
#include "explore_window.h"
#include "scene.h"
#include "winapi.h"

#include <SDL.h>

namespace {

test_scene::Script script;
bool animate = true;
int frames = 0;
int resets = 0;
std::pair<int, int> visible;
std::vector<std::pair<int, int>> clicks;

// What the window system sends when the window must be painted again.
void exposeWindow() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
}

} // namespace

namespace test_scene {

void Start(Script s, bool animated) {
    script = std::move(s);
    animate = animated;
    frames = 0;
    resets = 0;
    visible = {0, 0};
    clicks.clear();
}

int Frames() {
    return frames;
}

std::pair<int, int> Visible() {
    return visible;
}

int Resets() {
    return resets;
}

const std::vector<std::pair<int, int>>& Clicks() {
    return clicks;
}

} // namespace test_scene

bool DrawScene(int visibleWidth, int visibleHeight, const std::function<bool()>&) {
    ++frames;
    visible = {visibleWidth, visibleHeight};
    if (script) {
        script(frames);
    }
    if (animate) {
        exposeWindow();
    }
    if (frames == test_scene::kLastFrame) {
        PostQuitMessage(test_scene::kGaveUp);
    }
    return true;
}

void ResetScene() {
    ++resets;
}

int afficher_nom(int column, int row) {
    clicks.emplace_back(column, row);
    return 0;
}

// The loop tests never ask for the explore mode; its window is tested end to end.
int RunExplore(HINSTANCE, const ExploreRequest&) {
    return 1;
}
