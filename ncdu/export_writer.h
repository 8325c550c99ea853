// Writing a scan in ncdu's JSON export format, so that ncdu, gdu and disktree --import read
// it back: `[1,2,{progname,progver,timestamp}, root]`, entries in the tree's order.
//
// What each entry carries comes from an ExportRecorder that the scan fed (scan_recorder.h)
// and from the scan's problems (scan.h): `asize` and `dsize` always (so one export serves
// every weighing); `dev` on the root and where it changes; `ino`, `hlnkc` and `nlink` for a
// file with several links; `notreg` for what is neither a regular file nor a folder;
// `read_error` for a folder that could not be listed and for an entry whose attributes could
// not be read (then a file of size 0), exactly the problems the scan reports;
// `excluded: "othfs"` for a folder left out under -x. A folder is an array
// `[{info}, entries...]`, even when empty; anything else its info object, but for the
// root, always a folder (a file given as the root is one without entries). Names are written as
// their bytes, with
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
#include "scan.h"
#include "scan_recorder.h"

// Keeps what the scan tells of every entry, for WriteExport. Threads: any number of the
// scan's workers at once, each into a buffer of its own (no lock but on a thread's first
// call); finish() and what follows once the scan has returned, on one thread.
class ExportRecorder : public ScanRecorder {
  public:
    ExportRecorder();
    void described(const Tree::SNode* node, const EntryAttributes& attributes) override;
    void excluded(const Tree::SNode* node) override;

    // Gathers every thread's notes, one per node, and marks what the scan's `problems` say
    // could not be listed or read. Once, after the scan.
    void finish(const std::vector<ScanProblem>& problems);

    struct Note {
        const Tree::SNode* node;
        EntryAttributes attributes;
        bool described;
        bool unlisted;   // a folder that could not be listed
        bool unreadable; // attributes that could not be read
        bool excluded;
    };
    // Where find() looked last; start each folder's children with a fresh one.
    struct Cursor {
        std::size_t run = ~std::size_t(0);
        std::size_t next = 0;
    };
    // After finish(): fills `note` with what was told of `node`; false when nothing was.
    bool find(const Tree::SNode* node, Cursor& cursor, Note& note) const;

  private:
    // Notes are kept where they were made, in chunks that never move; a run is a stretch of
    // notes of nodes side by side in memory (the children of one folder, in their order, as
    // the scan lists them), so that finding a note costs a search among runs, not notes.
    // A description as kept: 40 bytes, the volume as its number in volumes_.
    struct Stored {
        const Tree::SNode* node;
        std::uint64_t size;
        std::uint64_t allocated;
        std::uint64_t fileId;
        std::uint32_t links;
        std::uint16_t volume;
        EntryKind kind;
    };
    struct Chunk {
        std::vector<Stored> notes;
    };
    struct Run {
        std::uintptr_t first; // the first node's address
        std::size_t count;
        const Stored* notes;
    };
    // One thread's notes, and its runs, marked as the notes are made.
    struct Notes {
        std::vector<Chunk> chunks;
        std::vector<Run> runs;
    };
    std::uint16_t volumeNumber(std::uint64_t volume);

    const std::uint64_t id_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Notes>> buffers_; // one per thread
    std::vector<Run> runs_;                       // sorted by first
    std::vector<Note> flags_;                     // the marks alone, sorted by node
    std::vector<std::uint64_t> volumes_; // the few volumes seen, under mutex_ while scanning
};

// Writes the export of `tree` (as scanned with `recorder`) to `out`, in binary; `version`
// is the writing program's. False when a write failed.
bool WriteExport(std::FILE* out, Tree& tree, const ExportRecorder& recorder, const char* version);
