// Listing and weighing one directory, and the walk of a subtree on one thread.

#include "walk.h"

#include "platform.h"
#include "scan_recorder.h"

void AppendPathName(std::string& path, const char* name) {
    // An empty path is the working directory: its entries go by their bare names.
    if (!path.empty() && !IsPathSeparator(path.back())) {
        path += '/';
    }
    path += name;
}

namespace scan {

namespace {

std::uint64_t leafWeight(const Shared& shared, const EntryAttributes& a) {
    return shared.options.diskUsage ? a.allocated : a.size;
}

// A failure that says the tree changed under the scan, which is no fault of reading.
bool changedMeanwhile(ScanFault fault) {
    return fault == ScanFault::Missing || fault == ScanFault::NotFolder ||
           fault == ScanFault::Changed;
}

} // namespace

void NoteProblem(Lister& lister, Tree::SNode* node, ScanStep step) {
    const ScanFault fault = LastScanFault();
    if (!changedMeanwhile(fault)) {
        lister.problems.push_back({node, {}, fault, step});
    }
}

void MakeChildren(Lister& lister, Tree::SNode* node, const EntryNames& names) {
    if (lister.arena) {
        lister.arena->giveChildren(node, static_cast<std::uint32_t>(names.count()));
        NameChildren(lister, node, names, 0, names.count());
        return;
    }
    for (std::size_t i = 0; i < names.count(); ++i) {
        node->addChild(names.name(i))->weight = 0;
    }
}

void NameChildren(Lister& lister, Tree::SNode* node, const EntryNames& names, std::size_t begin,
                  std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        lister.arena->nameChild(node->getChild(static_cast<int>(i)), names.name(i),
                                names.length(i));
    }
}

std::uint64_t WeighChildren(Lister& lister, ScanDir* dir, Tree::SNode* node,
                            const EntryNames& names, std::size_t begin, std::size_t end,
                            std::vector<SubDir>& subdirs) {
    const Shared& shared = *lister.shared;
    std::uint64_t bytes = 0;
    // A directory the listing named is opened without a query first: the attributes of
    // the opened directory say all. Not under -x, where a mount point must not be opened.
    const bool trustHints = !shared.options.oneFileSystem;
    for (std::size_t i = begin; i < end; ++i) {
        Tree::SNode* child = node->getChild(static_cast<int>(i));
        if (trustHints && names.directoryHint(i)) {
            child->weight = 0; // weighed once open, or by a query if it cannot be
            subdirs.push_back({static_cast<std::uint32_t>(i), false, {}});
            continue;
        }
        EntryAttributes a;
        if (!QueryScanEntry(dir, names, i, &a)) {
            child->weight = 0; // unreadable: never another entry's size
            NoteProblem(lister, child, ScanStep::Reading);
            continue;
        }
        const std::uint64_t own = leafWeight(shared, a);
        child->weight = static_cast<double>(own);
        if (ScanRecorder* recorder = shared.options.recorder) {
            recorder->described(child, a);
        }
        if (a.kind == EntryKind::Directory) {
            // On another file system with -x: a leaf weighing its own size.
            if (!shared.options.oneFileSystem || a.volume == shared.rootVolume) {
                subdirs.push_back({static_cast<std::uint32_t>(i), true, a});
            } else if (ScanRecorder* recorder = shared.options.recorder) {
                recorder->excluded(child);
            }
            continue;
        }
        bytes += own;
        if (shared.options.linksOnce && a.links > 1 && a.fileId != 0) {
            lister.links.push_back({child, a.volume, a.fileId});
        }
    }
    return bytes;
}

ScanDirHandle EnterChild(Lister& lister, ScanDir* parent, Tree::SNode* node, const SubDir& sub,
                         EntryAttributes* self) {
    Tree::SNode* child = node->getChild(static_cast<int>(sub.index));
    ScanRecorder* recorder = lister.shared->options.recorder;
    if (sub.described) {
        *self = sub.seen;
        ScanDirHandle dir(OpenScanChild(parent, child->getName(), sub.seen));
        if (!dir) {
            NoteProblem(lister, child, ScanStep::Listing);
        }
        return dir;
    }
    if (ScanDirHandle dir{OpenScanChildDescribed(parent, child->getName(), self)}) {
        child->weight = static_cast<double>(leafWeight(*lister.shared, *self));
        if (recorder) {
            recorder->described(child, *self);
        }
        return dir;
    }
    const ScanFault refused = LastScanFault();
    // Not a directory any more, or refused: weighed as whatever it is now, a leaf.
    EntryAttributes now;
    if (QueryScanChild(parent, child->getName(), &now)) {
        child->weight = static_cast<double>(leafWeight(*lister.shared, now));
        if (recorder) {
            recorder->described(child, now);
        }
        if (now.kind == EntryKind::Directory && !changedMeanwhile(refused)) {
            lister.problems.push_back({child, {}, refused, ScanStep::Listing});
        }
    } else {
        child->weight = 0.0;
        NoteProblem(lister, child, ScanStep::Reading);
    }
    return nullptr;
}

void SumChildren(Tree::SNode* node, bool ownPart) {
    const unsigned n = node->getNbChild();
    if (n == 0) {
        return; // a leaf keeps its own weight
    }
    double sum = ownPart ? node->weight : 0.0;
    for (unsigned i = 0; i < n; ++i) {
        sum += node->getChild(static_cast<int>(i))->weight;
    }
    node->weight = sum;
}

