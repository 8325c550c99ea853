#include "scene.h"

#include <cstddef>
#include <vector>

#include "drawing.h"
#include "picture.h"
#include "views.h"
#include "zones.h"

namespace {

bool built = false;

// Nodes of the tree under `root`, root included; explicit, as a scanned tree may be
// deeper than the call stack allows.
std::size_t countNodes(Tree::SNode* root) {
    std::size_t count = 0;
    std::vector<Tree::SNode*> todo{root};
    while (!todo.empty()) {
        Tree::SNode* node = todo.back();
        todo.pop_back();
        ++count;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            todo.push_back(node->getChild(static_cast<int>(i)));
        }
    }
    return count;
}

// False when `between` stopped it.
bool drawTree(const std::function<bool()>& between) {
    // The table first, so that it holds exactly the zones of the picture on screen: one
    // per node but the root in each view, a size known before either view draws.
    vider_boutons();
    if (!tree || !tree->getRoot()) {
        return true;
    }
    ReserveZones(2 * (countNodes(tree->getRoot()) - 1));
    try {
        BeginDrawing(between);
        DrawViews(tree->getRoot());
        FinishDrawing();
    } catch (const DrawingStopped&) {
        vider_boutons();
        return false;
    }
    return true;
}

} // namespace

bool DrawScene(int visibleWidth, int visibleHeight, const std::function<bool()>& between) {
    if (built && PictureCovers(visibleWidth, visibleHeight)) {
        ShowPicture();
        return true;
    }
    built = false;
    if (!drawTree(between)) {
        return false; // the table is empty; the texture stays for the next try
    }
    built = true;
    KeepPicture(visibleWidth, visibleHeight);
    return true;
}

void ResetScene() {
    built = false;
    ForgetPicture();
    vider_boutons();
}
