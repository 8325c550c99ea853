// views_bench [--before VIEWER] [--sizes N,N,...] [--trees DIR] [--in-process]: the viewer on
// generated trees of 100, 1,000,000 and 3,000,000 entries, side by side in one run, under the X
// server of DISPLAY (xvfb-run). Two parts:
// - in this process, through the program's own window, scene and click lookup: the first
//   frame (layout, zones and first draw), the same first frame with every call of quad
//   and ligne drawn at once in immediate mode (how it was drawn before the drawing was
//   gathered and culled), a redraw, a full draw of every primitive in immediate mode
//   (what every frame cost before the picture was kept), and the zone lookup of a click;
// - the real viewer (and, with --before, another build of it) run on the same trees
//   written to disk: start to first frame, a click until afficher starts, CPU while
//   idle, peak memory per entry over the tiny tree's, Escape until the end, and Escape
//   pressed as soon as the window is there, during the first draw, until the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_util.h"
#include "click.h"
#include "diagram.h"
#include "drawing.h"
#include "opengl.h"
#include "picture.h"
#include "platform.h"
#include "primitives.h"
#include "reference_primitives.h"
#include "scene.h"
#include "shell.h"
#include "treegen.h"
#include "treemap.h"
#include "viewer_run.h"
#include "zones.h"

namespace fs = std::filesystem;

namespace {

// The bench's seam in front of the drawing: the layout's calls go to the program's
// drawing, or, for the figures of before, straight to immediate mode.
bool immediate = false;

} // namespace

void quad(float x1, float y1, float x2, float y2, float c) {
    immediate ? ReferenceQuad(x1, y1, x2, y2, c) : DrawingQuad(x1, y1, x2, y2, c);
}

void ligne(float x1, float y1, float x2, float y2, float c) {
    immediate ? ReferenceLigne(x1, y1, x2, y2, c) : DrawingLigne(x1, y1, x2, y2, c);
}

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct InProcess {
    std::uint64_t entries = 0;
    double firstFrame = 0;          // s
    double immediateFirstFrame = 0; // s, every call drawn at once, as before
    double redraw = 0;              // s, the kept picture
    double fullDraw = 0;            // s, every primitive again
    double lookup = 0;              // s, one ChooseZoneNode over the whole table
    int zones = 0;
};

