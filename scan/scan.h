// The scan: builds the tree of one directory and weighs every node in bytes, from what
// the platform's directory lister (dirscan.h) hands out. It knows nothing of windows or
// of the program's globals: it returns the tree, and the caller decides where it lives.
//
// Weights: a file weighs its size (its allocated space with diskUsage), a directory with
// entries the sum of its entries, in index order (with diskUsage its own allocated space
// beside them, as du counts); an empty directory, one that cannot be listed, a link
// (never followed) or any other entry its own size; an entry whose size cannot be read 0.
// A root that is a link to a directory is that directory.
// Order: each directory's children come in the order the lister names them, so the tree,
// its order and its weights are the same at any thread count.
// Threads: ScanTree and ScanInto run on the calling thread and, unless options.threads is
// 1, on workers they start and join before they return. Any thread may call them; two
// scans may run at once. `progress`, when given, is written by the workers while the scan
// runs and may be read by any thread (scan_progress.h).
// Descriptors: the scan never holds more than the smaller of 1,024 and what the process's
// file limit leaves free when it starts; with three free it still reports every entry
// present throughout the scan, whatever moves meanwhile. With fewer it says so
// (ScanStep::Descriptors) and reports what it can.
// Problems: what could not be opened, listed or read is reported beside the tree, each
// with its node, its path and why, in the tree's pre-order: a thing of the disk. What was
// merely moved, removed or swapped during the scan is no problem: the tree shows the disk
// as the scan met it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Tree.h"
#include "dirscan.h"
#include "scan_options.h"
#include "scan_progress.h"

// What went wrong at a node.
enum class ScanStep : std::uint8_t {
    Listing,    // the folder could not be opened or listed: it is a leaf
    Reading,    // the entry's attributes could not be read: it weighs 0
    Descriptors // (the root) too few descriptors free for a scan that misses nothing
};

struct ScanProblem {
    Tree::SNode* node; // in the scanned tree
    std::string path;  // as the records spell it
    ScanFault fault;   // why, in dirscan.h's terms
    ScanStep step;
};

// The whole tree of `rootPath` (any length; empty: the working directory, its entries
// named by their bare names). The root is named by the whole path; when it yields no
// child it weighs its own size, or 0 when that cannot be read. The caller owns the tree.
// `problems`, when given, receives what the scan met (a root that cannot be listed among
// them), in pre-order.
std::unique_ptr<Tree> ScanTree(const char* rootPath, const ScanOptions& options,
                               ScanProgress* progress = nullptr,
                               std::vector<ScanProblem>* problems = nullptr);

// Builds and weighs the subtree below the childless `node` from the directory `path`.
// `tree` is the tree that holds `node` and gives the workers their arenas; null means
// nodes made one by one with addChild, on the calling thread only. Directories with
// children weigh their sum; `node` itself keeps its weight when `path` yields no entry
// (with diskUsage it takes the directory's own allocated space when `path` opens).
// `problems`, when given, receives what the scan met below `node` (and at `node`, when
// `path` cannot be listed), in pre-order, their paths spelled from `path`.
void ScanInto(Tree* tree, Tree::SNode* node, const char* path, const ScanOptions& options,
              ScanProgress* progress, std::vector<ScanProblem>* problems = nullptr);

// Appends `name` to the path `path` as the scan spells it: after one separator, unless
// `path` ends with one already (a root "/" gives "/etc"); an empty path (the working
// directory) gives the bare name.
void AppendPathName(std::string& path, const char* name);

// Sets the weight of `node` and of every node below it that has children to the sum of
// its children's weights, in index order, and returns the weight of `node`. Iterative:
// any depth. (A directory's own part under diskUsage is not kept: not for such trees.)
double SumSubtree(Tree::SNode* node);
