#include "treemap.h"

#include <vector>

#include "primitives.h"
#include "zones.h"

namespace {

// One node whose children are being laid out: what a recursive call would hold in its
// parameters and locals.
struct Frame {
    Tree::SNode* node;
    unsigned n; // children of node
    unsigned i; // next child to lay out
    int dir;
    double W;
    float x1, y1, x2, y2;
    float L; // side along the split axis
    float s; // running start edge
    float e; // end edge of the last child laid out
    float c; // running shade
};

// Kept between frames so that a frame like the last allocates nothing. The walk is
// explicit because a scanned tree may be deeper than the call stack allows.
std::vector<Frame> stack;

void push(Tree::SNode* node, unsigned n, float x1, float y1, float x2, float y2, float c, int dir) {
    Frame f;
    f.node = node;
    f.n = n;
    f.i = 0;
    f.dir = dir;
    f.W = node->weight;
    f.x1 = x1;
    f.y1 = y1;
    f.x2 = x2;
    f.y2 = y2;
    f.L = dir == 0 ? x2 - x1 : y2 - y1;
    f.s = dir == 0 ? x1 : y1;
    f.e = f.s;
    f.c = c;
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
    const unsigned n = node->getNbChild();
    if (n == 0) {
        return;
    }
    stack.clear();
    push(node, n, x1, y1, x2, y2, c, dir);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.i == f.n) {
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = f.node->getChild(static_cast<int>(f.i));
        if (f.i > 0) {
            f.s = f.e;
        }
        ++f.i;
        // A weightless node (only empty files below) gives its children no extent at all
        // rather than 0/0, so they draw nothing and no click can land in them.
        if (f.W > 0) {
            f.e = f.s + (f.L * child->weight) / f.W;
        } else {
            f.e = f.s;
        }
        f.c = f.c + 0.6;
        if (f.c > 1) {
            f.c = f.c - 1;
        }
        float cx1, cy1, cx2, cy2;
        if (f.dir == 0) {
            cx1 = f.s;
            cy1 = f.y1;
            cx2 = f.e;
            cy2 = f.y2;
        } else {
            cx1 = f.x1;
            cy1 = f.s;
            cx2 = f.x2;
            cy2 = f.e;
        }
        const float shade = f.c;
        quad(cx1, cy1, cx2, cy2, shade);
        stocker_bouton(cx1, cx2, cy1, cy2, child->getName());
        const unsigned grandchildren = child->getNbChild();
        if (grandchildren > 0) {
            push(child, grandchildren, cx1, cy1, cx2, cy2, shade, 1); // may move f
        }
    }
}
