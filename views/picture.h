// The finished drawing kept as an image, so that every frame after the first costs what
// its pixels cost, not what the tree costs. The program links the OpenGL versions
// (picture_gl.cpp); layout tests link a stand-in instead (a link seam, as for quad and
// ligne: docs/seams.md). All of them need the window's GL context current and run on its
// thread.
#pragma once

// The drawing is 768 by 768 pixels: the viewport when the views draw.
constexpr int kDrawingSize = 768;

// Keeps, as the image, the part of the drawing just drawn in the current viewport that
// lies in the back buffer: its left `width` columns and top `height` rows (each at most
// kDrawingSize). Must come before SwapBuffers, after which the back buffer is undefined.
void KeepPicture(int width, int height);

// True when an image is kept and holds at least the left `width` columns and the top
// `height` rows of the drawing.
bool PictureCovers(int width, int height);

// Draws the kept image into the current viewport, pixel for pixel as it was drawn.
void ShowPicture();

// Forgets the image, as for a new GL context (the old one's texture is gone with it).
void ForgetPicture();
