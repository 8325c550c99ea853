/*
 * Draws the panel, the outline and the kept pictures with fixed-function OpenGL. Panel drawing
 * switches to pixel coordinates between BeginPixels and EndPixels, while DrawOutline stays in the
 * views' own units. Each line of text is rendered once into a texture and found again by its text
 * in a shared map, which ClosePanelText empties; that needs the GL context still current.
 */
#include "explore_draw.h"

#include <algorithm>
#include <map>
#include <string>

#include "picture_texture.h"
#include "text_bitmap.h"

namespace {

constexpr int kDrawing = 768;
constexpr int kTextTextureWidth = 512;
constexpr int kTextTextureHeight = 16;
constexpr int kBarWidth = 50;
// The bar is 50 wide, so 6 pixels stay free between it and the text.
constexpr int kTextLeft = kPanelMargin + 56; // an entry's text, after its bar

// The size of the rendered text, not of its texture, which is 512 x 16 for every line.
struct LineTexture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
};

bool haveFace = false;
// Textures of lines already rendered, by text: a pointer move changes few lines.
std::map<std::string, LineTexture> lineTextures;

// Pixel coordinates over the viewport: x right, y down, (0, 0) the top-left corner.
void BeginPixels() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom and top are swapped to make y grow downwards; the views' y grows upwards.
    glOrtho(0, kDrawing, kDrawing, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Pops the two matrices BeginPixels pushed, and leaves the model-view stack selected for whoever
// draws next.
void EndPixels() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void Box(float x1, float y1, float x2, float y2) {
    glBegin(GL_QUADS);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
}

// Gives null when the line cannot be rendered; that is not remembered, so the next frame tries
// again. The pointer holds until the map is next emptied, as adding to a std::map moves no entry.
const LineTexture* TextureOf(const std::string& text) {
    auto found = lineTextures.find(text);
    if (found != lineTextures.end()) {
        return &found->second;
    }
    // Bounds the textures held: progress lines keep changing, and each new text adds one. Dropping
    // them all is simple, and the lines still shown are rendered again.
    if (lineTextures.size() > 512) {
        for (auto& entry : lineTextures) {
            glDeleteTextures(1, &entry.second.id);
        }
        lineTextures.clear();
    }
    TextBitmap bitmap;
    if (!RenderTextLine(text, &bitmap)) {
        return nullptr;
    }
    LineTexture t;
    t.width = std::min(bitmap.width, kTextTextureWidth);
    t.height = std::min(bitmap.height, kTextTextureHeight);
    std::vector<std::uint8_t> texels(
        static_cast<std::size_t>(kTextTextureWidth) * kTextTextureHeight, 0);
    for (int y = 0; y < t.height; ++y) {
        // Rows are bitmap.width apart in the source but 512 apart in the texture, so each is
        // copied alone; the rest stays 0, fully transparent.
        std::copy_n(bitmap.coverage.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.width,
                    t.width, texels.begin() + static_cast<std::ptrdiff_t>(y) * kTextTextureWidth);
    }
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kTextTextureWidth, kTextTextureHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return &lineTextures.emplace(text, t).first->second;
}

// One line of text with its top-left corner at pixel (x, y), clipped at the panel's edge.
void Text(const std::string& text, int x, int y) {
    const LineTexture* t = text.empty() ? nullptr : TextureOf(text);
    if (!t) {
        return;
    }
    // Cuts at the panel's right edge instead of squeezing. With a panel of 384, a text 400 wide at
    // x = 64 keeps 320 pixels, and s is 320 / 512 = 0.625.
    const int width = std::min(t->width, kPanelSize - x);
    if (width <= 0) {
        return;
    }
    const float s = static_cast<float>(width) / kTextTextureWidth;
    const float v = static_cast<float>(t->height) / kTextTextureHeight;
    glBindTexture(GL_TEXTURE_2D, t->id);
    glEnable(GL_TEXTURE_2D);
    // The texture holds alpha only: the colour comes from the last glColor3f, and the coverage
    // reaches the screen through the blending DrawPanel turns on.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(x, y);
    glTexCoord2f(s, 0);
    glVertex2i(x + width, y);
    glTexCoord2f(s, v);
    glVertex2i(x + width, y + t->height);
    glTexCoord2f(0, v);
    glVertex2i(x, y + t->height);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

} // namespace

GLuint KeepDrawing(int width, int height) {
    // Also keeps a minimised window's size from going negative or past the texture.
    width = std::clamp(width, 0, kDrawing);
    height = std::clamp(height, 0, kDrawing);
    const GLuint texture = NewPictureTexture();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (width > 0 && height > 0) {
        // Read back and upload: on a software renderer far cheaper than a first
        // glCopyTexSubImage2D. Texture rows count from the bottom, as the drawing's do.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The visible part is the top of the drawing, whose bottom may lie below the window. With
        // a viewport starting at -168 and a height of 600, reading starts at row 0.
        glReadPixels(viewport[0], viewport[1] + kDrawing - height, width, height, GL_RGB,
                     GL_UNSIGNED_BYTE, pixels.data());
        // Goes to whichever texture is bound, so this counts on NewPictureTexture leaving its own
        // bound.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, kDrawing - height, width, height, GL_RGB,
                        GL_UNSIGNED_BYTE, pixels.data());
    }
    return texture;
}

