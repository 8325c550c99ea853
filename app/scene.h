// What every frame draws: the picture of the tree, the treemap and then the diagram.
// The tree never changes after the scan, so neither do the picture and the zone table:
// both are built once, by the first frame, and later frames show the picture kept then.
// Only the program's thread calls these, with the window's GL context current.
// The loop (shell) calls them without defining them: a link seam (docs/seams.md).
#pragma once

#include <functional>

// Draws the scene into the viewport of the 768 x 768 drawing, of which the left
// `visibleWidth` columns and the top `visibleHeight` rows lie in the back buffer. The
// first call after ResetScene empties the zone table, lays out and draws both views,
// which fill it (one zone per node but the root in each: the treemap's first), and keeps
// the picture; later calls draw the kept picture, and walk no tree, unless more of the
// drawing is visible than was kept, when the first call's work is done again.
// While that work runs, `between` (may be empty) is called every few milliseconds; once
// it returns false the work stops, the table is emptied, the next call starts the first
// call's work again, and DrawScene returns false, the back buffer half drawn. Otherwise
// true.
bool DrawScene(int visibleWidth, int visibleHeight, const std::function<bool()>& between = {});

// Forgets the picture and empties the zone table: the next DrawScene builds them again.
// For a new GL context, or a new tree.
void ResetScene();
