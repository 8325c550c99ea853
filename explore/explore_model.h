// The explore mode's state over a scanned tree: the folder shown (a path of nodes from
// the root), its entries heaviest first, the selected one. Pure data over the tree: no
// window, no file, no clock. The tree is only read; the model holds pointers into it and
// is valid while the tree lives (after a rescan of a folder, call Refresh). Main thread.
#pragma once

#include <cstddef>
#include <vector>

#include "Tree.h"

class ExploreModel {
  public:
    // Starts at `root` (never null), its heaviest entry selected.
    explicit ExploreModel(Tree::SNode* root);

    Tree::SNode* root() const { return path_.front(); }
    Tree::SNode* current() const { return path_.back(); }
    // The root first, the current folder last; each a child of the one before.
    const std::vector<Tree::SNode*>& path() const { return path_; }
    // The current folder's children, heaviest first; equal weights keep the tree's order.
    const std::vector<Tree::SNode*>& entries() const { return entries_; }
    // The number of nodes below the current folder, counted once when it became current.
    std::size_t below() const { return below_.back(); }
    // Index into entries(), or -1 when the folder has none.
    int selected() const { return selected_; }

    // Moves the selection by `delta`, stopping at the first and the last entry.
    void moveSelection(int delta);
    // Selects entry `index` when it exists; false otherwise.
    bool select(int index);

    // Goes into the selected entry when it is a folder with entries; false otherwise.
    bool enterSelected();
    // Goes into the folder `node` shows: `node` itself when it has entries, else the folder
    // holding it. `node` must lie in the current folder's subtree (searched: the tree has
    // no parent links); false, unchanged, when it does not or when the folder found is the
    // current one.
    bool enterTowards(const Tree::SNode* node);
    // Up one level, the folder left selected; false at the root.
    bool up();
    // Back to the root, the top-level folder left selected; false when already there.
    bool home();

    // The current folder's entries sorted again and counted (after a rescan changed
    // them, the weights above already brought up to date), the selection kept on the same
    // node when it is still there.
    void Refresh();

  private:
    // Sorts the current folder's entries; counts what lies below each folder of the path
    // not counted yet.
    void load(const Tree::SNode* keepSelected);
    std::vector<Tree::SNode*> path_;
    std::vector<Tree::SNode*> entries_;
    int selected_ = -1;
    std::vector<std::size_t> below_; // one per folder of the path
};

// True for a node the explore mode treats as a folder: one with entries below it.
inline bool IsFolder(Tree::SNode* node) {
    return node->getNbChild() > 0;
}

// The chain of nodes from `from` (excluded) down to `node` (included), found by a walk of
// `from`'s subtree in pre-order; empty when `node` is not below `from`. Any depth.
std::vector<Tree::SNode*> ChainBelow(Tree::SNode* from, const Tree::SNode* node);

// The number of nodes below `node`, itself excluded. Any depth.
std::size_t CountBelow(Tree::SNode* node);
