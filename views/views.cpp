#include "views.h"

#include <utility>
#include <vector>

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

ViewsSize MeasureViews(Tree::SNode* root, const std::atomic<bool>* stop) {
    ViewsSize size;
    // Each node with its depth counted as profmax counts it, in float, so that the two
    // agree at any depth.
    std::vector<std::pair<Tree::SNode*, float>> todo{{root, 0.0f}};
    while (!todo.empty()) {
        const auto [node, prof] = todo.back();
        todo.pop_back();
        if ((++size.nodes & 4095) == 0 && stop && stop->load(std::memory_order_relaxed)) {
            return size;
        }
        const unsigned count = node->getNbChild();
        if (count == 0) {
            continue;
        }
        const float below = prof + 1;
        if (below > size.depth) {
            size.depth = below;
        }
        for (unsigned i = 0; i < count; ++i) {
            todo.emplace_back(node->getChild(static_cast<int>(i)), below);
        }
    }
    return size;
}
