#include "views.h"

#include "diagram.h"
#include "treemap.h"

void DrawViews(Tree::SNode* root) {
    DrawTreemapView(root);
    DrawDiagramView(root, profmax(root, 0));
}

void DrawTreemapView(Tree::SNode* root) {
    parcours(root, 0, 0, 1, 1, 0, 0);
}

void DrawDiagramView(Tree::SNode* root, float depth) {
    if (depth == 0) {
        return; // a root without children: no diagram
    }
    arbre(root, 0, -1, 2, 1 / depth, 0, 0, 0.01f);
}
