// Start-up: read the root path, scan that directory tree once (scan.h) and publish it in
// the global `tree`. A thin layer over the scan, in the names the program is built
// around; callable without any window, by the program, the scan tool, the tests and the
// benchmarks alike. Main thread only, where it writes `tree`.
#pragma once

#include <memory>
#include <string>

#include "Tree.h"
#include "scan.h"

// Size of the entry named by `path`, never following a final link. Returns 0 and writes
// the size; 1 when the attributes cannot be read (nothing written); 2 when the size is
// 4 GiB or more (the exact size is still written).
int FileSize(const char* path, unsigned long long* size);

// Adds to `node` one child per entry of the directory `path` but "." and "..", weighs
// each, and scans every child directory the same way, depth-first. Links are leaves.
// An empty `path` lists the working directory, its entries named by their bare names.
// Runs on the calling thread; `node` may belong to any tree. A directory with entries
// already weighs their sum on return (treepoids after it changes nothing).
void PopulateNode(Tree::SNode* node, const char* path);

// Sets the weight of `node` and of every node below it that has children to the sum of
// its children's weights, and returns the weight of `node`.
double treepoids(Tree::SNode* node);

// Longest first line ReadRootPath takes: paths far longer than any system's PATH_MAX fit.
constexpr std::size_t kRootPathLimit = 1024 * 1024;

// The first line of `file`, without its line feed and without a CR that ends it; empty
// when the file is missing or is not read. Only a regular file is read (never a named
// pipe, a device or a folder, even through a link), and no more of it than a first line
// of kRootPathLimit bytes needs; a longer first line is not read. `*problem`, when given,
// is emptied, or set to one line (no line feed) saying why a file that is there was not
// read.
std::string ReadRootPath(const char* file, std::string* problem = nullptr);

// The root path from "chemin.txt" in the working directory, for `program`: when the file
// is there but not read, one line on stderr says why and that the working directory is
// scanned instead.
std::string ReadChemin(const char* program);

// Builds and weighs the tree of `rootPath`, publishes it in the global `tree` (Tree.h) and
// then deletes the tree published before, if any. The root is named by the whole path;
// when it yields no child it weighs its own size, or 0.
void ScanRoot(const char* rootPath);
// The same with `options`; `progress`, when given, is kept up to date while it runs;
// `problems`, when given, receives what could not be read (scan.h), in pre-order.
// The tree, its order and its weights are the same for any thread count.
void ScanRoot(const char* rootPath, const ScanOptions& options, ScanProgress* progress = nullptr,
              std::vector<ScanProblem>* problems = nullptr);

// Publishes `scanned` in the global `tree` and then deletes the tree published before, if
// any. Main thread.
void PublishTree(std::unique_ptr<Tree> scanned);

// The whole start-up: the root path from "chemin.txt" in the working directory, then
// ScanRoot.
void StartUp();
