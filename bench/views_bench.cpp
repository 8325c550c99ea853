// Per-frame cost of both layouts on a tree of about 200,000 nodes shaped like a disk
// (directories of files and subdirectories, a dozen levels), with drawing calls that do
// nothing: what remains is the layout and the zone table.

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

#include "diagram.h"
#include "primitives.h"
#include "startup.h"
#include "treemap.h"
#include "zones.h"

void quad(float, float, float, float, float) {}
void ligne(float, float, float, float, float) {}

namespace {

constexpr int kNodes = 200000;

// Built depth-first, as the start-up scan builds it, so that nodes lie in memory roughly
// in the order the views walk them.
Tree* diskLikeTree() {
    static Tree* built = [] {
        std::mt19937 random(7);
        auto* t = new Tree;
        Tree::SNode* root = t->addRoot("root");
        root->weight = 0;
        struct Dir {
            Tree::SNode* node;
            int depth;
            int entriesLeft;
        };
        std::vector<Dir> open{{root, 0, 40}};
        int made = 1;
        while (!open.empty() && made < kNodes) {
            Dir& dir = open.back();
            if (dir.entriesLeft == 0) {
                open.pop_back();
                continue;
            }
            --dir.entriesLeft;
            const int depth = dir.depth + 1;
            Tree::SNode* node = dir.node->addChild(("e" + std::to_string(made++)).c_str());
            node->weight = static_cast<double>(random() % (1u << 20));
            if (depth < 12 && random() % 6 == 0) {
                open.push_back({node, depth, static_cast<int>(random() % 30)}); // may move dir
            }
            if (open.size() == 1 && open.back().entriesLeft == 0) {
                open.back().entriesLeft = 40; // the root takes whatever is still to make
            }
        }
        treepoids(root);
        return t;
    }();
    return built;
}

void BM_Treemap(benchmark::State& state) {
    tree = diskLikeTree();
    for (auto _ : state) {
        vider_boutons();
        treemap();
        benchmark::DoNotOptimize(countbtnr);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["zones"] = countbtnr;
}

void BM_Diagram(benchmark::State& state) {
    tree = diskLikeTree();
    for (auto _ : state) {
        vider_boutons();
        base();
        benchmark::DoNotOptimize(countbtnr);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["zones"] = countbtnr;
}

// The scene of one frame.
void BM_Frame(benchmark::State& state) {
    tree = diskLikeTree();
    for (auto _ : state) {
        vider_boutons();
        treemap();
        base();
        benchmark::DoNotOptimize(countbtnr);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["zones"] = countbtnr;
}

} // namespace

BENCHMARK(BM_Treemap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diagram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
