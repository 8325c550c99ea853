#include "views.h"

#include "diagram.h"
#include "treemap.h"

void DrawViews(Tree::SNode* root) {
    parcours(root, 0, 0, 1, 1, 0, 0);
    const float depth = profmax(root, 0);
    if (depth == 0) {
        return; // a root without children: no diagram
    }
    arbre(root, 0, -1, 2, 1 / depth, 0, 0, 0.01f);
}
