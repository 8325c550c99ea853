// Stands in for the program's scene and click lookup in the loop tests (link seams for
// DrawScene, ResetScene and afficher_nom). Each frame counts itself and then runs the
// test's script; each click lookup is recorded instead of launching anything.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace test_scene {

// Runs inside frame `frame` (1 for the first), with the context current and the buffer
// just cleared.
using Script = std::function<void(int frame)>;

// A frame this far means the loop did not end as the test expected: the scene posts a
// quit with kGaveUp so the test fails instead of hanging.
constexpr int kLastFrame = 300;
constexpr int kGaveUp = 99;

// Starts a run: no frame drawn yet, no click recorded. With `animated`, every frame has
// the window exposed again, so the loop draws the next one as soon as the queue is empty,
// as a scene that changes all the time would have it; without, frames come only when the
// loop finds the picture stale.
void Start(Script script, bool animated = true);

int Frames();

// The visible size DrawScene was given in the last frame.
std::pair<int, int> Visible();

// How many times ResetScene was called since Start.
int Resets();

// The (column, row) of every afficher_nom call, in order.
const std::vector<std::pair<int, int>>& Clicks();

} // namespace test_scene
