// Node-link diagram of the global tree in the lower half of the window: one row per
// level, one marker and one zone per node but the root.
#pragma once

#include "Tree.h"

void base();

// `prof` plus the number of levels below `node`.
float profmax(Tree::SNode* node, float prof);

// Draws and registers every descendant of `node`, whose row is `y` and whose span runs
// from `debut` over `largeur`; (px, py) is the node's own point.
void arbre(Tree::SNode* node, float y, float debut, float largeur, float pas, float px, float py,
           float ecart);
