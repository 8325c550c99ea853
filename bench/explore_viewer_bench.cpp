// explore_viewer_bench [--sizes N,N,...] [--trees DIR]: the real viewer in explore mode on
// generated trees on disk (100, 1,000,000 and 3,000,000 entries by default, kept in
// /tmp/disktree-bench-trees as views_bench keeps them), side by side in one run, under the
// X server of DISPLAY (xvfb-run): the window and the views after the start, a pointer move
// until the outline moved, Enter on the largest top-level folder until its picture,
// Backspace until the root's picture is back, Enter again; and the peak memory against
// the default mode's on the same tree, per entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "explore_run.h"
#include "treegen.h"
#include "viewer_run.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<std::uint64_t> sizes = {100, 1000000, 3000000};
    std::string trees = "/tmp/disktree-bench-trees";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes = ParseSizes(argv[++i]);
        } else if (std::strcmp(argv[i], "--trees") == 0 && i + 1 < argc) {
            trees = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--sizes N,N,...] [--trees DIR]\n", argv[0]);
            return 2;
        }
    }
    const std::string scratch = (fs::temp_directory_path() / "disktree-explore-bench").string();
    fs::create_directories(scratch);
    std::printf("one look at the window's treemap: %.1f ms\n", PollMs());
    std::printf("%10s %8s %8s %14s %10s %9s %9s %16s\n", "entries", "window", "views",
                "move med/max", "into", "back", "again", "RSS/entry extra");
    double smallExplore = 0, smallDefault = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const std::string root = TreeOnDisk(trees, sizes[k], "explore_viewer_bench");
        const ExploreFigures e = RunExplore(DISKTREE_VIEWER, root, scratch);
        const ViewerFigures v = RunViewer(DISKTREE_VIEWER, DISKTREE_STUB, root, scratch);
        if (!e.ok || !v.ok) {
            std::printf("%10llu failed: %s %s\n", static_cast<unsigned long long>(sizes[k]),
                        e.error.c_str(), v.error.c_str());
            continue;
        }
        if (k == 0) {
            smallExplore = e.peakRssBytes;
            smallDefault = v.peakRssBytes;
        }
        const double extra = ((e.peakRssBytes - smallExplore) - (v.peakRssBytes - smallDefault)) /
                             static_cast<double>(sizes[k]);
        std::printf("%10llu %7.2fs %7.2fs %6.1f/%6.1fms %8.0fms %7.1fms %7.0fms %12.1f B\n",
                    static_cast<unsigned long long>(sizes[k]), e.windowSeconds, e.viewsSeconds,
                    e.moveMs, e.moveMaxMs, e.intoMs, e.backMs, e.againMs, k == 0 ? 0.0 : extra);
        std::fflush(stdout);
    }
    return 0;
}
