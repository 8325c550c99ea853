#include "scene.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "drawing.h"
#include "picture.h"
#include "views.h"
#include "zones.h"

namespace {

bool built = false;

// What the first draw needs beside the treemap, which does not depend on it: the size
// of the zone table and the depth of the diagram. Measured on a second thread while the
// treemap is laid out (the table grows meanwhile), or here when none can be started.
class Measure {
  public:
    explicit Measure(Tree::SNode* root) {
        try {
            thread_ = std::thread([this, root] {
                try {
                    size_ = MeasureViews(root, &stop_);
                } catch (const std::bad_alloc&) {
                    outOfMemory_ = true; // thrown again on the drawing's thread
                }
                done_.store(true, std::memory_order_release);
            });
        } catch (const std::system_error&) {
            size_ = MeasureViews(root);
            done_.store(true);
        }
    }
    // Stops the measure when it has not ended.
    ~Measure() {
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    // Waits for the figures, looking at the drawing's `between` meanwhile (DrawingLook:
    // it may throw DrawingStopped, and the measure is stopped then); throws
    // std::bad_alloc when the measure ran out of memory.
    void wait() {
        while (!done_.load(std::memory_order_acquire)) {
            DrawingLook();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        if (outOfMemory_) {
            throw std::bad_alloc();
        }
    }
    const ViewsSize& size() const { return size_; }

  private:
    ViewsSize size_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    bool outOfMemory_ = false;
    std::thread thread_;
};

// False when `between` stopped it.
bool drawTree(const std::function<bool()>& between) {
    // The table ends up holding exactly the zones of the picture on screen: one per node
    // but the root in each view, the treemap's first.
    vider_boutons();
    if (!tree || !tree->getRoot()) {
        return true;
    }
    Tree::SNode* root = tree->getRoot();
    try {
        Measure measure(root);
        BeginDrawing(between);
        DrawTreemapView(root);
        measure.wait();
        ReserveZones(2 * (measure.size().nodes - 1));
        DrawDiagramView(root, measure.size().depth);
        FinishDrawing();
    } catch (const DrawingStopped&) {
        vider_boutons();
        return false;
    }
    return true;
}

} // namespace

bool DrawScene(int visibleWidth, int visibleHeight, const std::function<bool()>& between) {
    if (built && PictureCovers(visibleWidth, visibleHeight)) {
        ShowPicture();
        return true;
    }
    built = false;
    if (!drawTree(between)) {
        return false; // the table is empty; the texture stays for the next try
    }
    built = true;
    KeepPicture(visibleWidth, visibleHeight);
    return true;
}

void ResetScene() {
    built = false;
    ForgetPicture();
    vider_boutons();
}
