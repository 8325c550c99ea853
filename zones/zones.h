// The click-zone table: the views append one named box per node they draw, every frame;
// the click lookup reads it between frames. Only this unit writes btnr and countbtnr.
#pragma once

struct Bouton {
    float xmin, xmax, ymin, ymax; // drawing coordinates; a point is inside only strictly
    char nom[152];                // the node's name, NUL-terminated
};

extern Bouton* btnr;  // the zones of the last frame, in registration order
extern int countbtnr; // how many of them

// Appends a zone. A name longer than 151 bytes keeps its first 151 bytes, cut back so
// that no UTF-8 character is split.
void stocker_bouton(float xmin, float xmax, float ymin, float ymax, const char* name);

// Empties the table. The storage is kept, so a frame like the last allocates nothing.
void vider_boutons();
