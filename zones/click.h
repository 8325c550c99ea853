// Click lookup: the zone of the last frame under a pixel, and the display program run
// with its name.
#pragma once

// Name of the best zone of the table containing the drawing point (x, y), or
// "erreur_zone_non_reconnue". The result lives until the table changes.
const char* ChooseZoneName(float x, float y);

// Maps the client pixel (column, row) to drawing coordinates, picks the zone there and
// runs `afficher` with its name, waiting for it to end. Returns the launch status.
int afficher_nom(int column, int row);
