// How many threads and descriptors a scan may use, and the scan from its root.

#include "scan.h"

#include <algorithm>

#include "scan_recorder.h"
#include "walk.h"

namespace {

// Descriptors kept free for others that the process may open while the scan runs.
constexpr int kOtherDescriptors = 16;
// The most a scan holds, whatever the file limit.
constexpr int kDescriptorCeiling = 1024;
// What each thread may have in hand beside the kept ones: its directory and one opening.
constexpr int kInHand = 2;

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
    if (options.recorder) {
        options.recorder->described(node, self);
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
        scan::WeighLinksOnce(node, links);
    }
}

std::unique_ptr<Tree> ScanTree(const char* rootPath, const ScanOptions& options,
                               ScanProgress* progress) {
    auto built = std::make_unique<Tree>();
    Tree::SNode* root = built->addRoot(rootPath);
    ScanInto(built.get(), root, rootPath, options, progress);
    if (root->getNbChild() == 0) {
        // Weighed like any childless directory; the empty path stands for ".".
        EntryAttributes own;
        const bool seen = QueryScanPath(rootPath, &own);
        root->weight = !seen               ? 0.0
                       : options.diskUsage ? static_cast<double>(own.allocated)
                                           : static_cast<double>(own.size);
        if (seen && options.recorder) {
            options.recorder->described(root, own);
        }
    }
    return built;
}

double SumSubtree(Tree::SNode* node) {
    // Post-order with an explicit stack; each sum is formed in child index order.
    struct Frame {
        Tree::SNode* node;
        unsigned int next;
        double sum;
    };
    std::vector<Frame> stack;
    stack.push_back({node, 0, 0.0});
    while (true) {
        Frame& top = stack.back();
        unsigned int n = top.node->getNbChild();
        if (top.next < n) {
            Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
            if (child->getNbChild() == 0) {
                top.sum += child->weight;
            } else {
                stack.push_back({child, 0, 0.0});
            }
            continue;
        }
        if (n != 0) {
            top.node->weight = top.sum;
        }
        double weight = top.node->weight;
        stack.pop_back();
        if (stack.empty()) {
            return weight;
        }
        stack.back().sum += weight;
    }
}
