// The info window on POSIX: an SDL window with a software renderer, the text drawn by
// SDL_ttf in the DejaVu Sans face that fontconfig finds.
#include "info_window.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

#include "font_match.h"
#include "sdl_video.h"
#include "wrap.h"

namespace {

constexpr int kWidth = 640;
constexpr int kMargin = 16;
constexpr int kFontSize = 15;
constexpr int kHeadingSize = 18;
constexpr int kMaxRows = 40; // past that, the window would leave the screen

// The regular and bold faces of `family`; fontconfig is shut down again afterwards, so
// it holds no memory while the window is open nor at exit.
void FindFonts(const char* family, std::string& regular, std::string& bold) {
    if (!FcInit()) {
        return;
    }
    regular = MatchFontFile(family, FC_WEIGHT_REGULAR);
    bold = MatchFontFile(family, FC_WEIGHT_BOLD);
    FcFini();
}

// `line` in rows no wider than `width` in `font`, at most `maxRows` of them, cut between
// letters (WrapLine, wrap.h).
std::vector<std::string> Wrap(TTF_Font* font, const std::string& line, int width,
                              std::size_t maxRows) {
    const auto fits = [font, width](const std::string& row) {
        int w = 0, h = 0;
        return TTF_SizeUTF8(font, row.c_str(), &w, &h) == 0 && w <= width;
    };
    return WrapLine(line, fits, maxRows);
}

struct Row {
    std::string text;
    bool heading;
};

struct Resources {
    TTF_Font* body = nullptr;
    TTF_Font* heading = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool ttfUp = false;
    ~Resources() {
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
        if (heading) {
            TTF_CloseFont(heading);
        }
        if (body) {
            TTF_CloseFont(body);
        }
        if (ttfUp) {
            TTF_Quit();
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void Draw(SDL_Renderer* renderer, const std::vector<Row>& rows, TTF_Font* body, TTF_Font* heading) {
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    int y = kMargin;
    const SDL_Color ink{0, 0, 0, 255};
    for (const Row& row : rows) {
        TTF_Font* font = row.heading ? heading : body;
        if (!row.text.empty()) {
            if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, row.text.c_str(), ink)) {
                if (SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface)) {
                    SDL_Rect at{kMargin, y, surface->w, surface->h};
                    SDL_RenderCopy(renderer, texture, nullptr, &at);
                    SDL_DestroyTexture(texture);
                }
                SDL_FreeSurface(surface);
            }
        }
        y += TTF_FontLineSkip(font);
    }
    SDL_RenderPresent(renderer);
}

InfoWindowResult Fail(std::string* failure, const std::string& why) {
    if (failure) {
        *failure = why;
    }
    return InfoWindowResult::Failed;
}

} // namespace

InfoWindowResult ShowInfoWindow(const std::string& title, const std::vector<std::string>& lines,
                                std::string* failure) {
    std::string problem;
    // SDL's own handlers would turn SIGINT and SIGTERM into a quit event; they keep their
    // usual effect of ending the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that brings the window the focus closes it too; SDL drops such a click
    // by default.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A few lines of text need no OpenGL behind the window's pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!sdl_video::Start(problem)) {
        return InfoWindowResult::NoDisplay;
    }
    Resources r;
    std::string regular, bold;
    FindFonts("DejaVu Sans", regular, bold);
    if (regular.empty()) {
        return Fail(failure, "no DejaVu Sans font found through fontconfig");
    }
    if (TTF_Init() != 0) {
        return Fail(failure, std::string("cannot start the font library: ") + TTF_GetError());
    }
    r.ttfUp = true;
    r.body = TTF_OpenFont(regular.c_str(), kFontSize);
    r.heading = TTF_OpenFont((bold.empty() ? regular : bold).c_str(), kHeadingSize);
    if (!r.body || !r.heading) {
        return Fail(failure, "cannot open the font " + regular + ": " + TTF_GetError());
    }

    std::vector<Row> rows;
    for (std::size_t i = 0; i < lines.size() && rows.size() < kMaxRows; ++i) {
        TTF_Font* font = i == 0 ? r.heading : r.body;
        for (std::string& row : Wrap(font, lines[i], kWidth - 2 * kMargin, kMaxRows)) {
            rows.push_back({std::move(row), i == 0});
        }
    }
    rows.resize(std::min<std::size_t>(rows.size(), kMaxRows));
    int height = 2 * kMargin;
    for (const Row& row : rows) {
        height += TTF_FontLineSkip(row.heading ? r.heading : r.body);
    }

    // Hidden until its renderer exists: making one may replace the window by another, and
    // the user (or a test) must only ever see the one that stays.
    r.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kWidth, height, SDL_WINDOW_HIDDEN);
    if (!r.window) {
        return Fail(failure, std::string("cannot open the window: ") + SDL_GetError());
    }
    r.renderer = SDL_CreateRenderer(r.window, -1, SDL_RENDERER_SOFTWARE);
    if (!r.renderer) {
        return Fail(failure, std::string("cannot draw in the window: ") + SDL_GetError());
    }
    SDL_ShowWindow(r.window);
    Draw(r.renderer, rows, r.body, r.heading);

    const Uint32 id = SDL_GetWindowID(r.window);
    SDL_Event event;
    for (;;) {
        if (!SDL_PollEvent(&event)) {
            sdl_video::WaitForDisplay(r.window, 1000);
            continue;
        }
        switch (event.type) {
        case SDL_QUIT:
            return InfoWindowResult::Closed;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_RETURN ||
                event.key.keysym.sym == SDLK_KP_ENTER) {
                return InfoWindowResult::Closed;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == id) {
                return InfoWindowResult::Closed;
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                return InfoWindowResult::Closed;
            }
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SHOWN) {
                Draw(r.renderer, rows, r.body, r.heading);
            }
            break;
        default:
            break;
        }
    }
}
