#include "scene.h"

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "diagram.h"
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

// What the first draw needs beside the treemap, which does not depend on it: the size
// of the zone table and the depth of the diagram. Found on a second thread while the
// treemap is laid out (the table grows meanwhile), or here when none can be started.
class TreeSizes {
  public:
    explicit TreeSizes(Tree::SNode* root) : root_(root) {
        try {
            thread_ = std::thread([this] { find(); });
        } catch (const std::system_error&) {
            find();
        }
    }
    ~TreeSizes() { wait(); }
    TreeSizes(const TreeSizes&) = delete;
    TreeSizes& operator=(const TreeSizes&) = delete;

    void wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    std::size_t nodes() const { return nodes_; }
    float depth() const { return depth_; }

  private:
    // Reads the tree only, as the treemap's layout does meanwhile.
    void find() {
        nodes_ = countNodes(root_);
        depth_ = profmax(root_, 0);
    }

    Tree::SNode* root_;
    std::size_t nodes_ = 0;
    float depth_ = 0;
    std::thread thread_;
};

// False when `between` stopped it.
bool drawTree(const std::function<bool()>& between) {
    // The table ends up holding exactly the zones of the picture on screen: one per node
    // but the root in each view, the treemap's first.
    vider_boutons();
    if (!tree || !tree->getRoot()) {
        return true;
    }
    Tree::SNode* root = tree->getRoot();
    try {
        TreeSizes sizes(root);
        BeginDrawing(between);
        DrawTreemapView(root);
        sizes.wait();
        ReserveZones(2 * (sizes.nodes() - 1));
        DrawDiagramView(root, sizes.depth());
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
