// scan_bench DIR [ROUNDS]: the viewer's start-up scan of DIR beside
// `du -sb --apparent-size DIR` on the same tree, in the same run, warm cache.
// Prints the best wall time of each, their ratio, and the memory the tree holds per node.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

#include "process.h"
#include "startup.h"

namespace {

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Wall time of du on `dir`, its output thrown away; negative when du cannot run.
double timeDu(const char* dir) {
    ProcessOptions options;
    options.argv = {"du", "-sb", "--apparent-size", dir};
    options.stderrPath = "/dev/stderr";
    Process du;
    auto start = std::chrono::steady_clock::now();
    if (!du.start(options)) {
        return -1;
    }
    du.wait(-1);
    auto end = std::chrono::steady_clock::now();
    return seconds(end - start);
}

unsigned long long countNodes(Tree::SNode* root) {
    unsigned long long n = 0;
    std::vector<Tree::SNode*> todo{root};
    while (!todo.empty()) {
        Tree::SNode* node = todo.back();
        todo.pop_back();
        ++n;
        for (unsigned int i = 0; i < node->getNbChild(); ++i) {
            todo.push_back(node->getChild(static_cast<int>(i)));
        }
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_bench DIR [ROUNDS]\n");
        return 2;
    }
    const char* dir = argv[1];
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (rounds < 1) {
        rounds = 1;
    }

    timeDu(dir); // warm the cache for both
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    double bestDu = 1e30, bestScan = 1e30;
    std::size_t heapBefore = mallinfo2().uordblks;
    std::size_t heapTree = 0;
    unsigned long long nodes = 0;
    for (int r = 0; r < rounds; ++r) {
        double du = timeDu(dir);
        if (du >= 0 && du < bestDu) {
            bestDu = du;
        }
        delete tree;
        tree = nullptr;
        auto start = std::chrono::steady_clock::now();
        ScanRoot(dir);
        double scan = seconds(std::chrono::steady_clock::now() - start);
        if (scan < bestScan) {
            bestScan = scan;
        }
        heapTree = mallinfo2().uordblks - heapBefore;
        nodes = countNodes(tree->getRoot());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("tree: %s\n", dir);
    std::printf("nodes: %llu\n", nodes);
    std::printf("scan: %.3f s   du: %.3f s   ratio scan/du: %.2f\n", bestScan, bestDu,
                bestDu > 0 ? bestScan / bestDu : 0.0);
    std::printf("heap held by the tree: %.1f bytes per node (names included)\n",
                nodes ? static_cast<double>(heapTree) / static_cast<double>(nodes) : 0.0);
    auto perNode = [&](long kilobytes) {
        return nodes ? static_cast<double>(kilobytes) * 1024.0 / static_cast<double>(nodes) : 0.0;
    };
    std::printf("peak RSS growth over the scans: %.1f bytes per node\n",
                perNode(usage.ru_maxrss - before.ru_maxrss));
    std::printf("peak RSS of the whole process: %.1f bytes per node\n", perNode(usage.ru_maxrss));
    return 0;
}
