// Click lookup: the zone of the picture on screen under a pixel, and the display program
// run with its name.
#pragma once

#include "Tree.h"

// A point in drawing coordinates: x to the right, y upward, -1 to 1 across the window.
struct DrawingPoint {
    float x, y;
};

// The drawing point of the client pixel (column, row): pixel (384, 384) is the origin and
// 384 pixels make one unit, whatever the actual size of the client area.
DrawingPoint PixelToDrawing(int column, int row);

// The node of the best zone of the table containing the drawing point (x, y), or null
// when no zone contains it. Starting from a best of 1.0 by 1.0, every zone, in table
// order, that strictly contains the point and is no wider or no taller than the best so
// far becomes the best. The node lives as long as the tree.
const Tree::SNode* ChooseZoneNode(float x, float y);

// Name of that node as a click passes it on (at most 151 bytes, cut between UTF-8
// characters: CutZoneName, zones.h), or "erreur_zone_non_reconnue". The result lives
// until the next call.
const char* ChooseZoneName(float x, float y);

// Maps the client pixel (column, row) to drawing coordinates, picks the zone there and
// runs `afficher` with its name (as ChooseZoneName gives it) and the node's place, weight
// and kind in its environment (ClickEnvironment, clicked_entry.h), waiting for it to end
// (RunProgram, launch.h). Returns the program's exit status, or -1 when it could not be
// started, after one line on stderr saying why (where it was looked for, or that the one
// found is not executable). One line on stderr also tells a program that ended with a
// status other than 0 or by a signal, and a variable left out of its environment for its
// length. The loop (shell) calls it without defining it: a link seam (docs/seams.md).
int afficher_nom(int column, int row);
