#include "recording_primitives.h"

#include "drawing.h"
#include "primitives.h"

std::vector<PrimitiveCall>& recordedCalls() {
    static std::vector<PrimitiveCall> calls;
    return calls;
}

void quad(float x1, float y1, float x2, float y2, float c) {
    recordedCalls().push_back({PrimitiveCall::Quad, x1, y1, x2, y2, c});
}

void ligne(float x1, float y1, float x2, float y2, float c) {
    recordedCalls().push_back({PrimitiveCall::Ligne, x1, y1, x2, y2, c});
}

// The layout tests draw every call as it comes: nothing to gather, nothing to stop.
void BeginDrawing(std::function<bool()>) {}

void FinishDrawing() {}
void DrawingLook() {}
