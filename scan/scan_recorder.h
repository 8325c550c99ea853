// What the scan can tell of each entry beyond its weight, for a caller that keeps more
// than the tree (an export of the scan). Optional: with no recorder in the options the scan
// makes none of these calls and keeps nothing more. What could not be read is not told
// here: the scan's problems (scan.h) say it.
//
// Threads: the scan's workers call it, several at once, each call about a node of its own;
// the implementation makes that safe. Every call is made before ScanTree returns. Nodes are
// those of the tree being built: their names and places are final, their weights are not
// until the scan returns. A node is described at most once.
#pragma once

#include "Tree.h"
#include "dirscan.h"

class ScanRecorder {
  public:
    virtual ~ScanRecorder() = default;
    // What one query told of `node`, whatever its kind; a directory's as it was opened.
    virtual void described(const Tree::SNode* node, const EntryAttributes& attributes) = 0;
    // `node` is a directory on another file system, left out under -x: a leaf.
    virtual void excluded(const Tree::SNode* node) = 0;
};
