/*
 * Allocates the texture that holds a drawing and paints it back as one quad whose texture
 * coordinates stop at the used corner.
 */
#include "picture_texture.h"

#include "opengl.h"
#include "picture.h"

namespace {

constexpr float kUsed = static_cast<float>(kDrawingSize) / kPictureTextureSize;

} // namespace

unsigned int NewPictureTexture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kPictureTextureSize, kPictureTextureSize, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with only level 0 supplied, the texture would
    // be incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

void DrawPictureTexture(unsigned int texture) {
    // The texture's texels replace the fragments' colour; everything else stays as the
    // views leave it (no blending, no depth test).
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Under identity matrices, corners at -1 and 1 span the whole viewport.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(kUsed, 0);
    glVertex2f(1, -1);
    glTexCoord2f(kUsed, kUsed);
    glVertex2f(1, 1);
    glTexCoord2f(0, kUsed);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}
