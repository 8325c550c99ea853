#include "test_scene.h"

#include "click.h"
#include "explore_window.h"
#include "scene.h"
#include "winapi.h"

namespace {

test_scene::Script script;
bool animate = true;
int frames = 0;
int resets = 0;
std::pair<int, int> visible;
std::vector<std::pair<int, int>> clicks;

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

void DrawScene(int visibleWidth, int visibleHeight) {
    ++frames;
    visible = {visibleWidth, visibleHeight};
    if (script) {
        script(frames);
    }
    if (animate) {
        InvalidateRect(FindWindowA("GLSample", "OpenGL Sample"), nullptr, FALSE);
    }
    if (frames == test_scene::kLastFrame) {
        PostQuitMessage(test_scene::kGaveUp);
    }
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
