#include "scene.h"

#include "diagram.h"
#include "treemap.h"
#include "zones.h"

void DrawScene() {
    // The table first, so after the frame it holds exactly this frame's zones.
    vider_boutons();
    treemap();
    base();
}
