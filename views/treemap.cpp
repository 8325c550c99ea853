#include "treemap.h"

#include <vector>

#include "primitives.h"
#include "zones.h"

namespace {

// One node whose children are being laid out: what a recursive call would hold in its
// parameters and locals.
struct Frame {
    Tree::SNode* node;
    unsigned childCount;
    unsigned nextChild; // index of the next child to lay out
    int dir;            // 0 splits along x, 1 along y
    double weight;      // the node's
    float x1, y1, x2, y2;
    float side;      // length along the split axis
    float startEdge; // of the child being laid out
    float endEdge;   // of the last child laid out
    float shade;     // running: the last child's
};

// Kept between frames so that a frame like the last allocates nothing. The walk is
// explicit because a scanned tree may be deeper than the call stack allows.
std::vector<Frame> stack;

void push(Tree::SNode* node, unsigned childCount, float x1, float y1, float x2, float y2,
          float shade, int dir) {
    Frame f;
    f.node = node;
    f.childCount = childCount;
    f.nextChild = 0;
    f.dir = dir;
    f.weight = node->weight;
    f.x1 = x1;
    f.y1 = y1;
    f.x2 = x2;
    f.y2 = y2;
    f.side = dir == 0 ? x2 - x1 : y2 - y1;
    f.startEdge = dir == 0 ? x1 : y1;
    f.endEdge = f.startEdge;
    f.shade = shade;
    stack.push_back(f);
}

} // namespace

void treemap() {
    if (!tree || !tree->getRoot()) {
        return;
    }
    parcours(tree->getRoot(), 0, 0, 1, 1, 0, 0);
}

void parcours(Tree::SNode* node, float x1, float y1, float x2, float y2, float c, int dir) {
    const unsigned childCount = node->getNbChild();
    if (childCount == 0) {
        return;
    }
    stack.clear();
    push(node, childCount, x1, y1, x2, y2, c, dir);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.nextChild == f.childCount) {
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = f.node->getChild(static_cast<int>(f.nextChild));
        if (f.nextChild > 0) {
            f.startEdge = f.endEdge;
        }
        ++f.nextChild;
        // A weightless node (only empty files below) gives its children no extent at all
        // rather than 0/0, so they draw nothing and no click can land in them.
        if (f.weight > 0) {
            f.endEdge = f.startEdge + (f.side * child->weight) / f.weight;
        } else {
            f.endEdge = f.startEdge;
        }
        f.shade = f.shade + 0.6;
        if (f.shade > 1) {
            f.shade = f.shade - 1;
        }
        float cx1, cy1, cx2, cy2;
        if (f.dir == 0) {
            cx1 = f.startEdge;
            cy1 = f.y1;
            cx2 = f.endEdge;
            cy2 = f.y2;
        } else {
            cx1 = f.x1;
            cy1 = f.startEdge;
            cx2 = f.x2;
            cy2 = f.endEdge;
        }
        const float shade = f.shade;
        quad(cx1, cy1, cx2, cy2, shade);
        stocker_bouton(cx1, cx2, cy1, cy2, child);
        const unsigned grandchildren = child->getNbChild();
        if (grandchildren > 0) {
            push(child, grandchildren, cx1, cy1, cx2, cy2, shade, 1); // may move f
        }
    }
}
