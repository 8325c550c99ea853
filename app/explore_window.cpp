#include "explore_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "click.h"
#include "clicked_entry.h"
#include "drawing.h"
#include "entry_kind.h"
#include "explore_draw.h"
#include "explore_model.h"
#include "background_scan.h"
#include "opengl.h"
#include "panel.h"
#include "parent_index.h"
#include "pick_map.h"
#include "platform.h"
#include "program_window.h"
#include "scan_problems.h"
#include "shell.h"
#include "views.h"
#include "zones.h"

namespace {

constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

// The picture of one folder as the views drew it, with its zone table and pick map.
struct Kept {
    Tree::SNode* folder = nullptr;
    GLuint texture = 0;
    HeldZones zones;              // the table while another picture is on screen
    std::size_t treemapZones = 0; // the table's first zones are the treemap's
    std::unique_ptr<PickMap> pick;
};

struct Explorer {
    ExploreRequest request;
    HWND window = nullptr;
    HDC dc = nullptr;
    bool stale = true;
    bool quit = false;
    int status = 0;                       // the program's, once the loop ends
    std::unique_ptr<BackgroundScan> scan; // the first scan, or a rescan of `rescanned`
    Tree::SNode* rescanned = nullptr;
    std::unique_ptr<ExploreModel> model;
    ParentIndex parents; // of the whole tree, for the path of the entry under the pointer
    std::vector<Kept> kept;
    std::vector<Tree::SNode*> trail; // the folders whose pictures are kept, root first
    int onScreen = -1;               // the kept picture whose table is in btnr, or -1
    int pointerX = -1, pointerY = -1;
    const Tree::SNode* hovered = nullptr;
    const Bouton* hoveredZone = nullptr; // in the views; null for a hover in the list
    PanelHover hover;
    // Trees of rescanned folders: their nodes now hang in the scanned tree.
    std::vector<Tree*> donors;
    std::chrono::steady_clock::time_point lastProgress;
    std::vector<const void*> unreadable; // the folders the scans could not list
};

Explorer* explorer = nullptr;

// Puts the table of kept picture `index` (-1: none) in btnr; see Kept::zones.
void showTable(Explorer& e, int index) {
    if (e.onScreen == index) {
        return;
    }
    if (e.onScreen >= 0) {
        SwapZones(e.kept[static_cast<std::size_t>(e.onScreen)].zones);
    }
    if (index >= 0) {
        SwapZones(e.kept[static_cast<std::size_t>(index)].zones);
    }
    e.onScreen = index;
}

// Forgets the kept pictures of folders off the trail (the path, and below it the way
// back down it came up by), or all of them.
void forgetPictures(Explorer& e, bool all) {
    const auto& path = e.model->path();
    const bool onTrail =
        path.size() <= e.trail.size() && std::equal(path.begin(), path.end(), e.trail.begin());
    if (!onTrail || all) {
        e.trail = path;
    }
    for (std::size_t i = e.kept.size(); i-- > 0;) {
        bool onPath = false;
        for (Tree::SNode* folder : e.trail) {
            onPath = onPath || folder == e.kept[i].folder;
        }
        if (onPath && !all) {
            continue;
        }
        showTable(e, -1);
        FreeZones(e.kept[i].zones);
        FreeDrawing(e.kept[i].texture);
        e.kept.erase(e.kept.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

int keptIndexOf(const Explorer& e, const Tree::SNode* folder) {
    for (std::size_t i = 0; i < e.kept.size(); ++i) {
        if (e.kept[i].folder == folder) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Both views of the current folder, laid out as for a tree whose root it is, kept.
void drawViews(Explorer& e, int visibleWidth, int visibleHeight) {
    showTable(e, -1);
    Tree::SNode* folder = e.model->current();
    const std::size_t below = e.model->below();
    vider_boutons();
    ReserveZones(2 * below);
    BeginDrawing({}); // the explore mode's own loop waits for the folder's first draw
    DrawViews(folder);
    FinishDrawing();
    Kept k;
    k.folder = folder;
    k.texture = KeepDrawing(visibleWidth, visibleHeight);
    k.treemapZones = below;
    k.pick = std::make_unique<PickMap>();
    k.pick->Paint(btnr, static_cast<std::size_t>(countbtnr));
    e.kept.push_back(std::move(k));
    e.onScreen = static_cast<int>(e.kept.size()) - 1; // its table is the one in btnr
}

std::vector<PanelLine> panelLines(Explorer& e) {
    if (!e.model) {
        const ScanProgress::Snapshot s = e.scan->progress().snapshot();
        return BuildScanPanel(e.request.rootPath, s.entries, s.bytes, s.folder);
    }
    std::vector<PanelLine> lines = BuildPanel(*e.model, e.hover, e.unreadable.size());
    if (e.scan) {
        // A rescan under way: its progress where the hovered entry would be told.
        const ScanProgress::Snapshot s = e.scan->progress().snapshot();
        const auto scanLines = BuildScanPanel(e.scan->path(), s.entries, s.bytes, s.folder);
        for (std::size_t i = 0; i < 3; ++i) {
            lines[static_cast<std::size_t>(kPanelRows) - 6 + i] = scanLines[i];
        }
    }
    return lines;
}

void drawFrame(Explorer& e) {
    RECT client = {0, 0, kClientSize, kClientSize};
    GetClientRect(e.window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int visibleWidth = width < kClientSize ? width : kClientSize;
    const int visibleHeight = height < kClientSize ? height : kClientSize;
    glViewport(0, height - kClientSize, kClientSize, kClientSize);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (e.model) {
        const int index = keptIndexOf(e, e.model->current());
        if (index < 0) {
            glPushMatrix();
            drawViews(e, visibleWidth, visibleHeight);
            glPopMatrix();
        } else {
            showTable(e, index);
            ShowDrawing(e.kept[static_cast<std::size_t>(index)].texture);
        }
        if (e.hoveredZone) {
            const Kept& k = e.kept[static_cast<std::size_t>(e.onScreen)];
            const std::size_t at = static_cast<std::size_t>(e.hoveredZone - btnr);
            DrawOutline(*e.hoveredZone, at < k.treemapZones);
        }
    }
    DrawPanel(panelLines(e));
    SwapBuffers(e.dc);
}

// What lies under the pointer now: an entry line of the panel, or the views' zone there.
void updateHover(Explorer& e) {
    const Tree::SNode* node = nullptr;
    const Bouton* zone = nullptr;
    if (e.model && e.pointerX >= 0) {
        if (e.pointerX < kPanelSize && e.pointerY < kPanelSize) {
            const int row = PanelRowAt(e.pointerX, e.pointerY);
            if (row >= 0) {
                const auto lines = BuildPanel(*e.model, {}, 0);
                const PanelLine& line = lines[static_cast<std::size_t>(row)];
                if (line.role == PanelLine::Role::Entry) {
                    node = e.model->entries()[static_cast<std::size_t>(line.entry)];
                }
            }
        } else if (e.onScreen >= 0) {
            zone =
                e.kept[static_cast<std::size_t>(e.onScreen)].pick->zoneAt(e.pointerX, e.pointerY);
            node = zone ? zone->node : nullptr;
        }
    }
    if (node == e.hovered && zone == e.hoveredZone) {
        return;
    }
    e.hovered = node;
    e.hoveredZone = zone;
    e.hover = PanelHover{};
    if (node) {
        std::vector<Tree::SNode*> chain = e.model->path();
        const std::vector<Tree::SNode*> below = e.parents.chain(e.model->current(), node);
        chain.insert(chain.end(), below.begin(), below.end());
        e.hover.node = node;
        e.hover.path = FolderPath(chain);
        e.hover.kind = EntryKindName(KindOfEntry(e.hover.path.c_str()));
    }
    e.stale = true;
}

// After the model moved to another folder.
void folderChanged(Explorer& e) {
    forgetPictures(e, false);
    e.hovered = nullptr;
    e.hoveredZone = nullptr;
    e.hover = PanelHover{};
    e.stale = true;
    // The pointer has not moved, but what is under it has.
    if (keptIndexOf(e, e.model->current()) >= 0) {
        showTable(e, keptIndexOf(e, e.model->current()));
        updateHover(e);
    }
}

void startRescan(Explorer& e) {
    if (e.scan || !e.model || e.request.imported) {
        return;
    }
    e.rescanned = e.model->current();
    e.scan = std::make_unique<BackgroundScan>(FolderPath(e.model->path()), e.request.scan);
    e.lastProgress = std::chrono::steady_clock::now();
    e.stale = true;
}

// The scan that ended: the first one publishes the tree; a rescan replaces the folder's
// entries and weighs its folders above again.
void finishScan(Explorer& e) {
    std::unique_ptr<Tree> scanned = e.scan->take();
    if (!scanned) {
        // Out of memory: with no tree there is nothing to explore; a rescan leaves the
        // folder as it was.
        e.scan.reset();
        if (!e.model) {
            std::fputs("disktree: out of memory: the tree is too big to scan\n", stderr);
            e.status = 1;
            e.quit = true;
        } else {
            std::fputs("disktree: out of memory: the folder is too big to scan again; it stays "
                       "as it was\n",
                       stderr);
        }
        e.stale = true;
        return;
    }
    // The folders the scan could not list, by node.
    const std::vector<ScanProblem> problems = e.scan->problems();
    std::vector<const void*> refused;
    for (const ScanProblem& problem : problems) {
        if (problem.step == ScanStep::Listing) {
            refused.push_back(problem.node);
        }
    }
    e.scan.reset();
    if (!e.model) {
        e.unreadable = refused;
        // Said on stderr as the default mode says it after its scan.
        const std::vector<ScanProblem> untold =
            NotToldYet(problems, e.request.rootTold ? scanned->getRoot() : nullptr);
        if (!untold.empty()) {
            std::fputs(ScanProblemsLine("disktree", untold).c_str(), stderr);
        }
        tree = scanned.release(); // lives until the program ends, as the start-up's
        e.model = std::make_unique<ExploreModel>(tree->getRoot());
        e.parents.Build(tree->getRoot());
    } else {
        Tree::SNode* folder = e.rescanned;
        // The folder's refusals of before give way to the new scan's, which name nodes that
        // now hang below it (its own root stands for the folder itself).
        std::vector<const void*> kept;
        for (const void* node : e.unreadable) {
            const auto* refusedNode = static_cast<const Tree::SNode*>(node);
            if (refusedNode != folder && e.parents.chain(folder, refusedNode).empty()) {
                kept.push_back(node);
            }
        }
        for (const void* node : refused) {
            kept.push_back(node == scanned->getRoot() ? folder : node);
        }
        e.unreadable = std::move(kept);
        Tree::SNode* fresh = scanned->getRoot();
        const double delta = fresh->weight - folder->weight;
        forgetPictures(e, true); // their zones name the nodes about to go
        folder->takeChildrenOf(*fresh);
        folder->weight = fresh->weight;
        for (Tree::SNode* above : e.model->path()) {
            if (above == folder) {
                break;
            }
            above->weight += delta;
        }
        e.donors.push_back(scanned.release());
        e.model->Refresh();
        e.parents.Build(tree->getRoot());
    }
    e.hovered = nullptr;
    e.hoveredZone = nullptr;
    e.hover = PanelHover{};
    e.stale = true;
}

void leftClick(Explorer& e, int x, int y) {
    if (!e.model) {
        return;
    }
    if (x < kPanelSize && y < kPanelSize) {
        const int row = PanelRowAt(x, y);
        if (row < 0) {
            return;
        }
        const auto lines = BuildPanel(*e.model, {}, 0);
        const PanelLine& line = lines[static_cast<std::size_t>(row)];
        if (line.role == PanelLine::Role::Entry) {
            e.model->select(line.entry);
            if (!e.scan && e.model->enterSelected()) {
                folderChanged(e);
            }
            e.stale = true;
        }
        return;
    }
    afficher_nom(x, y);
}

void rightClick(Explorer& e, int x, int y) {
    if (!e.model || e.scan || e.onScreen < 0 || (x < kPanelSize && y < kPanelSize)) {
        return;
    }
    const Tree::SNode* node = e.kept[static_cast<std::size_t>(e.onScreen)].pick->at(x, y);
    if (node && e.model->enterTowards(node)) {
        folderChanged(e);
    }
}

void key(Explorer& e, WPARAM code) {
    if (code == VK_ESCAPE) {
        e.quit = true;
        return;
    }
    if (!e.model) {
        return;
    }
    const bool moves = !e.scan; // the folder being rescanned stays until its scan ends
    bool changed = false;
    switch (code) {
    case VK_UP:
        e.model->moveSelection(-1);
        e.stale = true;
        break;
    case VK_DOWN:
        e.model->moveSelection(1);
        e.stale = true;
        break;
    case VK_RETURN:
    case VK_RIGHT:
        changed = moves && e.model->enterSelected();
        break;
    case VK_BACK:
    case VK_LEFT:
        changed = moves && e.model->up();
        break;
    case VK_HOME:
        changed = moves && e.model->home();
        break;
    case VK_F5:
        startRescan(e);
        break;
    default:
        break;
    }
    if (changed) {
        folderChanged(e);
    }
}

LRESULT CALLBACK ExploreProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Explorer& e = *explorer;
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_CLOSE:
        e.quit = true;
        return 0;
    case WM_PAINT:
        e.stale = true;
        ValidateRect(hWnd, NULL);
        return 0;
    case WM_SIZE:
        e.stale = true;
        return 0;
    case WM_SHOWWINDOW:
        if (wParam) {
            e.stale = true;
        }
        return DefWindowProcA(hWnd, message, wParam, lParam);
    case WM_KEYDOWN:
        key(e, wParam);
        return 0;
    case WM_MOUSEMOVE:
        e.pointerX = static_cast<short>(LOWORD(lParam));
        e.pointerY = static_cast<short>(HIWORD(lParam));
        updateHover(e);
        return 0;
    case WM_LBUTTONDOWN:
        leftClick(e, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        rightClick(e, LOWORD(lParam), HIWORD(lParam));
        return 0;
    default:
        return DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

int loop(Explorer& e) {
    MSG msg;
    while (!e.quit) {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                e.quit = true;
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            continue;
        }
        if (e.scan && e.scan->done()) {
            finishScan(e);
        }
        const auto now = std::chrono::steady_clock::now();
        if (e.scan && now - e.lastProgress >= kProgressPeriod) {
            e.lastProgress = now;
            e.stale = true;
        }
        if (e.stale) {
            e.stale = false;
            drawFrame(e);
            Sleep(1);
        } else if (e.scan) {
            Sleep(10); // a scan's progress comes without a message
        } else {
            WaitMessage();
        }
    }
    return e.status;
}

} // namespace

int RunExplore(HINSTANCE hInstance, const ExploreRequest& request) {
    Explorer e;
    e.request = request;
    explorer = &e;

    e.window = OpenProgramWindow(hInstance, ExploreProc);
    if (!e.window) {
        return 1;
    }
    HGLRC context = NULL;
    if (!EnableOpenGL(e.window, &e.dc, &context)) {
        CloseProgramWindow(hInstance, e.window);
        return 1;
    }
    if (!OpenPanelText()) {
        std::fprintf(stderr, "disktree: no fixed-width font found: the panel shows no text\n");
    }
    if (request.imported) {
        e.model = std::make_unique<ExploreModel>(tree->getRoot());
        e.parents.Build(tree->getRoot());
        e.stale = true;
    } else {
        e.scan = std::make_unique<BackgroundScan>(request.rootPath, request.scan);
        e.lastProgress = std::chrono::steady_clock::now();
    }
    const int status = loop(e);

    const bool scanning = e.scan != nullptr;
    if (scanning) {
        e.scan->abandon();
    }
    ClosePanelText();
    DisableOpenGL(e.window, e.dc, context);
    CloseProgramWindow(hInstance, e.window);
    if (scanning) {
        // A scan still runs: end now rather than wait for it, as Escape promises.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    explorer = nullptr;
    return status;
}
