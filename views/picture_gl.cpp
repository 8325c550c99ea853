// The kept picture as a texture: the back buffer is copied into it once, and every later
// frame draws it as one textured square.
#include "picture.h"

#include <algorithm>
#include <vector>

#include "opengl.h"
#include "picture_texture.h"

namespace {

GLuint texture = 0;
int keptWidth = 0;
int keptHeight = 0;

} // namespace

void KeepPicture(int width, int height) {
    width = std::clamp(width, 0, kDrawingSize);
    height = std::clamp(height, 0, kDrawingSize);
    if (texture == 0) {
        texture = NewPictureTexture();
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Texture rows count from the bottom, as the drawing's do: its top rows go to the top
    // of the 768 x 768 corner. Read back and handed over rather than copied in GL: the
    // software renderer's first glCopyTexSubImage2D costs 50-70 ms, this 10.
    if (width > 0 && height > 0) {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glReadPixels(viewport[0], viewport[1] + kDrawingSize - height, width, height, GL_RGB,
                     GL_UNSIGNED_BYTE, pixels.data());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, kDrawingSize - height, width, height, GL_RGB,
                        GL_UNSIGNED_BYTE, pixels.data());
        glPopClientAttrib();
    }
    keptWidth = width;
    keptHeight = height;
}

bool PictureCovers(int width, int height) {
    return texture != 0 && keptWidth >= std::min(width, kDrawingSize) &&
           keptHeight >= std::min(height, kDrawingSize);
}

void ShowPicture() {
    DrawPictureTexture(texture);
}

void ForgetPicture() {
    texture = 0;
    keptWidth = 0;
    keptHeight = 0;
}
