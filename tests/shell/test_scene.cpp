#include "test_scene.h"

#include "click.h"
#include "scene.h"
#include "winapi.h"

namespace {

test_scene::Script script;
int frames = 0;
std::vector<std::pair<int, int>> clicks;

} // namespace

namespace test_scene {

void Start(Script s) {
    script = std::move(s);
    frames = 0;
    clicks.clear();
}

int Frames() {
    return frames;
}

const std::vector<std::pair<int, int>>& Clicks() {
    return clicks;
}

} // namespace test_scene

void DrawScene() {
    ++frames;
    if (script) {
        script(frames);
    }
    if (frames == test_scene::kLastFrame) {
        PostQuitMessage(test_scene::kGaveUp);
    }
}

int afficher_nom(int column, int row) {
    clicks.emplace_back(column, row);
    return 0;
}
