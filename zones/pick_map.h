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

    // Paints the map of the `count` zones at `zones` (the table of one picture). Cost:
    // the pixels each zone covers, zones of one row of the diagram that cover the same
    // pixels one after the other counted once.
    void Paint(const Bouton* zones, std::size_t count);

    // The node at client pixel (column, row), null where the lookup finds none, also
    // outside the drawing or before any Paint.
    const Tree::SNode* at(int column, int row) const {
        if (column < 0 || row < 0 || column >= kSize || row >= kSize || nodes_.empty()) {
            return nullptr;
        }
        return nodes_[static_cast<std::size_t>(row) * kSize + static_cast<std::size_t>(column)];
    }

  private:
    std::vector<const Tree::SNode*> nodes_;
};
