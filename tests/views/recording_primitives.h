// Stand-in for the drawing primitives, linked into the layout tests in place of the
// OpenGL ones: every call of quad or ligne is recorded, in order, with its arguments.
#pragma once

#include <vector>

struct PrimitiveCall {
    enum Kind { Quad, Ligne };
    Kind kind;
    float x1, y1, x2, y2, c;
};

// The calls made since the last clear.
std::vector<PrimitiveCall>& recordedCalls();
