// The two views of a tree laid out by plain recursion, as a model to hold the program's
// views to: the very calls of quad and ligne with the very same floats, and the zones with
// their nodes' names, in the order the program registers them; and the click rule over
// such zones. Recursive: only for trees of modest depth.
#pragma once

#include <string>
#include <vector>

#include "Tree.h"

struct ModelCall {
    bool ligne; // else quad
    float x1, y1, x2, y2, c;
};

struct ModelZone {
    float xmin, xmax, ymin, ymax;
    std::string name; // the node's whole name
};

struct ViewModel {
    std::vector<ModelCall> calls; // the treemap's quads, then the diagram's lignes
    std::vector<ModelZone> zones; // the treemap's, then the diagram's
};

ViewModel ModelViews(Tree::SNode* root);

// Index of the zone the click rule picks at (x, y), or -1: from a best of 1.0 by 1.0,
// each zone in order that strictly contains the point and is no wider or no taller.
int ModelChoice(const std::vector<ModelZone>& zones, float x, float y);
