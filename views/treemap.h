// Treemap of the global tree in the unit square: the root's children as strips along x,
// every deeper level as bands along y. One quad and one zone per node but the root.
#pragma once

#include "Tree.h"

void treemap();

// Lays out, draws and registers the children of `node` inside (x1, y1)-(x2, y2),
// continuing the shade from `c`; `dir` 0 splits along x, 1 along y.
void parcours(Tree::SNode* node, float x1, float y1, float x2, float y2, float c, int dir);
