// OpenGL 1.1; the Windows header needs the window system's declarations first.
#pragma once

#include "winapi.h"

#include <GL/gl.h>
