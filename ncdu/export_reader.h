// Reading a scan in ncdu's JSON export format (`[1, minor, {metadata}, root]`, a folder an
// array `[{info}, entries...]`, a file its info object alone), as ncdu 1.9 and later and gdu
// write it, plain or gzip-compressed (told by its magic bytes), into a weighed Tree.
//
// Weights, with the weighing flags of `options` (the others are not used): a file weighs
// `asize` (`dsize` with diskUsage); a folder with entries the sum of its entries, in index
// order (plus its own `dsize` with diskUsage); an empty or unreadable folder, a link or any
// other entry its own size; an absent size is 0. With linksOnce a file that carries `ino`
// and several links (`nlink` > 1, or `hlnkc`) weighs at its first place in the file's order
// and 0 at the others, files told apart by `dev` (absent: the parent's) and `ino`; a name
// marked `hlnkc` without `nlink` (gdu marks only the later names) weighs 0.
// Names are kept as their bytes, `\u` escapes as UTF-8; the root is named by its `name`, so
// paths formed from the tree are the export's. Unknown keys are skipped, whatever they hold.
//
// Bad input gives no tree and one line telling where (line and byte, from 1, in the
// uncompressed text) and what was expected. Streaming: the input is never held whole; the
// memory is the tree read so far plus the names of the folders still open (no value may
// take more than 1 MiB of the file, nor an unknown key's value nest more than 256 levels);
// nothing recurses on the nesting, so any depth is read.
// Threads: any thread; the result belongs to the caller.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Tree.h"
#include "entry_kind.h"
#include "scan_options.h"

// What an imported tree tells beside its weights: the kind of each entry, as the export
// says (a folder, `notreg` for anything neither a file nor a folder, else a file).
class ImportedKinds {
  public:
    // `node` must be of the tree read with these kinds.
    EntryKind kindOf(const Tree::SNode* node) const {
        if (node->getNbChild() != 0 || contains(leafFolders_, node)) {
            return EntryKind::Directory;
        }
        return contains(others_, node) ? EntryKind::Other : EntryKind::File;
    }

  private:
    friend class ExportBuilder;
    static bool contains(const std::vector<const Tree::SNode*>& sorted, const Tree::SNode* n) {
        return std::binary_search(sorted.begin(), sorted.end(), n);
    }
    // Sorted; only these are kept, since most entries are files or folders with entries.
    std::vector<const Tree::SNode*> leafFolders_;
    std::vector<const Tree::SNode*> others_;
};

struct ImportResult {
    std::unique_ptr<Tree> tree; // null when the input is bad
    ImportedKinds kinds;
    // With no tree: "line L, byte B: what was expected", or why the input could not be read.
    std::string error;
};

// Reads the whole export from `in` (binary, at its start; not closed here).
ImportResult ReadExport(std::FILE* in, const ScanOptions& options);

// The same from the file `path` (bytes as given); "-" is standard input.
ImportResult ImportExport(const std::string& path, const ScanOptions& options);
