// Click lookup: from a client pixel to the zone under it, and the display program run with
// the zone's name.

#include "click.h"

#include <cstdio>
#include <string>

#include "clicked_entry.h"
#include "launch.h"
#include "zones.h"

namespace {

const char* const unknownZone = "erreur_zone_non_reconnue";
constexpr int centre = 384;

} // namespace

DrawingPoint PixelToDrawing(int column, int row) {
    // Differences in 64 bits, so no int a caller passes can overflow them.
    const long long dx = static_cast<long long>(column) - centre;
    const long long dy = centre - static_cast<long long>(row);
    return {static_cast<float>(dx / 384.0), static_cast<float>(dy / 384.0)};
}

const Tree::SNode* ChooseZoneNode(float x, float y) {
    float bestWidth = 1.0f;
    float bestHeight = 1.0f;
    const Tree::SNode* best = nullptr;
    const Bouton* const end = btnr + countbtnr;
    for (const Bouton* zone = btnr; zone != end; ++zone) {
        if (!(zone->xmin < x && x < zone->xmax && zone->ymin < y && y < zone->ymax)) {
            continue;
        }
        const float w = zone->xmax - zone->xmin;
        const float h = zone->ymax - zone->ymin;
        // A treemap child spans its parent along one axis and comes later, so "no wider or
        // no taller" walks down to the deepest node under the point.
        if (bestWidth >= w || bestHeight >= h) {
            bestWidth = w;
            bestHeight = h;
            best = zone->node;
        }
    }
    return best;
}

const char* ChooseZoneName(float x, float y) {
    static char chosen[kZoneNameSize];
    const Tree::SNode* node = ChooseZoneNode(x, y);
    return node ? CutZoneName(node->getName(), chosen) : unknownZone;
}

int afficher_nom(int column, int row) {
    const DrawingPoint point = PixelToDrawing(column, row);
    const Tree::SNode* node = ChooseZoneNode(point.x, point.y);
    char name[kZoneNameSize];
    const char* argument = node ? CutZoneName(node->getName(), name) : unknownZone;
    const LaunchResult run =
        RunProgram("afficher", argument, ClickEnvironment(tree, node, treeOrigin));
    // Every click that shows nothing, or not all of it, says why, or the user is left
    // clicking.
    if (run.status == -1) {
        std::fprintf(stderr, "disktree: %s\n", run.failure.c_str());
        return -1;
    }
    if (!run.notice.empty()) {
        std::fprintf(stderr, "disktree: %s\n", run.notice.c_str());
    }
    if (run.signalled) {
        std::fprintf(stderr, "disktree: afficher was ended by signal %d (%s)\n", run.status - 128,
                     run.signal.c_str());
    } else if (run.status != 0) {
        std::fprintf(stderr, "disktree: afficher ended with status %d\n", run.status);
    }
    return run.status;
}
