// Stands in for the program's scene and click lookup in the loop tests (link seams for
// DrawScene and afficher_nom). Each frame counts itself and then runs the test's script;
// each click lookup is recorded instead of launching anything.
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

// Starts a run: no frame drawn yet, no click recorded.
void Start(Script script);

int Frames();

// The (column, row) of every afficher_nom call, in order.
const std::vector<std::pair<int, int>>& Clicks();

} // namespace test_scene
