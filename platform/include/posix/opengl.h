// OpenGL 1.1 as the system offers it; include this rather than <GL/gl.h>.
#pragma once

#include <GL/gl.h>
