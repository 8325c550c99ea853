// What a click tells the display program beside the name: where the clicked node lies on
// disk, what it weighs and what kind of entry it is, through the program's environment.
// Reads the tree only; called on the thread that handles clicks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Tree.h"
#include "entry_kind.h"
#include "launch.h"

// Where the tree came from when it was read from an export rather than scanned here: the
// tree may not be on this machine, so the kinds are the export's, not the disk's.
struct TreeOrigin {
    std::string file;                                  // the export's name, as given
    std::function<EntryKind(const Tree::SNode*)> kind; // the kind the export tells
};

// The origin of the one tree of the program: null (a scan) until the start-up, on the main
// thread, sets it with `tree`, before any click.
extern const TreeOrigin* treeOrigin;

// The path of `node` as the scan formed it: the root's name, then "/" and each name on
// the way down (no second "/" after a root that ends with one). An empty root (the working
// directory) reads "." and its entries "./name". Found by a walk of `tree` in pre-order; false,
// with `path` unchanged, when `node` is not in it.
bool NodePath(Tree& tree, const Tree::SNode* node, std::string& path);

// The environment of the display program for a click on `node` of `tree`:
// DISKTREE_PATH (NodePath), DISKTREE_BYTES (its weight), DISKTREE_KIND ("file",
// "directory", "link" or "other", asked of the disk now), DISKTREE_ROOT (the root's
// path) and DISKTREE_ROOT_BYTES (the root's weight); DISKTREE_SOURCE is removed. With an
// `origin`, the kind is the one it tells and DISKTREE_SOURCE is its file. With no node (a
// click on nothing), no tree, or a node not in the tree, every one of them is removed
// instead, so none reaches the program even from the viewer's own environment.
std::vector<EnvironmentChange> ClickEnvironment(Tree* tree, const Tree::SNode* node,
                                                const TreeOrigin* origin = nullptr);
