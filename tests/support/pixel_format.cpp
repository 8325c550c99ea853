/*
 * Fills a zeroed descriptor, so what is not set here, such as accumulation bits and auxiliary
 * buffers, is asked for as none.
 */
#include "pixel_format.h"

PIXELFORMATDESCRIPTOR pixelFormatRequest(BYTE depthBits, BYTE stencilBits, BYTE alphaBits) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = depthBits;
    pfd.cStencilBits = stencilBits;
    pfd.cAlphaBits = alphaBits;
    return pfd;
}
