// The views' primitives as the program drew them before its drawing was gathered and
// culled: every call straight to OpenGL in immediate mode, in order. The reference the
// product's drawing is held to, pixel for pixel. Needs a current GL context.
#pragma once

// As quad: a rectangle in (c, c + 0.1, c + 0.2).
void ReferenceQuad(float x1, float y1, float x2, float y2, float c);

// As ligne: a grey line, then a red square of half-side 0.005 on its end.
void ReferenceLigne(float x1, float y1, float x2, float y2, float c);
