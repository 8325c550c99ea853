// explore_bench [--sizes N,N,...]: the explore mode's work apart from OpenGL, on generated
// trees of 100, 1,000,000 and 3,000,000 entries side by side in one run, each figure with
// its ratio to the smallest tree's:
// - pointer move: the pick map's zone at a pixel, the entry's path and kind, the panel's
//   lines (what a move costs before its frame, a textured square and the panel);
// - the pick map of the root's picture, painted from its zone table;
// - going into the largest top-level folder: the model, both views laid out for it with
//   its zones (through no-op primitives: the drawing itself is the first frame's cost,
//   measured by views_bench), and its pick map;
// - going back up: the model and the kept table put back on screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "entry_kind.h"
#include "explore_model.h"
#include "panel.h"
#include "parent_index.h"
#include "pick_map.h"
#include "primitives.h"
#include "treegen.h"
#include "views.h"
#include "zones.h"

// The views' drawing calls, doing nothing: only the layout and the zones are timed here.
void quad(float, float, float, float, float) {}
void ligne(float, float, float, float, float) {}

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Figures {
    std::uint64_t entries = 0;
    double moveMean = 0, moveMax = 0; // s
    double rootPick = 0;              // s
    double goIn = 0;                  // s: model, layout and zones, pick map
    double goInPick = 0;              // s: of which the pick map
    double goBack = 0;                // s
    double index = 0;                 // s: the parent index, once per tree
};

void layOut(Tree::SNode* folder, std::size_t below) {
    vider_boutons();
    ReserveZones(2 * below);
    DrawViews(folder);
}

Figures measure(std::uint64_t entries) {
    Figures f;
    f.entries = entries;
    treegen::Options options;
    options.entries = entries;
    std::unique_ptr<Tree> tree = treegen::BuildTree(options, "/bench");
    ExploreModel model(tree->getRoot());
    double t = now();
    ParentIndex parents;
    parents.Build(tree->getRoot());
    f.index = now() - t;
    layOut(model.current(), model.below());
    t = now();
    PickMap rootMap;
    rootMap.Paint(btnr, static_cast<std::size_t>(countbtnr));
    f.rootPick = now() - t;

    // Pointer moves over the views' quadrants, as updateHover does them.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> coordinate(0, 767);
    const int moves = 300;
    double total = 0;
    for (int i = 0; i < moves; ++i) {
        int x = coordinate(random), y = coordinate(random);
        if (x < 384 && y < 384) {
            x += 384;
        }
        t = now();
        const Bouton* zone = rootMap.zoneAt(x, y);
        PanelHover hover;
        if (zone) {
            std::vector<Tree::SNode*> chain = model.path();
            const std::vector<Tree::SNode*> below = parents.chain(model.current(), zone->node);
            chain.insert(chain.end(), below.begin(), below.end());
            hover.node = zone->node;
            hover.path = FolderPath(chain);
            hover.kind = EntryKindName(KindOfEntry(hover.path.c_str()));
        }
        const std::vector<PanelLine> lines = BuildPanel(model, hover, 0);
        const double spent = now() - t;
        total += spent;
        f.moveMax = std::max(f.moveMax, spent);
        if (lines.empty()) {
            std::abort();
        }
    }
    f.moveMean = total / moves;

    // Into the largest top-level folder (the first entry, heaviest first), and back.
    HeldZones rootTable;
    t = now();
    SwapZones(rootTable);
    if (!model.enterSelected()) {
        SwapZones(rootTable);
        return f;
    }
    layOut(model.current(), model.below());
    const double pickStart = now();
    PickMap folderMap;
    folderMap.Paint(btnr, static_cast<std::size_t>(countbtnr));
    f.goInPick = now() - pickStart;
    f.goIn = now() - t;

    HeldZones folderTable;
    t = now();
    model.up();
    SwapZones(folderTable);
    SwapZones(rootTable);
    f.goBack = now() - t;
    FreeZones(folderTable);
    FreeZones(rootTable);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> sizes = {100, 1000000, 3000000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes = ParseSizes(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--sizes N,N,...]\n", argv[0]);
            return 2;
        }
    }
    std::vector<Figures> all;
    for (std::uint64_t n : sizes) {
        all.push_back(measure(n));
    }
    const Figures& base = all.front();
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%12s %22s %10s %22s %10s %10s %22s\n", "entries", "pointer move mean/max ms",
                "root pick", "into largest (pick) ms", "back ms", "index ms",
                "ratios move/in/back");
    for (const Figures& f : all) {
        std::printf("%12llu %10.3f / %9.3f %10.1f %12.1f (%7.1f) %10.3f %10.1f %8.1fx %6.1fx "
                    "%6.1fx\n",
                    static_cast<unsigned long long>(f.entries), f.moveMean * 1e3, f.moveMax * 1e3,
                    f.rootPick * 1e3, f.goIn * 1e3, f.goInPick * 1e3, f.goBack * 1e3, f.index * 1e3,
                    ratio(f.moveMean, base.moveMean), ratio(f.goIn, base.goIn),
                    ratio(f.goBack, base.goBack));
    }
    return 0;
}
