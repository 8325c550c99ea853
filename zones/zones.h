// The click-zone table: the views append one box per node they draw, once, when the
// picture is built; the click lookup reads it between frames. Only this unit writes btnr
// and countbtnr. A zone refers to its node, so the table is valid while the tree lives.
#pragma once

#include <cstddef>

#include "Tree.h"

struct Bouton {
    float xmin, xmax, ymin, ymax; // drawing coordinates; a point is inside only strictly
    const Tree::SNode* node;      // the node drawn there, never null
};
// One per drawn node, twice per entry of the disk: the table's size is the tree's size.
static_assert(sizeof(Bouton) <= 24, "a zone is at most 24 bytes");

extern Bouton* btnr;  // the zones of the picture on screen, in registration order
extern int countbtnr; // how many of them

// Sizes the storage for exactly `count` zones (never fewer than it holds), so a table
// whose size is known up front takes no more than it needs. Throws std::bad_alloc.
void ReserveZones(std::size_t count);

// Appends a zone for `node`. The storage grows by doubling past what ReserveZones gave.
// Throws std::bad_alloc when it cannot grow.
void stocker_bouton(float xmin, float xmax, float ymin, float ymax, const Tree::SNode* node);

// Empties the table. The storage is kept.
void vider_boutons();

// A zone table held aside, with its storage: the explore mode keeps the table of each
// picture it keeps, and puts it back on screen with the picture.
struct HeldZones {
    Bouton* zones = nullptr;
    int count = 0;
    std::size_t capacity = 0;
};

// Exchanges the table on screen (btnr, countbtnr and its storage) with `held`. The zones
// stay where they are in memory: pointers to them stay valid.
void SwapZones(HeldZones& held);

// Frees a table held aside; `held` is empty afterwards.
void FreeZones(HeldZones& held);

// Room for a name as a click passes it on: at most 151 bytes and the NUL.
constexpr std::size_t kZoneNameSize = 152;

// Writes `name` into `out` (kZoneNameSize bytes) as a click passes it on: whole when it
// has at most 151 bytes, else its first 151 bytes cut back so that no UTF-8 character is
// split (bytes that are not UTF-8 are cut at 151). Returns `out`.
char* CutZoneName(const char* name, char* out);
