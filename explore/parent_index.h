// The parent of any node of a tree, found in O(log folders): the tree has no parent
// links, and walking it for the path of the entry under the pointer would cost the whole
// tree at every move. Children given by an Arena lie side by side in one block, so the
// index holds one run per folder (a few bytes per entry), sorted by address; children
// added one by one make runs of their own. Built once per tree (and again after the tree
// changes), then read-only; valid while the tree is unchanged. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Tree.h"

class ParentIndex {
  public:
    // Indexes every node below `root`. Any depth.
    void Build(Tree::SNode* root);

    // The parent of `node`, or null for the root and for a node not in the tree.
    Tree::SNode* parentOf(const Tree::SNode* node) const;

    // The nodes from `from` (excluded) down to `node` (included); empty when `node` is
    // not below `from`.
    std::vector<Tree::SNode*> chain(const Tree::SNode* from, const Tree::SNode* node) const;

  private:
    struct Run {
        std::uintptr_t first; // address of the first child of the run
        std::uint32_t count;  // children side by side from there
        Tree::SNode* parent;
    };
    std::vector<Run> runs_;
};
