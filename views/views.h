// Both views of one subtree, as the window shows them for the whole tree: the treemap of
// `root`'s entries in the upper-right quarter, then their diagram in the lower half.
#pragma once

#include <atomic>
#include <cstddef>

#include "Tree.h"

// Lays out and draws, through quad and ligne, both views of the subtree at `root` (not
// null), exactly as treemap() then base() do for the tree's root; appends one zone per
// node below `root` in each, the treemap's first. May throw what quad, ligne and the
// zone table throw, leaving the zones appended so far.
void DrawViews(Tree::SNode* root);

// DrawViews in two steps, for a caller that finds the diagram's depth meanwhile (it does
// not depend on the treemap): DrawTreemapView(root) then DrawDiagramView(root,
// profmax(root, 0)) make the same calls, in the same order, as DrawViews(root).
void DrawTreemapView(Tree::SNode* root);
void DrawDiagramView(Tree::SNode* root, float depth);

// What a picture of the subtree at `root` needs before its layout: the nodes in it, `root`
// included, and the diagram's depth, the same value as profmax(root, 0). Reads the tree
// only, so it may run on another thread while a layout reads it too. Once `*stop` is set
// it returns soon, with figures that mean nothing.
struct ViewsSize {
    std::size_t nodes = 0;
    float depth = 0;
};
ViewsSize MeasureViews(Tree::SNode* root, const std::atomic<bool>* stop = nullptr);
