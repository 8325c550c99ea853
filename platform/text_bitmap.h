// Text lines rendered into bitmaps, for a program that draws them itself (the explore
// mode's panel, as OpenGL textures): the system's fixed-width face, found once. On Linux
// SDL2_ttf with the DejaVu Sans Mono face fontconfig finds; on Windows GDI into a
// bitmap, in the system's fixed-width face. Main thread only; no window needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width * height, rows top to bottom, 0 to 255
};

// Opens the face at `pixelHeight` pixels (the height of a line). False, with nothing
// open, when no face can be found or loaded; RenderTextLine then fails.
bool OpenTextFace(int pixelHeight);

// Renders `utf8` (valid UTF-8, one line) into `out`: its coverage, anti-aliased. False
// for empty text or when no face is open.
bool RenderTextLine(const std::string& utf8, TextBitmap* out);

// Closes the face; OpenTextFace may be called again.
void CloseTextFace();