void ShowDrawing(GLuint texture) {
    DrawPictureTexture(texture);
}

void FreeDrawing(GLuint texture) {
    glDeleteTextures(1, &texture);
}

bool OpenPanelText() {
    haveFace = OpenTextFace(13);
    return haveFace;
}

void ClosePanelText() {
    for (auto& entry : lineTextures) {
        glDeleteTextures(1, &entry.second.id);
    }
    lineTextures.clear();
    CloseTextFace();
    haveFace = false;
}

void DrawPanel(const std::vector<PanelLine>& lines) {
    BeginPixels();
    glColor3f(0.96f, 0.96f, 0.94f);
    Box(0, 0, kPanelSize, kPanelSize);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Lines past kPanelRows are dropped.
    for (std::size_t k = 0; k < lines.size() && k < static_cast<std::size_t>(kPanelRows); ++k) {
        const PanelLine& line = lines[k];
        const int top = kPanelMargin + static_cast<int>(k) * kRowHeight;
        int left = kPanelMargin;
        if (line.role == PanelLine::Role::Entry) {
            if (line.selected) {
                glColor3f(0.75f, 0.85f, 1.0f);
                Box(0, static_cast<float>(top), kPanelSize, static_cast<float>(top + kRowHeight));
            }
            glColor3f(0.8f, 0.8f, 0.8f);
            Box(kPanelMargin, top + 3.0f, kPanelMargin + kBarWidth, top + kRowHeight - 3.0f);
            glColor3f(0.85f, 0.2f, 0.1f);
            // A bar of 0.5 fills 25 of the 50 pixels. Nothing is clamped here, so the value must
            // lie in 0 to 1 to stay on the grey.
            Box(kPanelMargin, top + 3.0f, static_cast<float>(kPanelMargin + kBarWidth * line.bar),
                top + kRowHeight - 3.0f);
            left = kTextLeft;
        }
        if (line.role == PanelLine::Role::Folder) {
            glColor3f(0.0f, 0.0f, 0.5f);
        } else if (line.role == PanelLine::Role::Keys || line.role == PanelLine::Role::Note) {
            glColor3f(0.35f, 0.35f, 0.35f);
        } else {
            glColor3f(0.0f, 0.0f, 0.0f);
        }
        Text(line.text, left, top);
    }
    glDisable(GL_BLEND);
    // White again, or a texture drawn next with modulation would take the last line's colour.
    glColor3f(1, 1, 1);
    EndPixels();
}

void DrawOutline(const Bouton& zone, bool inTreemap) {
    float x1 = zone.xmin, x2 = zone.xmax, y1 = zone.ymin, y2 = zone.ymax;
    if (!inTreemap) {
        const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, h = 0.015f;
        x1 = cx - h;
        x2 = cx + h;
        y1 = cy - h;
        y2 = cy + h;
    }
    // At least a few pixels across, so a sliver of the treemap shows where it is.
    const float least = 3.0f / 384;
    if (x2 - x1 < least) {
        const float c = (x1 + x2) / 2;
        x1 = c - least / 2;
        x2 = c + least / 2;
    }
    if (y2 - y1 < least) {
        const float c = (y1 + y2) / 2;
        y1 = c - least / 2;
        y2 = c + least / 2;
    }
    glLineWidth(2);
    glColor3f(1.0f, 0.85f, 0.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
    glLineWidth(1);
    glColor3f(1, 1, 1);
}
