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
    zones_ = zones;
    chosen_.assign(static_cast<std::size_t>(kSize) * kSize, -1);

    // Rows fall into strips between the zones' top and bottom edges: every row of a strip
    // lies in exactly the same zones, so its pixels go through the lookup's steps alike
    // and one row per strip is worked out, then copied. A row of the diagram's squares
    // then costs its columns times a few strips, not its whole area.
    // The spans are worked out again below rather than kept: a table holds two zones per
    // entry, and keeping them would cost 16 bytes per zone at the peak.
    std::vector<char> edge(kSize + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const Span span = SpanOf(zones[i]);
        if (!span.empty()) {
            edge[static_cast<std::size_t>(span.r0)] = 1;
            edge[static_cast<std::size_t>(span.r1)] = 1;
        }
    }
    std::vector<int> stripOfRow(kSize);
    std::vector<int> stripTop;
    for (int r = 0; r < kSize; ++r) {
        if (r == 0 || edge[static_cast<std::size_t>(r)]) {
            stripTop.push_back(r);
        }
        stripOfRow[static_cast<std::size_t>(r)] = static_cast<int>(stripTop.size()) - 1;
    }
    const std::size_t strips = stripTop.size();
    // The lookup's running best for each strip's columns, as it starts: 1.0 by 1.0.
    std::vector<float> bestWidth(strips * kSize, 1.0f);
    std::vector<float> bestHeight(strips * kSize, 1.0f);
    std::vector<std::int32_t> best(strips * kSize, -1);

    // Zones of one height covering the same pixels one after the other act as one: the
    // first to replace the best makes every later one replace it too (its height is no
    // taller), so the last of them wins wherever any of them would replace, that is where
    // the height is no taller or the narrowest width is no wider.
    std::size_t i = 0;
    Span next = count > 0 ? SpanOf(zones[0]) : Span{0, 0, 0, 0};
    while (i < count) {
        const Span span = next;
        const float h = zones[i].ymax - zones[i].ymin;
        float narrowest = zones[i].xmax - zones[i].xmin;
        std::size_t last = i;
        while (last + 1 < count) {
            const Bouton& following = zones[last + 1];
            next = SpanOf(following);
            if (!(following.ymax - following.ymin == h) || !(next == span)) {
                break;
            }
            const float w = following.xmax - following.xmin;
            if (w < narrowest || std::isnan(narrowest)) {
                narrowest = w;
            }
            ++last;
        }
        const float winnerWidth = zones[last].xmax - zones[last].xmin;
        const std::int32_t winner = static_cast<std::int32_t>(last);
        i = last + 1;
        // `next` is the span of zone i now, unless the run ended at the table's end.
        if (last + 1 == count) {
            next = Span{0, 0, 0, 0};
        }
        if (span.empty()) {
            continue;
        }
        const int firstStrip = stripOfRow[static_cast<std::size_t>(span.r0)];
        const int lastStrip = stripOfRow[static_cast<std::size_t>(span.r1 - 1)];
        for (int strip = firstStrip; strip <= lastStrip; ++strip) {
            const std::size_t base = static_cast<std::size_t>(strip) * kSize;
            for (std::size_t p = base + static_cast<std::size_t>(span.c0);
                 p < base + static_cast<std::size_t>(span.c1); ++p) {
                if (bestHeight[p] >= h || bestWidth[p] >= narrowest) {
                    bestWidth[p] = winnerWidth;
                    bestHeight[p] = h;
                    best[p] = winner;
                }
            }
        }
    }
    for (int r = 0; r < kSize; ++r) {
        const std::size_t strip = static_cast<std::size_t>(stripOfRow[static_cast<std::size_t>(r)]);
        std::copy_n(best.begin() + static_cast<std::ptrdiff_t>(strip * kSize), kSize,
                    chosen_.begin() + static_cast<std::ptrdiff_t>(r) * kSize);
    }
}
