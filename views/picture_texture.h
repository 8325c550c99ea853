// A drawing held in a texture, drawn back over the viewport: what the kept picture
// (picture.h) and the explore mode's kept folders share. Not a link seam: the OpenGL
// version (picture_texture_gl.cpp) is the only one. Needs the window's GL context current
// and runs on its thread.
#pragma once

// GL 1.1 wants a power of two: 1024 holds the 768 pixels of a drawing, which take the
// lower-left 0.75 of it.
constexpr int kPictureTextureSize = 1024;

// A new kPictureTextureSize-square RGB texture, its texels undefined and sampled one per
// pixel, never blended with a neighbour; left bound to GL_TEXTURE_2D. The caller owns it.
unsigned int NewPictureTexture();

// Draws `texture`'s lower-left 768 x 768 texels over the whole viewport, pixel for pixel,
// replacing the fragments' colour; leaves texturing off.
void DrawPictureTexture(unsigned int texture);
