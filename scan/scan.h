// The scan: builds the tree of one directory and weighs every node in bytes, from what
// the platform's directory lister (dirscan.h) hands out. It knows nothing of windows or
// of the program's globals: it returns the tree, and the caller decides where it lives.
//
// Weights: a file weighs its size (its allocated space with diskUsage), a directory with
// entries the sum of its entries, in index order; an empty directory, one that cannot be
// listed, a link (never followed) or any other entry its own size; an entry whose size
// cannot be read 0.
// Order: each directory's children come in the order the lister names them, so the tree,
// its order and its weights are the same at any thread count.
// Threads: ScanTree and ScanInto run on the calling thread and, unless options.threads is
// 1, on workers they start and join before they return. Any thread may call them; two
// scans may run at once. `progress`, when given, is written by the workers while the scan
// runs and may be read by any thread (scan_progress.h). A thread the system refuses never
// stops the scan: it goes on with those it has (at worst the calling one), the same tree,
// and says so in `progress` (threadsWanted, threadsStarted) for the caller to tell.
// Memory: when it runs out, ScanTree and ScanInto throw std::bad_alloc once every worker
// has stopped, the tasks under way freed; nothing is printed.
// Descriptors: the scan never holds more than the smaller of 1,024 and what the process's
// file limit leaves free when it starts.
#pragma once

#include <memory>

#include "Tree.h"
#include "scan_options.h"
#include "scan_progress.h"

// The whole tree of `rootPath` (any length; empty: the working directory, its entries
// named by their bare names). The root is named by the whole path; when it yields no
// child it weighs its own size, or 0 when that cannot be read. The caller owns the tree.
std::unique_ptr<Tree> ScanTree(const char* rootPath, const ScanOptions& options,
                               ScanProgress* progress = nullptr);

// Builds and weighs the subtree below the childless `node` from the directory `path`.
// `tree` is the tree that holds `node` and gives the workers their arenas; null means
// nodes made one by one with addChild, on the calling thread only. Directories with
// children weigh their sum; `node` itself keeps its weight when `path` yields no entry.
void ScanInto(Tree* tree, Tree::SNode* node, const char* path, const ScanOptions& options,
              ScanProgress* progress);

// Sets the weight of `node` and of every node below it that has children to the sum of
// its children's weights, in index order, and returns the weight of `node`. Iterative:
// any depth.
double SumSubtree(Tree::SNode* node);
