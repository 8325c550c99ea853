// Inside the scan: the directory lister (dirscan.h) hands out entries, these build and
// weigh the tree from them. Internal to scan/; scan.h is the contract for everyone else.
//
// Order: each directory's children are made by the one task that lists it, in the order
// the lister hands the names out, so the tree is the same at any thread count.
// Descriptors: at most `budget.places()` directories stay open waiting for their
// sub-directories, across all threads; past that a subtree is walked with one descriptor,
// climbing back with a checked "..". With the two each thread has in hand, the process
// never holds more than the smaller of 1,024 and its file limit. A walk on one thread keeps
// its top directory open throughout, so a climb that fails always has a place to go back
// down from.
// A directory that moves during the scan: every directory is opened relative to its
// parent, only if it is still the one the query saw, so the scan follows directories, not
// paths, and never leaves the tree. A climb that finds another parent than the one it
// left (the directory moved meanwhile) goes back down from the nearest directory still
// open, checking each one on the way; where that fails too, the sub-directories of that
// stretch not yet entered stay leaves weighing their own size (0 when it can no longer be
// read), and the rest goes on. Those are problems of the scan only when the reason is
// not a move (a refused or missing descriptor, a permission).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Tree.h"
#include "descriptor_budget.h"
#include "dirscan.h"
#include "scan.h"

namespace scan {

// What every worker of one scan reads, and the descriptor count they share.
struct Shared {
    ScanOptions options;
    std::uint64_t rootVolume = 0;
    ScanProgress* progress = nullptr;
    explicit Shared(int keptPlaces) : kept(keptPlaces) {}
    // Directories that may stay open for their sub-directories.
    DescriptorBudget kept;
};

// A sub-directory to enter: its index among its parent's children, and what a query saw
// of it, unless the listing's hint was taken at its word (described false): then the
// directory is described once open, and only then weighed.
struct SubDir {
    std::uint32_t index;
    bool described;
    EntryAttributes seen;
};

// A file with several links, for weighing it once.
struct LinkNote {
    Tree::SNode* node;
    std::uint64_t volume;
    std::uint64_t fileId;
};

// What one thread needs to list and weigh: its Arena (null: nodes made with addChild),
// a names buffer, its notes, and the problems it met (paths not yet spelled).
struct Lister {
    Shared* shared;
    Tree::Arena* arena;
    EntryNames names;
    std::vector<LinkNote> links;
    std::vector<ScanProblem> problems;
};

// Notes that `node` could not be opened, listed or read at `step`, for the reason in
// LastScanFault, unless that reason is only that the tree changed meanwhile (gone, no
// longer a folder, another folder).
void NoteProblem(Lister& lister, Tree::SNode* node, ScanStep step);

// Gives `node` (childless) one child per name, named, weighing 0.
void MakeChildren(Lister& lister, Tree::SNode* node, const EntryNames& names);

// Names children [begin, end) of `node` (made by Arena::giveChildren) from `names`.
void NameChildren(Lister& lister, Tree::SNode* node, const EntryNames& names, std::size_t begin,
                  std::size_t end);

// Weighs children [begin, end) of `node` from one query each; appends to `subdirs` those to
// enter. Returns the bytes of the files among them, for the progress.
std::uint64_t WeighChildren(Lister& lister, ScanDir* dir, Tree::SNode* node,
                            const EntryNames& names, std::size_t begin, std::size_t end,
                            std::vector<SubDir>& subdirs);

// Opens the sub-directory `sub` of `parent` (whose node is `node`) and fills `self` with
// its attributes; weighs the child when the query was left to this. Null when it is not
// to be entered (gone, swapped, refused, or on another file system under -x): the child
// is then a leaf with its own weight.
ScanDirHandle EnterChild(Lister& lister, ScanDir* parent, Tree::SNode* node, const SubDir& sub,
                         EntryAttributes* self);

// A directory's weight once its children are weighed: their sum, in index order, after
// its own weight (its own blocks) when `ownPart` (diskUsage).
void SumChildren(Tree::SNode* node, bool ownPart);

// Lists `dir` into the childless `node`, weighs the children, reports to the progress;
// `subdirs` receives those to enter. `path` is the directory's, for the progress only.
void ListInto(Lister& lister, ScanDir* dir, Tree::SNode* node, const std::string& path,
              std::vector<SubDir>& subdirs);

// Walks the rest of the subtree below `node` on this thread: `dir` is node's directory,
// already listed into it, `self` its attributes, `subdirs` what ListInto found. Keeps
// at most `budget` directories open beside the one in hand; closes `dir`. Every weight
// below `node` and node's own is final on return.
void WalkSerial(Lister& lister, ScanDirHandle dir, Tree::SNode* node, const EntryAttributes& self,
                std::vector<SubDir> subdirs, std::string path, int budget);

// The parallel scan below the childless `node`, whose directory `dir` (attributes `self`)
// is open and not listed yet (closed here), on `threads` threads, the calling one among them;
// arenas come from `tree`. `links` receives every thread's notes. Weights final on return.
void WalkParallel(Shared& shared, Tree* tree, ScanDirHandle dir, Tree::SNode* node,
                  const EntryAttributes& self, const std::string& path, unsigned threads,
                  std::vector<LinkNote>& links, std::vector<ScanProblem>& problems);

// Makes a file with several links weigh at its first place in pre-order below `root` and
// 0 at the others, from every thread's `notes` (reordered here), then sums again; with
// `ownParts` each directory keeps its own part beside its entries' sum.
void WeighLinksOnce(Tree::SNode* root, std::vector<LinkNote>& notes, bool ownParts);

} // namespace scan