// One frame as the program draws it.
void frame(HDC dc) {
    glViewport(0, 0, kDrawingSize, kDrawingSize);
    glClearColor(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPushMatrix();
    DrawScene(kDrawingSize, kDrawingSize);
    glPopMatrix();
    SwapBuffers(dc);
    glFinish();
}

InProcess measureInProcess(std::uint64_t entries, HDC dc) {
    InProcess m;
    m.entries = entries;
    treegen::Options options;
    options.entries = entries;
    delete tree;
    tree = treegen::BuildTree(options, "/bench").release();

    // The first frame as it was drawn before, then as now, alternately, three times each
    // (20 times on a tree of at most 100,000 entries, whose few milliseconds a busy machine
    // blurs); the best of each. A shared machine's CPU alone wanders by a third from one
    // second to the next.
    m.firstFrame = m.immediateFirstFrame = 1e9;
    double t = 0;
    const int rounds = entries > 100000 ? 3 : 20;
    for (int round = 0; round < rounds; ++round) {
        immediate = true;
        ResetScene();
        t = now();
        frame(dc);
        m.immediateFirstFrame = std::min(m.immediateFirstFrame, now() - t);
        immediate = false;
        ResetScene();
        t = now();
        frame(dc);
        m.firstFrame = std::min(m.firstFrame, now() - t);
    }
    m.zones = countbtnr;

    const int redraws = 100;
    t = now();
    for (int i = 0; i < redraws; ++i) {
        frame(dc);
    }
    m.redraw = (now() - t) / redraws;

    // What every frame did before the picture was kept: the table emptied, both views
    // laid out and drawn again.
    const int full = entries >= 1000000 ? 1 : entries >= 100000 ? 3 : 50;
    immediate = true;
    t = now();
    for (int i = 0; i < full; ++i) {
        glClearColor(1, 1, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glPushMatrix();
        vider_boutons();
        treemap();
        base();
        glPopMatrix();
        SwapBuffers(dc);
        glFinish();
    }
    m.fullDraw = (now() - t) / full;
    immediate = false;

    const int lookups = entries >= 1000000 ? 20 : 200;
    const DrawingPoint p = PixelToDrawing(400, 100);
    const Tree::SNode* chosen = nullptr;
    t = now();
    for (int i = 0; i < lookups; ++i) {
        chosen = ChooseZoneNode(p.x, p.y);
    }
    m.lookup = (now() - t) / lookups;
    if (!chosen) {
        std::fprintf(stderr, "views_bench: no zone under (400, 100)\n");
    }
    return m;
}

LRESULT CALLBACK benchProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(w, message, wParam, lParam);
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv) {
    std::string before;
    std::string trees = "/tmp/disktree-bench-trees";
    std::vector<std::uint64_t> sizes{100, 1000000, 3000000};
    bool onlyInProcess = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) {
            before = argv[++i];
        } else if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes = ParseSizes(argv[++i]);
        } else if (std::strcmp(argv[i], "--trees") == 0 && i + 1 < argc) {
            trees = argv[++i];
        } else if (std::strcmp(argv[i], "--in-process") == 0) {
            onlyInProcess = true;
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--before VIEWER] [--sizes N,N,...] [--trees DIR] [--in-process]\n",
                argv[0]);
            return 2;
        }
    }
    if (sizes.empty() || !std::getenv("DISPLAY")) {
        std::fprintf(stderr, "views_bench: needs sizes and an X display (run under xvfb-run)\n");
        return 2;
    }
    std::sort(sizes.begin(), sizes.end());
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    const std::string viewer = (here / "disktree").string();
    const std::string stub = (here / "bench_afficher_stub").string();
    setenv("LP_NUM_THREADS", "0", 0);

    // Part 1: in this process.
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = benchProc;
    wc.lpszClassName = "GLSample";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "GLSample", "views_bench", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0,
                             kDrawingSize, kDrawingSize, nullptr, nullptr, nullptr, nullptr);
    HDC dc = nullptr;
    HGLRC rc = nullptr;
    if (!w || !EnableOpenGL(w, &dc, &rc)) {
        std::fprintf(stderr, "views_bench: no window: %s\n", PlatformErrorText());
        return 1;
    }
    std::printf("In this process (LP_NUM_THREADS=%s), the program's scene and lookup:\n",
                std::getenv("LP_NUM_THREADS"));
    std::printf("%12s %8s %14s %12s %16s %8s %12s %14s %12s\n", "entries", "zones", "first frame",
                "per entry", "immediate first", "ratio", "redraw", "full draw", "lookup");
    std::vector<InProcess> inProcess;
    for (std::uint64_t n : sizes) {
        InProcess m = measureInProcess(n, dc);
        inProcess.push_back(m);
        std::printf("%12llu %8d %12.1f ms %9.2f us %13.1f ms %7.2fx %9.2f ms %11.1f ms %9.3f ms\n",
                    static_cast<unsigned long long>(n), m.zones, m.firstFrame * 1e3,
                    m.firstFrame * 1e6 / static_cast<double>(n), m.immediateFirstFrame * 1e3,
                    m.firstFrame / m.immediateFirstFrame, m.redraw * 1e3, m.fullDraw * 1e3,
                    m.lookup * 1e3);
        std::fflush(stdout);
    }
    DisableOpenGL(w, dc, rc);
    DestroyWindow(w);
    delete tree;
    tree = nullptr;
    ResetScene();
    if (onlyInProcess) {
        return 0;
    }

    // Part 2: the viewer itself, on the trees on disk.
    struct Row {
        std::string label;
        std::uint64_t entries;
        ViewerFigures f;
        double escapeInDrawMs = -1; // Escape pressed during the first draw
        bool inDraw = false;        // the picture was not on screen yet then
    };
    std::vector<Row> rows;
    std::vector<std::pair<std::string, std::string>> viewers{{"after", viewer}};
    if (!before.empty()) {
        viewers.insert(viewers.begin(), {"before", before});
    }
    std::printf("\nThe viewer run on the trees on disk (LP_NUM_THREADS=0):\n");
    for (std::uint64_t n : sizes) {
        const std::string root = TreeOnDisk(trees, n, "views_bench");
        for (const auto& [label, program] : viewers) {
            rows.push_back({label, n, RunViewer(program, stub, root, trees)});
            rows.back().escapeInDrawMs =
                EscapeDuringFirstDraw(program, stub, root, trees, &rows.back().inDraw);
            if (!rows.back().f.ok) {
                std::fprintf(stderr, "views_bench: %s at %llu: %s\n", label.c_str(),
                             static_cast<unsigned long long>(n), rows.back().f.error.c_str());
            }
        }
    }
    std::printf("%8s %12s %13s %11s %10s %11s %12s %13s %10s %16s\n", "viewer", "entries",
                "first frame", "per entry", "click", "idle CPU", "peak RSS", "B/entry over",
                "Escape", "Escape in draw");
    for (const Row& r : rows) {
        double tiny = 0;
        for (const Row& t : rows) {
            if (t.label == r.label && t.entries == sizes.front()) {
                tiny = t.f.peakRssBytes;
            }
        }
        const double perEntry = r.entries == sizes.front()
                                    ? 0
                                    : (r.f.peakRssBytes - tiny) / static_cast<double>(r.entries);
        std::printf("%8s %12llu %11.2f s %8.2f us %7.1f ms %9.1f %% %8.0f MiB %11.0f B %7.0f ms "
                    "%9.0f ms%s\n",
                    r.label.c_str(), static_cast<unsigned long long>(r.entries),
                    r.f.firstFrameSeconds,
                    r.f.firstFrameSeconds * 1e6 / static_cast<double>(r.entries), r.f.clickMs,
                    r.f.idleCpuPercent, r.f.peakRssBytes / 1048576, perEntry, r.f.escapeMs,
                    r.escapeInDrawMs, r.inDraw ? "" : " (drawn)");
    }

    // The goals, on the largest tree of at most a million entries and the smallest.
    const InProcess& small = inProcess.front();
    std::printf("\nGoals (after):\n");
    for (const InProcess& m : inProcess) {
        const double ratio = m.firstFrame / m.immediateFirstFrame;
        const double bound = m.entries >= 3000000 ? 0.25 : m.entries >= 1000000 ? 0.33 : 1.0;
        std::printf("  first frame in process at %llu: %.2fx the immediate drawing's, at most "
                    "%.2fx: %s\n",
                    static_cast<unsigned long long>(m.entries), ratio, bound,
                    verdict(ratio <= bound));
    }
    for (const Row& r : rows) {
        if (r.label != "after" || r.entries < 1000000) {
            continue;
        }
        for (const Row& b : rows) {
            if (b.label == "before" && b.entries == r.entries) {
                const double ratio = r.f.firstFrameSeconds / b.f.firstFrameSeconds;
                std::printf("  first frame from the start at %llu: %.2fx before's, at most "
                            "0.45x: %s\n",
                            static_cast<unsigned long long>(r.entries), ratio,
                            verdict(ratio <= 0.45));
            }
        }
        std::printf("  Escape during the first draw at %llu: %.0f ms%s, at most 100: %s\n",
                    static_cast<unsigned long long>(r.entries), r.escapeInDrawMs,
                    r.inDraw ? "" : " (the picture was already up)",
                    verdict(r.escapeInDrawMs >= 0 && r.escapeInDrawMs <= 100));
    }
    for (const InProcess& m : inProcess) {
        if (&m == &small) {
            continue;
        }
        const double bound = std::max(2 * small.redraw, 0.020);
        std::printf("  redraw at %llu: %.2f ms, at most %.2f ms: %s\n",
                    static_cast<unsigned long long>(m.entries), m.redraw * 1e3, bound * 1e3,
                    verdict(m.redraw <= bound));
    }
    double tiny = 0;
    for (const Row& r : rows) {
        if (r.label == "after" && r.entries == sizes.front()) {
            tiny = r.f.peakRssBytes;
        }
    }
    for (const Row& r : rows) {
        if (r.label != "after" || r.entries == sizes.front()) {
            continue;
        }
        const double perEntry = (r.f.peakRssBytes - tiny) / static_cast<double>(r.entries);
        std::printf("  at %llu: click %.1f ms (at most 50 at 1,000,000: %s), %.0f B per entry "
                    "(at most 150: %s), idle CPU %.1f %% (at most 2: %s)\n",
                    static_cast<unsigned long long>(r.entries), r.f.clickMs,
                    r.entries > 1000000 ? "not a goal" : verdict(r.f.clickMs <= 50), perEntry,
                    verdict(perEntry <= 150), r.f.idleCpuPercent, verdict(r.f.idleCpuPercent <= 2));
    }
    return 0;
}
