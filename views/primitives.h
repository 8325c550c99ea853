// The only two drawing calls of the views. The program links the OpenGL versions;
// layout tests link a recording stand-in instead (a link seam: docs/seams.md).
#pragma once

// Filled rectangle with opposite corners (x1, y1) and (x2, y2), colour (c, c+0.1, c+0.2).
void quad(float x1, float y1, float x2, float y2, float c);

// Segment from (x1, y1) to (x2, y2) in grey (c, c, c), then a red square of half-side
// 0.005 centred on (x2, y2).
void ligne(float x1, float y1, float x2, float y2, float c);
