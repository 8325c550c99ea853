// The pick map: for each of the 768 x 768 client pixels of the drawing, the node the click
// lookup (ChooseZoneNode, click.h) chooses there, painted once per picture so that what
// lies under the pointer is known at once however big the tree. It is painted from a zone
// table in the table's order with the lookup's own arithmetic (the same pixel-to-drawing
// mapping, the same strict containment, the same "no wider or no taller" rule), so it
// equals the lookup at every pixel. It refers to nodes: valid while the tree lives.
// Not thread-safe; one map per picture.
#pragma once

#include <cstdint>
#include <vector>

#include "Tree.h"
#include "zones.h"

class PickMap {
  public:
    static constexpr int kSize = 768;

    // Paints the map of the `count` zones at `zones` (the table of one picture), which
    // must stay where they are, unchanged, while the map is used. Cost: for each zone, the
    // columns it covers times the strips of rows it spans (rows between two zone edges).
    void Paint(const Bouton* zones, std::size_t count);

    // The zone the lookup chooses at client pixel (column, row): null where it finds
    // none, also outside the drawing or before any Paint.
    const Bouton* zoneAt(int column, int row) const {
        if (column < 0 || row < 0 || column >= kSize || row >= kSize || chosen_.empty()) {
            return nullptr;
        }
        const std::int32_t k =
            chosen_[static_cast<std::size_t>(row) * kSize + static_cast<std::size_t>(column)];
        return k < 0 ? nullptr : zones_ + k;
    }

    // The node of that zone, or null.
    const Tree::SNode* at(int column, int row) const {
        const Bouton* zone = zoneAt(column, row);
        return zone ? zone->node : nullptr;
    }

  private:
    const Bouton* zones_ = nullptr;
    std::vector<std::int32_t> chosen_; // index into zones_, -1 for none
};
