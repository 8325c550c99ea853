// quad and ligne of the program: gathered into the picture being drawn (drawing.h).
#include "drawing.h"
#include "primitives.h"

void quad(float x1, float y1, float x2, float y2, float c) {
    DrawingQuad(x1, y1, x2, y2, c);
}

void ligne(float x1, float y1, float x2, float y2, float c) {
    DrawingLigne(x1, y1, x2, y2, c);
}
