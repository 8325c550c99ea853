// How many threads and descriptors a scan may use, and the scan from its root.

#include "scan.h"

#include <algorithm>

#include "process_resources.h"
#include "walk.h"

namespace {

// Descriptors kept free for others that the process may open while the scan runs.
constexpr int kOtherDescriptors = 16;
// The most a scan holds, whatever the file limit.
constexpr int kDescriptorCeiling = 1024;
// What each thread may have in hand beside the kept ones: its directory and one opening.
constexpr int kInHand = 2;
// Left to choose, the pool runs up to this many workers per CPU while they wait on the
// disk, and never more than kMostWaiting: about what a device serves fastest in flight.
constexpr unsigned kWaitingPerCpu = 8;
constexpr unsigned kMostWaiting = 128;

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
    // -j N is N workers; the default, the CPUs' count and more while they wait on the disk.
    unsigned most = threads;
    if (options.threads == 0 && threads > 1) {
        most = std::max(threads, std::min(kMostWaiting, kWaitingPerCpu * threads));
    }
    // Under a low file limit fewer threads, so that each still has its descriptors in hand;
    // under a limit of address space, so that their stacks leave room for the tree.
    const unsigned mostThreads =
        std::min(static_cast<unsigned>(std::max(1, (limit - kOtherDescriptors) / (2 * kInHand))),
                 std::max(1u, ThreadsTheAddressSpaceAllows()));
    threads = std::min(threads, mostThreads);
    most = std::min(most, mostThreads);
    shared.keptLimit = std::max(0, limit - kOtherDescriptors - kInHand * static_cast<int>(most));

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
        scan::WalkParallel(shared, tree, dir, node, self, path, threads, most, links);
        if (shared.threadsRefused && shared.threadsStarted < threads && progress) {
            progress->threadsRefused(threads, shared.threadsStarted);
        }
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
        root->weight = !QueryScanPath(rootPath, &own) ? 0.0
                       : options.diskUsage            ? static_cast<double>(own.allocated)
                                                      : static_cast<double>(own.size);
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
