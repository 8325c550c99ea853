// The explore mode's OpenGL drawing beside the views': kept pictures as textures (one per
// folder shown, so going back costs a textured square), the panel over the upper-left
// quadrant with its text from the platform's text bitmaps, and the outline of the entry
// under the pointer. The window's GL context must be current; main thread. The views
// draw with the GL state these leave: identity matrices, no blending, no texturing.
#pragma once

#include <vector>

#include "opengl.h"
#include "panel.h"
#include "zones.h"

// Copies the left `width` columns and top `height` rows of the 768 x 768 drawing just
// drawn in the current viewport into a new texture, and returns it (before SwapBuffers).
GLuint KeepDrawing(int width, int height);

// Draws a texture from KeepDrawing over the whole viewport, pixel for pixel.
void ShowDrawing(GLuint texture);

void FreeDrawing(GLuint texture);

// Opens the panel's face (false when there is none: the panel then shows its bars only).
bool OpenPanelText();
void ClosePanelText();

// Paints the panel's lines over the upper-left 384 x 384 pixels of the viewport.
void DrawPanel(const std::vector<PanelLine>& lines);

// Outlines `zone`: its rectangle when `inTreemap`, else the marker at its centre.
void DrawOutline(const Bouton& zone, bool inTreemap);
