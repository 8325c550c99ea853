// Writing a scan in ncdu's JSON export format, so that ncdu, gdu and disktree --import read
// it back: `[1,2,{progname,progver,timestamp}, root]`, entries in the tree's order.
//
// What each entry carries comes from an ExportRecorder that the scan fed (scan_recorder.h):
// `asize` and `dsize` always (so one export serves every weighing); `dev` on the root and
// where it changes; `ino`, `hlnkc` and `nlink` for a file with several links; `notreg` for
// what is neither a regular file nor a folder; `read_error` for a folder that could not be
// listed; `excluded: "othfs"` for a folder left out under -x. A folder is an array
// `[{info}, entries...]`, even when empty; anything else its info object. An entry whose
// attributes could not be read is a file of size 0. Names are written as their bytes, with
// '"', '\' and the bytes 0x00-0x1F and 0x7F escaped (ncdu refuses a raw 0x7F); the root is
// named by its name in the tree, the path as given to the scan.
// Nothing recurses on the depth.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Tree.h"
#include "scan_recorder.h"

// Keeps what the scan tells of every entry, for WriteExport. Threads: any number of the
// scan's workers at once, each into a buffer of its own (no lock but on a thread's first
// call); finish() and what follows once the scan has returned, on one thread.
class ExportRecorder : public ScanRecorder {
  public:
    ExportRecorder();
    void described(const Tree::SNode* node, const EntryAttributes& attributes) override;
    void unlisted(const Tree::SNode* node) override;
    void excluded(const Tree::SNode* node) override;

    // Gathers every thread's notes, one per node. Once, after the scan.
    void finish();

    struct Note {
        const Tree::SNode* node;
        EntryAttributes attributes;
        bool described;
        bool unlisted;
        bool excluded;
    };
    // After finish(): the node's notes, or null when nothing was told of it.
    const Note* find(const Tree::SNode* node, std::size_t& hint) const;

  private:
    std::vector<Note>& buffer();

    const std::uint64_t id_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::vector<Note>>> buffers_;
    std::vector<Note> notes_; // sorted by node once finished
};

// Writes the export of `tree` (as scanned with `recorder`) to `out`, in binary; `version`
// is the writing program's. False when a write failed.
bool WriteExport(std::FILE* out, Tree& tree, const ExportRecorder& recorder, const char* version);
