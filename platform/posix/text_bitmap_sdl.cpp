// Text bitmaps on POSIX: SDL_ttf with the fixed-width DejaVu face fontconfig finds.
#include "text_bitmap.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "font_match.h"

namespace {

TTF_Font* face = nullptr;
bool ttfUp = false;

// The file fontconfig gives for "DejaVu Sans Mono"; empty when none. fontconfig is shut
// down again at once, so it holds no memory while the window is open.
std::string FindMonospaceFile() {
    std::string file;
    if (!FcInit()) {
        return file;
    }
    file = MatchFontFile("DejaVu Sans Mono", kAnyFontWeight);
    FcFini();
    return file;
}

} // namespace

bool OpenTextFace(int pixelHeight) {
    CloseTextFace();
    if (TTF_Init() != 0) {
        return false;
    }
    ttfUp = true;
    const std::string file = FindMonospaceFile();
    // Point size: SDL_ttf counts 72 points per inch at 72 dots, so points are pixels; a
    // line of DejaVu Sans Mono is about 1.17 em.
    face = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixelHeight * 6 / 7);
    if (!face) {
        CloseTextFace();
        return false;
    }
    return true;
}

bool RenderTextLine(const std::string& utf8, TextBitmap* out) {
    if (!face || utf8.empty()) {
        return false;
    }
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(face, utf8.c_str(), white);
    if (!rendered) {
        return false;
    }
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface) {
        return false;
    }
    SDL_LockSurface(surface);
    out->width = surface->w;
    out->height = surface->h;
    out->coverage.assign(static_cast<std::size_t>(surface->w) * surface->h, 0);
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            out->coverage[static_cast<std::size_t>(y) * surface->w + x] =
                static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}

void CloseTextFace() {
    if (face) {
        TTF_CloseFont(face);
        face = nullptr;
    }
    if (ttfUp) {
        TTF_Quit();
        ttfUp = false;
    }
}
