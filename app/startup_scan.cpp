// How many threads and descriptors a scan may use, and the weighing of hard links once.

#include "startup_scan.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "startup.h"

namespace {

// Descriptors kept free for others that the process may open while the scan runs.
constexpr int kOtherDescriptors = 16;
// The most a scan holds, whatever the file limit.
constexpr int kDescriptorCeiling = 1024;
// What each thread may have in hand beside the kept ones: its directory and one opening.
constexpr int kInHand = 2;

// A file with several links weighs at its first place in pre-order, 0 at the others; then
// every directory is summed again.
void weighLinksOnce(Tree::SNode* root, std::vector<scan::LinkNote>& notes) {
    std::sort(notes.begin(), notes.end(), [](const scan::LinkNote& a, const scan::LinkNote& b) {
        return std::tie(a.volume, a.fileId) < std::tie(b.volume, b.fileId);
    });
    std::unordered_map<Tree::SNode*, std::size_t> group; // node to its file's number
    std::size_t files = 0;
    for (std::size_t i = 0; i < notes.size();) {
        std::size_t j = i + 1;
        while (j < notes.size() && notes[j].volume == notes[i].volume &&
               notes[j].fileId == notes[i].fileId) {
            ++j;
        }
        if (j - i > 1) {
            for (std::size_t k = i; k < j; ++k) {
                group[notes[k].node] = files;
            }
            ++files;
        }
        i = j;
    }
    if (files == 0) {
        return;
    }
    std::vector<bool> seen(files, false);
    std::vector<Tree::SNode*> todo{root};
    while (!todo.empty()) {
        Tree::SNode* node = todo.back();
        todo.pop_back();
        if (auto it = group.find(node); it != group.end()) {
            if (seen[it->second]) {
                node->weight = 0;
            }
            seen[it->second] = true;
        }
        for (unsigned i = node->getNbChild(); i-- > 0;) {
            todo.push_back(node->getChild(static_cast<int>(i)));
        }
    }
    treepoids(root);
}

} // namespace

void ScanInto(Tree* tree, Tree::SNode* node, const char* path, const ScanOptions& options,
              ScanProgress* progress) {
    scan::Shared shared;
    shared.options = options;
    shared.progress = progress;
    // What the process holds already (the viewer's window, a caller's files) counts too.
    const int limit = static_cast<int>(std::min<unsigned>(
                          ScanOpenLimit(), static_cast<unsigned>(kDescriptorCeiling))) -
                      static_cast<int>(ScanOpenNow());
    unsigned threads = options.threads ? options.threads : ScanCpuCount();
    if (!tree) {
        threads = 1;
    }
    // Under a low file limit fewer threads, so that each still has its descriptors in hand.
    const int mostThreads = std::max(1, (limit - kOtherDescriptors) / (2 * kInHand));
    threads = std::min(threads, static_cast<unsigned>(mostThreads));
    shared.keptLimit = std::max(0, limit - kOtherDescriptors - kInHand * static_cast<int>(threads));

    EntryAttributes self;
    ScanDir* dir = OpenScanRoot(path, &self);
    if (!dir) {
        return; // not a directory, or refused: no children
    }
    shared.rootVolume = self.volume;
    std::vector<scan::LinkNote> links;
    if (threads == 1) {
        scan::Lister lister{&shared, tree ? tree->newArena() : nullptr, {}, {}};
        std::vector<scan::SubDir> subdirs;
        scan::ListInto(lister, dir, node, path, subdirs);
        scan::WalkSerial(lister, dir, node, self, std::move(subdirs), path, shared.keptLimit);
        links = std::move(lister.links);
    } else {
        scan::WalkParallel(shared, tree, dir, node, self, path, threads, links);
    }
    if (options.linksOnce) {
        weighLinksOnce(node, links);
    }
}