void ListInto(Lister& lister, ScanDir* dir, Tree::SNode* node, const std::string& path,
              std::vector<SubDir>& subdirs) {
    subdirs.clear();
    ScanProgress* progress = lister.shared->progress;
    if (progress) {
        progress->enter(path.data(), path.size());
    }
    if (!ReadScanNames(dir, lister.names)) {
        NoteProblem(lister, node, ScanStep::Listing);
        return; // a leaf weighing its own size
    }
    if (lister.names.count() == 0) {
        return; // a leaf weighing its own size
    }
    MakeChildren(lister, node, lister.names);
    std::uint64_t bytes =
        WeighChildren(lister, dir, node, lister.names, 0, lister.names.count(), subdirs);
    if (progress) {
        progress->add(lister.names.count(), bytes);
    }
}

namespace {

// One directory of the walk's descent.
struct Level {
    ScanDirHandle dir; // null while closed to save descriptors
    Tree::SNode* node;
    EntryAttributes self;
    std::vector<SubDir> subdirs;
    std::size_t next;
    std::size_t pathLength;
};

// After a climb found another parent: reopens levels [open, target] downwards from the
// nearest open one, each checked; the top level is always open. Returns the first level
// that could not be reopened (the levels from there down are given up, and why is in
// LastScanFault), or target + 1 when all are open again.
std::size_t redescend(std::vector<Level>& levels, std::size_t target) {
    std::size_t open = target;
    while (!levels[open - 1].dir) {
        --open;
    }
    for (std::size_t k = open; k <= target; ++k) {
        ScanDir* parent = levels[k - 1].dir.get();
        levels[k].dir.reset(OpenScanChild(parent, levels[k].node->getName(), levels[k].self));
        if (!levels[k].dir) {
            return k; // level k - 1 stays open: the walk goes on there
        }
        if (k > open) {
            levels[k - 1].dir.reset(); // only passed through: closed again, as it was
        }
    }
    return target + 1;
}

} // namespace

void WalkSerial(Lister& lister, ScanDirHandle dir, Tree::SNode* node, const EntryAttributes& self,
                std::vector<SubDir> subdirs, std::string path, int budget) {
    std::vector<Level> levels;
    levels.push_back({std::move(dir), node, self, std::move(subdirs), 0, path.size()});
    std::vector<SubDir> found;
    while (!levels.empty()) {
        Level& top = levels.back();
        if (top.next < top.subdirs.size()) {
            const SubDir& sub = top.subdirs[top.next++];
            Tree::SNode* child = top.node->getChild(static_cast<int>(sub.index));
            EntryAttributes childSelf;
            ScanDirHandle childDir = EnterChild(lister, top.dir.get(), top.node, sub, &childSelf);
            if (!childDir) {
                continue; // gone, swapped or refused: a leaf weighing its own size
            }
            // The top and the first `budget` levels below it stay open; deeper ones close
            // while below: a climb that fails goes back down from an open one.
            if (static_cast<int>(levels.size()) > budget + 1) {
                top.dir.reset();
            }
            path.resize(top.pathLength);
            AppendPathName(path, child->getName());
            ListInto(lister, childDir.get(), child, path, found);
            levels.push_back(
                {std::move(childDir), child, childSelf, std::move(found), 0, path.size()});
            found = {};
            continue;
        }
        // Done with this directory: its sum, then back up to its parent.
        SumChildren(top.node, lister.shared->options.diskUsage);
        const std::size_t parent = levels.size() - 1;
        if (parent == 0) {
            levels.pop_back();
            break;
        }
        Level& up = levels[parent - 1];
        if (!up.dir) {
            up.dir.reset(OpenScanParent(top.dir.get(), up.self));
        }
        levels.pop_back(); // closes the directory done with
        if (!levels.back().dir) {
            // The parent is not where it was: go back down to it, or give up that stretch.
            std::size_t lost = redescend(levels, levels.size() - 1);
            const ScanFault why = LastScanFault();
            while (levels.size() > lost) {
                Level& gone = levels.back();
                // Not entered: leaves with their own size, where it can still be read.
                for (std::size_t i = gone.next; i < gone.subdirs.size(); ++i) {
                    const SubDir& left = gone.subdirs[i];
                    Tree::SNode* child = gone.node->getChild(static_cast<int>(left.index));
                    EntryAttributes now;
                    if (!left.described) {
                        const bool seen =
                            gone.dir && QueryScanChild(gone.dir.get(), child->getName(), &now);
                        child->weight =
                            seen ? static_cast<double>(leafWeight(*lister.shared, now)) : 0.0;
                        if (seen && lister.shared->options.recorder) {
                            lister.shared->options.recorder->described(child, now);
                        }
                    }
                    // Moved away, they are no loss; refused, they are.
                    if (!changedMeanwhile(why)) {
                        lister.problems.push_back({child, {}, why, ScanStep::Listing});
                    }
                }
                gone.subdirs.clear();
                SumChildren(gone.node, lister.shared->options.diskUsage);
                levels.pop_back();
            }
        }
    }
}

} // namespace scan
