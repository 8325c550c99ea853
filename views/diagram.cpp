#include "diagram.h"

#include <vector>

#include "primitives.h"
#include "zones.h"

namespace {

// Both walks are explicit because a scanned tree may be deeper than the call stack
// allows; their stacks are kept between frames so that a frame like the last allocates
// nothing.

struct DepthFrame {
    Tree::SNode* node;
    unsigned childCount;
    unsigned nextChild; // index of the next child to visit
    float prof;         // depth counted at node
};

std::vector<DepthFrame> depthStack;

// One node whose inner children are being laid out: what a recursive call would hold
// in its parameters and locals. `pas` and `ecart` are the same at every level.
struct Frame {
    Tree::SNode* node;
    unsigned childCount;
    unsigned nextChild;         // index of the next child of the first pass
    unsigned leafCount;         // children not placed as inner ones: the leaves, once the pass ends
    bool innerPlaced;           // an inner child has been placed
    double weight;              // the node's
    float y;                    // the node's row
    float debut, largeur;       // the node's span
    float px, py;               // the node's point
    float innerStart, innerEnd; // sub-span of the last inner child placed
};

std::vector<Frame> stack;

void push(Tree::SNode* node, unsigned childCount, float y, float debut, float largeur, float px,
          float py) {
    Frame f;
    f.node = node;
    f.childCount = childCount;
    f.nextChild = 0;
    f.leafCount = childCount;
    f.innerPlaced = false;
    f.weight = node->weight;
    f.y = y;
    f.debut = debut;
    f.largeur = largeur;
    f.px = px;
    f.py = py;
    f.innerStart = debut;
    f.innerEnd = debut;
    stack.push_back(f);
}

void mark(const Tree::SNode* child, float px, float py, float cx, float cy) {
    ligne(px, py, cx, cy, 0);
    stocker_bouton(cx - 0.1, cx + 0.1, cy - 0.1, cy + 0.1, child);
}

// The leaf children of `f`, once all of its inner children are laid out: equal steps
// from the last inner child's point to the right end of the span, whatever their weights.
void placeLeaves(const Frame& f, float pas) {
    if (f.leafCount == 0) {
        return;
    }
    const float pivot = f.innerPlaced ? f.innerStart + (f.innerEnd - f.innerStart) / 2 : f.debut;
    const float step = (f.debut + f.largeur - pivot) / static_cast<float>(f.leafCount);
    const float cy = f.y - pas;
    float cx = pivot;
    for (unsigned i = 0; i < f.childCount; ++i) {
        Tree::SNode* k = f.node->getChild(static_cast<int>(i));
        if (k->getNbChild() > 0) {
            continue;
        }
        cx = cx + step;
        mark(k, f.px, f.py, cx, cy);
    }
}

} // namespace

float profmax(Tree::SNode* node, float prof) {
    float result = prof;
    depthStack.clear();
    depthStack.push_back({node, node->getNbChild(), 0, prof});
    while (!depthStack.empty()) {
        DepthFrame& f = depthStack.back();
        if (f.nextChild == f.childCount) {
            depthStack.pop_back();
            continue;
        }
        Tree::SNode* child = f.node->getChild(static_cast<int>(f.nextChild));
        ++f.nextChild;
        const float v = f.prof + 1;
        if (v > result) {
            result = v;
        }
        const unsigned grandchildren = child->getNbChild();
        if (grandchildren > 0) {
            depthStack.push_back({child, grandchildren, 0, v}); // may move f
        }
    }
    return result;
}

void base() {
    if (!tree || !tree->getRoot()) {
        return;
    }
    Tree::SNode* root = tree->getRoot();
    const float depth = profmax(root, 0);
    if (depth == 0) {
        return; // a root without children: nothing to draw
    }
    const float pas = 1 / depth;
    arbre(root, 0, -1, 2, pas, -1 + 2 / 2, 0, 0.01f);
}

void arbre(Tree::SNode* node, float y, float debut, float largeur, float pas, float px, float py,
           float ecart) {
    const unsigned childCount = node->getNbChild();
    if (childCount == 0) {
        return;
    }
    stack.clear();
    push(node, childCount, y, debut, largeur, px, py);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.nextChild == f.childCount) {
            placeLeaves(f, pas);
            stack.pop_back();
            continue;
        }
        Tree::SNode* k = f.node->getChild(static_cast<int>(f.nextChild));
        ++f.nextChild;
        const unsigned grandchildren = k->getNbChild();
        if (grandchildren == 0) {
            continue; // leaves wait until every inner child is laid out
        }
        if (f.innerPlaced) {
            f.innerStart = f.innerEnd + ecart;
        }
        // A weightless node (only empty files below) gives its inner children a share of
        // 0, as a weightless inner child gets under a weighed parent, rather than 0/0.
        const double share = f.weight > 0 ? f.largeur * k->weight / f.weight : 0.0;
        f.innerEnd = f.innerStart + share;
        const float cx = f.innerStart + (f.innerEnd - f.innerStart) / 2;
        const float cy = f.y - pas;
        mark(k, f.px, f.py, cx, cy);
        f.innerPlaced = true;
        --f.leafCount;
        const float start = f.innerStart;
        const float span = f.innerEnd - f.innerStart;
        push(k, grandchildren, cy, start, span, cx, cy); // may move f
    }
}
