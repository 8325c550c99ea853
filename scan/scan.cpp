// How many threads and descriptors a scan may use, the scan from its root, and the
// problems it met, put in the tree's order.

#include "scan.h"

#include <algorithm>
#include <unordered_map>

#include "process_resources.h"
#include "scan_recorder.h"
#include "walk.h"

namespace {

// Descriptors kept free for others that the process may open while the scan runs.
constexpr int kOtherDescriptors = 16;
// The most a scan holds, whatever the file limit.
constexpr int kDescriptorCeiling = 1024;
// What each thread may have in hand beside the kept ones: the top of the subtree it walks
// alone (kept so that a failed climb has somewhere to go back down from), the directory
// it lists and one opening.
constexpr int kInHand = 3;
// Left to choose, the pool runs up to this many workers per CPU while they wait on the
// disk, and never more than kMostWaiting: about what a device serves fastest in flight.
constexpr unsigned kWaitingPerCpu = 8;
constexpr unsigned kMostWaiting = 128;

// Spells the path of every problem's node, starting from `path` at `top`, and puts them
// in pre-order. One walk of the tree, only when there are problems.
void spellProblems(Tree::SNode* top, const std::string& path, std::vector<ScanProblem>& problems) {
    if (problems.empty()) {
        return;
    }
    std::unordered_map<const Tree::SNode*, std::size_t> order;
    for (const ScanProblem& p : problems) {
        order.emplace(p.node, 0);
    }
    struct Frame {
        Tree::SNode* node;
        unsigned next;
        std::size_t length;
    };
    std::unordered_map<const Tree::SNode*, std::string> spelled;
    std::string at = path;
    std::size_t visited = 0;
    std::vector<Frame> stack{{top, 0, at.size()}};
    auto visit = [&](Tree::SNode* node) {
        auto it = order.find(node);
        if (it != order.end()) {
            it->second = visited;
            spelled.emplace(node, at);
        }
        ++visited;
    };
    visit(top);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.node->getNbChild()) {
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = f.node->getChild(static_cast<int>(f.next++));
        at.resize(f.length);
        AppendPathName(at, child->getName());
        visit(child);
        if (child->getNbChild() != 0) {
            stack.push_back({child, 0, at.size()});
        }
    }
    for (ScanProblem& p : problems) {
        p.path = spelled[p.node];
    }
    std::stable_sort(
        problems.begin(), problems.end(),
        [&](const ScanProblem& a, const ScanProblem& b) { return order[a.node] < order[b.node]; });
}

// The scan below `node`; `opened` tells whether `path` could be opened as a directory,
// and `self` then receives its attributes.
void scanBelow(Tree* tree, Tree::SNode* node, const char* path, const ScanOptions& options,
               ScanProgress* progress, std::vector<ScanProblem>* problems, bool* opened,
               EntryAttributes* self) {
    std::vector<ScanProblem> met;
    // What the process holds already (the viewer's window, a caller's files) counts too.
    const int limit = static_cast<int>(std::min<unsigned>(
                          ScanOpenLimit(), static_cast<unsigned>(kDescriptorCeiling))) -
                      static_cast<int>(ScanOpenNow());
    if (limit < kInHand) {
        met.push_back({node, {}, ScanFault::NoDescriptors, ScanStep::Descriptors});
    }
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
    scan::Shared shared(limit - kOtherDescriptors - kInHand * static_cast<int>(most));
    shared.options = options;
    shared.progress = progress;

    ScanDirHandle dir(OpenScanRoot(path, self));
    *opened = dir != nullptr;
    if (!dir) {
        // Not a directory, or refused: no children. At the root any reason is a problem.
        met.push_back({node, {}, LastScanFault(), ScanStep::Listing});
    } else {
        if (options.recorder) {
            options.recorder->described(node, *self);
        }
        shared.rootVolume = self->volume;
        if (options.diskUsage) {
            node->weight = static_cast<double>(self->allocated); // its own part of the sum
        }
        std::vector<scan::LinkNote> links;
        if (threads == 1) {
            scan::Lister lister{&shared, tree ? tree->newArena() : nullptr, {}, {}, {}};
            std::vector<scan::SubDir> subdirs;
            scan::ListInto(lister, dir.get(), node, path, subdirs);
            scan::WalkSerial(lister, std::move(dir), node, *self, std::move(subdirs), path,
                             shared.kept.places());
            links = std::move(lister.links);
            met.insert(met.end(), lister.problems.begin(), lister.problems.end());
        } else {
            scan::WalkParallel(shared, tree, std::move(dir), node, *self, path, threads, most,
                               links, met);
            if (shared.threadsRefused && shared.threadsStarted < threads && progress) {
                progress->threadsRefused(threads, shared.threadsStarted);
            }
        }
        if (options.linksOnce) {
            scan::WeighLinksOnce(node, links, options.diskUsage);
        }
    }
    if (limit < kInHand) {
        // One word for it all: every folder refused for want of a descriptor follows from it.
        met.erase(std::remove_if(met.begin(), met.end(),
                                 [](const ScanProblem& p) {
                                     return p.fault == ScanFault::NoDescriptors &&
                                            p.step == ScanStep::Listing;
                                 }),
                  met.end());
    }
    if (problems) {
        spellProblems(node, path, met);
        problems->insert(problems->end(), met.begin(), met.end());
    }
}

} // namespace

void ScanInto(Tree* tree, Tree::SNode* node, const char* path, const ScanOptions& options,
              ScanProgress* progress, std::vector<ScanProblem>* problems) {
    bool opened = false;
    EntryAttributes self;
    scanBelow(tree, node, path, options, progress, problems, &opened, &self);
}

std::unique_ptr<Tree> ScanTree(const char* rootPath, const ScanOptions& options,
                               ScanProgress* progress, std::vector<ScanProblem>* problems) {
    auto built = std::make_unique<Tree>();
    Tree::SNode* root = built->addRoot(rootPath);
    bool opened = false;
    EntryAttributes self;
    scanBelow(built.get(), root, rootPath, options, progress, problems, &opened, &self);
    if (root->getNbChild() == 0) {
        // Weighed like any childless directory: a root given as a link is the folder it
        // leads to. The empty path stands for ".".
        EntryAttributes own;
        const bool known = opened ? (own = self, true) : QueryScanPath(rootPath, &own);
        root->weight = !known              ? 0.0
                       : options.diskUsage ? static_cast<double>(own.allocated)
                                           : static_cast<double>(own.size);
        if (known && !opened && options.recorder) {
            options.recorder->described(root, own); // told already when opened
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
