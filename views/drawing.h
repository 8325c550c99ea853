// One picture's drawing: what quad and ligne are asked for between BeginDrawing and
// FinishDrawing is gathered, and FinishDrawing draws only what can light a pixel, pixel
// for pixel as drawing every call in order would (a read-back is byte-identical). The
// program links the OpenGL version (drawing_gl.cpp); layout tests link a stand-in (a
// link seam, as for quad and ligne). All of it runs on the thread whose GL context is
// current, into the 768 x 768 viewport of the drawing. A picture of any subtree:
//   BeginDrawing(between); DrawViews(node); FinishDrawing();
// with the zone table emptied first, and emptied again if DrawingStopped comes out.
#pragma once

#include <functional>

// Thrown out of quad, ligne or FinishDrawing once the drawing's `between` has returned
// false: the layout that called them stops where it is. The caller then holds a
// half-laid-out picture and a half-filled zone table, and discards both.
struct DrawingStopped {};

// Starts gathering a picture and forgets any earlier one not finished. `between` (may be
// empty: never stop) is called every few milliseconds of work, from inside quad, ligne
// and FinishDrawing, so that a long first draw can look at the message queue; it must
// not draw. When it returns false, the drawing stops with DrawingStopped.
void BeginDrawing(std::function<bool()> between);

// Draws what was gathered into the current viewport (the back buffer, not presented),
// in chunks with `between` called between them, then forgets it. Leaves the GL state as
// it found it. Throws DrawingStopped as above, having drawn part of the picture.
void FinishDrawing();

// For a caller that waits in the middle of a drawing: looks at `between` when it is due,
// as quad and ligne do, and throws DrawingStopped (the picture forgotten) when it says
// stop. Does nothing when no drawing is begun.
void DrawingLook();

// The product's quad and ligne: they gather into the drawing begun, or draw at once,
// alone, when none is begun.
void DrawingQuad(float x1, float y1, float x2, float y2, float c);
void DrawingLigne(float x1, float y1, float x2, float y2, float c);
