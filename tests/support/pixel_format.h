// The pixel format the OpenGL tests ask the window layer for: RGBA with 24 colour bits,
// double-buffered, drawn to a window, with the depth, stencil and alpha bits given.
#pragma once

#include "winapi.h"

PIXELFORMATDESCRIPTOR pixelFormatRequest(BYTE depthBits, BYTE stencilBits = 0, BYTE alphaBits = 0);
