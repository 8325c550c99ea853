#include "pick_map.h"

#include <algorithm>
#include <cmath>

#include "click.h"

namespace {

constexpr int kSize = PickMap::kSize;

// The drawing coordinate of each column and each row, as the lookup maps a pixel.
struct Axes {
    float x[kSize];
    float y[kSize]; // decreasing with the row
    Axes() {
        for (int i = 0; i < kSize; ++i) {
            x[i] = PixelToDrawing(i, 0).x;
            y[i] = PixelToDrawing(0, i).y;
        }
    }
};

const Axes& axes() {
    static const Axes a;
    return a;
}

// Pixels whose drawing point lies strictly inside a zone: columns [c0, c1), rows [r0, r1).
struct Span {
    int c0, c1, r0, r1;
    bool empty() const { return c0 >= c1 || r0 >= r1; }
    bool operator==(const Span& o) const {
        return c0 == o.c0 && c1 == o.c1 && r0 == o.r0 && r1 == o.r1;
    }
};

Span SpanOf(const Bouton& z) {
    const Axes& a = axes();
    Span s;
    // Columns with xmin < x < xmax; x grows with the column. A NaN edge holds no pixel.
    s.c0 = static_cast<int>(std::upper_bound(a.x, a.x + kSize, z.xmin) - a.x);
    s.c1 = static_cast<int>(std::lower_bound(a.x, a.x + kSize, z.xmax) - a.x);
    // Rows with ymin < y < ymax; y falls as the row grows.
    const auto above = [](float v, float edge) { return v > edge; };
    s.r0 = static_cast<int>(
        std::upper_bound(a.y, a.y + kSize, z.ymax, [](float edge, float v) { return v < edge; }) -
        a.y);
    s.r1 = static_cast<int>(std::lower_bound(a.y, a.y + kSize, z.ymin, above) - a.y);
    if (std::isnan(z.xmin) || std::isnan(z.xmax) || std::isnan(z.ymin) || std::isnan(z.ymax)) {
        s.c1 = s.c0;
    }
    return s;
}

} // namespace

void PickMap::Paint(const Bouton* zones, std::size_t count) {
    const std::size_t pixels = static_cast<std::size_t>(kSize) * kSize;
    zones_ = zones;
    chosen_.assign(pixels, -1);
    // The lookup's running best at each pixel, as it starts: 1.0 by 1.0.
    std::vector<float> bestWidth(pixels, 1.0f);
    std::vector<float> bestHeight(pixels, 1.0f);

    // Zones in a row of the same height covering the same pixels one after the other act
    // as one: the first to replace the best makes every later one replace it too (its
    // height is no taller), so the last of them wins wherever any of them would replace,
    // that is where the height is no taller or the narrowest width is no wider.
    std::size_t i = 0;
    while (i < count) {
        const Bouton& first = zones[i];
        const Span span = SpanOf(first);
        const float h = first.ymax - first.ymin;
        float narrowest = first.xmax - first.xmin;
        std::size_t last = i;
        while (last + 1 < count) {
            const Bouton& next = zones[last + 1];
            if (!(next.ymax - next.ymin == h) || !(SpanOf(next) == span)) {
                break;
            }
            const float w = next.xmax - next.xmin;
            if (w < narrowest || std::isnan(narrowest)) {
                narrowest = w;
            }
            ++last;
        }
        const float winnerWidth = zones[last].xmax - zones[last].xmin;
        i = last + 1;
        if (span.empty()) {
            continue;
        }
        for (int r = span.r0; r < span.r1; ++r) {
            const std::size_t base = static_cast<std::size_t>(r) * kSize;
            for (std::size_t p = base + static_cast<std::size_t>(span.c0);
                 p < base + static_cast<std::size_t>(span.c1); ++p) {
                if (bestHeight[p] >= h || bestWidth[p] >= narrowest) {
                    bestWidth[p] = winnerWidth;
                    bestHeight[p] = h;
                    chosen_[p] = static_cast<std::int32_t>(last);
                }
            }
        }
    }
}
