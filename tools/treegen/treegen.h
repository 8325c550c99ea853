// Generated directory trees shaped like a home folder, for the benchmarks and the tests:
// the same seed gives the same tree, built in memory or written to disk.
//
// Shape: a root of a few dozen entries; folders whose fan-out varies widely (most hold
// a handful of entries, some hundreds); depth up to `maxDepth`; a few folders of 20,000
// files once the tree is large (one per 330,000 entries); files with heavy-tailed sizes
// (median about 4 KB, one in a hundred from 10 MB up to 64 GB, a few empty), written
// sparse so that a tree of terabytes takes almost no disk. Names are unique within a
// folder; a few are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Tree.h"

namespace treegen {

struct Options {
    std::uint64_t entries = 1000; // below the root, folders and files together, exactly
    std::uint32_t seed = 1;
    int maxDepth = 12; // of the deepest entry; the root's entries are at depth 1
};

// Receives the tree depth first, a folder's entries before its next sibling.
class Visitor {
  public:
    virtual ~Visitor() = default;
    virtual void EnterFolder(const std::string& name) = 0;
    virtual void File(const std::string& name, std::uint64_t size) = 0;
    virtual void LeaveFolder() = 0;
};

// Calls `visitor` for every entry below the root, in generation order.
void Generate(const Options& options, Visitor& visitor);

// A weighed tree: a file weighs its size, a folder with entries the sum of theirs, an
// empty folder 4096 (what a listing reports for one). The root is named `rootName`.
// Nodes are made depth first, as the start-up scan makes them.
std::unique_ptr<Tree> BuildTree(const Options& options, const std::string& rootName);

// Writes the tree below `folder`, which must exist and be empty. Files are sparse. On
// failure returns false and says why in `error`.
bool WriteTree(const Options& options, const std::string& folder, std::string* error);

} // namespace treegen
