// The drawing gathered, culled and batched. Mesa pays per primitive, not per pixel: at a
// million entries a thousand rectangles and markers hold a pixel centre for every one
// that does not, and the diagram paints each pixel a hundred times. So:
// - a rectangle or marker that holds no pixel centre, or whose every possible pixel a
//   later one surely paints, is dropped (a backward pass over a coverage bitmap);
// - a line is dropped when the same line comes right after it, or when later rectangles
//   surely paint every pixel it might touch (GL may move a line's fragments a pixel, so
//   lines never count as covering anything);
// - what is left is drawn from vertex arrays in its order, one draw per run of one kind.
// Margins are wider than a vertex can move when the rasteriser snaps it to its subpixel
// grid, so every call kept or dropped on a doubt is kept.
#include "drawing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "opengl.h"

namespace {

constexpr int kSize = 768;               // pixels of the drawing a side
constexpr double kHalf = kSize / 2.0;    // pixels per drawing unit
constexpr int kWords = kSize / 64;       // a bitmap row
constexpr double kMarkerHalf = 0.005;    // half-side of ligne's end marker
constexpr double kLineReach = 1.5;       // pixels a line's fragment may lie from its segment
constexpr std::size_t kChunk = 8192;     // primitives between two looks at `between`
constexpr double kChunkPixels = 1 << 20; // or pixels, about 10 ms of the software renderer
constexpr auto kBetweenEvery = std::chrono::milliseconds(8);

enum : std::uint8_t { kQuadKind = 0, kLigneKind = 1 };
enum : std::uint8_t { kShape = 1, kMarker = 2 }; // what of an item is still drawn

struct Item {
    float x1, y1, x2, y2, c;
    std::uint8_t kind;
    std::uint8_t keep; // kShape: the rectangle, or the line of a ligne; kMarker: its marker
};

// A range of pixels along one axis, both ends included; empty when first > last.
struct Span {
    int first, last;
    bool empty() const { return first > last; }
};

struct Box {
    Span x, y;
    bool empty() const { return x.empty() || y.empty(); }
};

// The calls gathered, in blocks: a million of them never move nor need twice their size
// while the store grows.
class Items {
  public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Item& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
    Item& back() { return (*this)[size_ - 1]; }
    void push_back(const Item& it) {
        if ((size_ >> kShift) == blocks_.size()) {
            blocks_.push_back(std::make_unique<Item[]>(kBlock));
        }
        (*this)[size_++] = it;
    }
    void pop_back() { --size_; }
    // Empties the store and gives its memory back.
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

  private:
    static constexpr int kShift = 16;
    static constexpr std::size_t kBlock = std::size_t{1} << kShift;
    static constexpr std::size_t kMask = kBlock - 1;
    std::vector<std::unique_ptr<Item[]>> blocks_;
    std::size_t size_ = 0;
};

bool begun = false;
std::function<bool()> between;
std::chrono::steady_clock::time_point lastLook;
std::size_t ticks = 0;
Items items;
double margin = 1.0 / 64; // set from the rasteriser's subpixel bits when a drawing begins

// Calls `between` when it is due; throws DrawingStopped when it says stop.
// Forgets the picture and says so to the caller of the drawing.
[[noreturn]] void stop() {
    begun = false;
    items.clear();
    throw DrawingStopped{};
}

// Calls `between` when it is due; false when it says stop.
bool lookGoesOn() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook < kBetweenEvery) {
        return true;
    }
    lastLook = now;
    return !between || between();
}

// Calls `between` when it is due; throws DrawingStopped when it says stop.
void look() {
    if (!lookGoesOn()) {
        stop();
    }
}

void tick() {
    if ((++ticks & 1023) == 0) {
        look();
    }
}

double toPixels(float v) {
    return (static_cast<double>(v) + 1.0) * kHalf;
}

Span clamp(Span s) {
    return {std::max(s.first, 0), std::min(s.last, kSize - 1)};
}

// floor and ceil inline: the gathering calls them for every quad of the tree.
int floorOf(double v) {
    const int i = static_cast<int>(v);
    return v < i ? i - 1 : i;
}
int ceilOf(double v) {
    const int i = static_cast<int>(v);
    return v > i ? i + 1 : i;
}

// Pixels whose centre may fall within [lo, hi] widened by `reach`. Far outside the
// drawing nothing counts, and the conversions stay in range.
Span possible(double lo, double hi, double reach) {
    lo = lo >= -2.0 * kSize ? lo : -2.0 * kSize; // NaN too: it may be anywhere
    hi = hi <= 3.0 * kSize ? hi : 3.0 * kSize;
    return clamp({ceilOf(lo - reach - 0.5), floorOf(hi + reach - 0.5)});
}

// Pixels whose centre surely falls strictly inside (lo, hi).
Span sure(double lo, double hi) {
    if (!(lo >= -2.0 * kSize && hi <= 3.0 * kSize)) {
        return {0, -1}; // far outside, or NaN: nothing is sure
    }
    return clamp({floorOf(lo + margin - 0.5) + 1, ceilOf(hi - margin - 0.5) - 1});
}

struct Corners {
    double xlo, xhi, ylo, yhi;
};

Corners corners(float x1, float y1, float x2, float y2) {
    const double a = toPixels(x1), b = toPixels(x2), c = toPixels(y1), d = toPixels(y2);
    return {std::min(a, b), std::max(a, b), std::min(c, d), std::max(c, d)};
}

// The marker's corners exactly as ligne hands them over.
Corners markerCorners(float x2, float y2) {
    return corners(static_cast<float>(x2 - kMarkerHalf), static_cast<float>(y2 - kMarkerHalf),
                   static_cast<float>(x2 + kMarkerHalf), static_cast<float>(y2 + kMarkerHalf));
}

Box possibleFill(const Corners& k) {
    return {possible(k.xlo, k.xhi, margin), possible(k.ylo, k.yhi, margin)};
}

Box sureFill(const Corners& k) {
    return {sure(k.xlo, k.xhi), sure(k.ylo, k.yhi)};
}

Box possibleLine(const Item& it) {
    const Corners k = corners(it.x1, it.y1, it.x2, it.y2);
    return {possible(k.xlo, k.xhi, kLineReach + margin),
            possible(k.ylo, k.yhi, kLineReach + margin)};
}

// Pixels a later primitive surely paints, rows from the bottom as GL counts them.
class Coverage {
  public:
    Coverage() : bits_(static_cast<std::size_t>(kSize) * kWords, 0) {}

    bool covers(const Box& b) const {
        for (int y = b.y.first; y <= b.y.last; ++y) {
            const std::uint64_t* row = &bits_[static_cast<std::size_t>(y) * kWords];
            for (int w = b.x.first / 64; w <= b.x.last / 64; ++w) {
                const std::uint64_t need = mask(b.x, w);
                if ((row[w] & need) != need) {
                    return false;
                }
            }
        }
        return true;
    }

    // Adds what `other` holds.
    void merge(const Coverage& other) {
        for (std::size_t w = 0; w < bits_.size(); ++w) {
            bits_[w] |= other.bits_[w];
        }
    }

    void add(const Box& b) {
        if (b.empty()) {
            return;
        }
        for (int y = b.y.first; y <= b.y.last; ++y) {
            std::uint64_t* row = &bits_[static_cast<std::size_t>(y) * kWords];
            for (int w = b.x.first / 64; w <= b.x.last / 64; ++w) {
                row[w] |= mask(b.x, w);
            }
        }
    }

  private:
    // The bits of word `w` that lie in `s`.
    static std::uint64_t mask(Span s, int w) {
        const int lo = std::max(s.first - w * 64, 0);
        const int hi = std::min(s.last - w * 64, 63);
        const std::uint64_t upTo = hi == 63 ? ~0ull : (1ull << (hi + 1)) - 1;
        return upTo & ~((1ull << lo) - 1);
    }

    std::vector<std::uint64_t> bits_;
};

// Whether a call may hide earlier ones: a rectangle, or a marker still kept.
bool paints(const Item& it) {
    return it.kind == kQuadKind || (it.keep & kMarker);
}

Corners paintedCorners(const Item& it) {
    return it.kind == kQuadKind ? corners(it.x1, it.y1, it.x2, it.y2) : markerCorners(it.x2, it.y2);
}

// Drops, from call `end - 1` back to `begin`, what later calls surely paint over, `later`
// holding what the calls from `end` on surely paint. Returns false, part done, once
// `goesOn` says stop (it is asked every 1,024 calls).
template <class GoesOn>
bool cullPiece(std::size_t begin, std::size_t end, Coverage& later, GoesOn goesOn) {
    for (std::size_t i = end; i-- > begin;) {
        if (((end - i) & 1023) == 0 && !goesOn()) {
            return false;
        }
        Item& it = items[i];
        if (paints(it)) { // a marker is drawn after its line: it comes first here
            const Corners k = paintedCorners(it);
            const Box box = possibleFill(k);
            if (box.empty() || later.covers(box)) {
                it.keep &= it.kind == kQuadKind ? 0 : ~kMarker;
            } else {
                later.add(sureFill(k));
            }
        }
        if (it.kind == kLigneKind && (it.keep & kShape)) {
            const Box box = possibleLine(it);
            if (box.empty() || later.covers(box)) {
                it.keep &= ~kShape;
            }
        }
    }
    return true;
}

// Runs task(0) here and task(1) to task(count - 1) on threads of their own (here too when
// the system refuses one), and waits for all of them, also when task(0) throws.
template <class Task> void inParallel(unsigned count, Task task) {
    std::vector<std::thread> threads;
    std::vector<unsigned> here;
    for (unsigned j = 1; j < count; ++j) {
        try {
            threads.emplace_back(task, j);
        } catch (const std::system_error&) {
            here.push_back(j);
        }
    }
    struct Joiner {
        std::vector<std::thread>& threads;
        ~Joiner() {
            for (std::thread& t : threads) {
                t.join();
            }
        }
    } joiner{threads};
    task(0u);
    for (unsigned j : here) {
        task(j);
    }
}

// Below this many calls the cull is a few milliseconds: one thread does it.
constexpr std::size_t kCullInPieces = 1 << 14;

// Drops, from the last call back to the first, what later calls surely paint over; in
// pieces on several threads for a large picture. What the calls after a piece surely
// paint is the union of the sure boxes of every rectangle and marker after it: one that
// the cull drops lies within the others' already. So each piece starts from that union
// and goes back on its own, and the result is that of one pass.
void cull() {
    const std::size_t n = items.size();
    const unsigned pieces =
        n < kCullInPieces ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::size_t> bounds(pieces + 1);
    for (unsigned j = 0; j <= pieces; ++j) {
        bounds[j] = n * j / pieces;
    }
    // after[j]: what the pieces after piece j surely paint.
    std::vector<Coverage> after(pieces);
    if (pieces > 1) {
        std::vector<Coverage> own(pieces);
        inParallel(pieces - 1, [&](unsigned t) {
            const unsigned j = t + 1;
            for (std::size_t i = bounds[j]; i < bounds[j + 1]; ++i) {
                if (paints(items[i])) {
                    own[j].add(sureFill(paintedCorners(items[i])));
                }
            }
        });
        for (unsigned j = pieces - 1; j-- > 0;) {
            after[j] = after[j + 1];
            after[j].merge(own[j + 1]);
        }
    }
    std::atomic<bool> stopping{false};
    inParallel(pieces, [&](unsigned j) {
        if (j == 0) {
            // The drawing's own thread looks at the queue; the others stop with it.
            if (!cullPiece(bounds[0], bounds[1], after[0], [] { return lookGoesOn(); })) {
                stopping = true;
            }
        } else {
            cullPiece(bounds[j], bounds[j + 1], after[j], [&stopping] { return !stopping.load(); });
        }
    });
    if (stopping) {
        stop();
    }
}

// The run being gathered: consecutive primitives of one kind, which one draw keeps in
// their order. Positions x, y and colours r, g, b per vertex.
class Run {
  public:
    bool empty() const { return vertices_.empty(); }

    // Four corners (x, y) in the order the call handed them to GL.
    void quad(const float (&v)[8], float r, float g, float b) {
        vertices_.insert(vertices_.end(), v, v + 8);
        for (int k = 0; k < 4; ++k) {
            colours_.insert(colours_.end(), {r, g, b});
        }
    }

    void line(const Item& it) {
        vertices_.insert(vertices_.end(), {it.x1, it.y1, it.x2, it.y2});
        colours_.insert(colours_.end(), {it.c, it.c, it.c, it.c, it.c, it.c});
    }

    void draw(GLenum mode) {
        if (vertices_.empty()) {
            return;
        }
        glVertexPointer(2, GL_FLOAT, 0, vertices_.data());
        glColorPointer(3, GL_FLOAT, 0, colours_.data());
        glDrawArrays(mode, 0, static_cast<GLsizei>(vertices_.size() / 2));
        vertices_.clear();
        colours_.clear();
    }

  private:
    std::vector<float> vertices_, colours_;
};

// The kept primitives in their order, a draw per run of one kind: the order between
// kinds needs nothing more (a depth test per fragment cost more than the draws), and
// diagram lines come in runs of a hundred between the markers that show. Every chunk of
// work ends with a flush, so that the rasteriser goes on as the drawing does, and a look
// at `between`.
class Runs {
  public:
    void quad(const float (&v)[8], float r, float g, float b) {
        enter(kQuadKind, std::min(std::abs(toPixels(v[4]) - toPixels(v[0])), double{kSize}),
              std::min(std::abs(toPixels(v[5]) - toPixels(v[1])), double{kSize}));
        run_.quad(v, r, g, b);
    }

    void line(const Item& it) {
        const double dx = std::abs(toPixels(it.x2) - toPixels(it.x1));
        const double dy = std::abs(toPixels(it.y2) - toPixels(it.y1));
        enter(kLigneKind, std::min(std::max(dx, dy), 2.0 * kSize), 0);
        run_.line(it);
    }

    void flush() {
        endRun();
        glFlush();
        count_ = 0;
        pixels_ = 0;
        look();
    }

  private:
    void endRun() { run_.draw(kind_ == kQuadKind ? GL_QUADS : GL_LINES); }

    // Before a primitive of `kind` that may paint about (w + 1) x (h + 1) pixels.
    void enter(int kind, double w, double h) {
        if (count_ >= kChunk || pixels_ >= kChunkPixels) {
            flush();
        }
        if (kind != kind_) {
            endRun();
            kind_ = kind;
        }
        ++count_;
        pixels_ += (w + 1) * (h + 1);
    }

    Run run_;
    int kind_ = -1;
    std::size_t count_ = 0;
    double pixels_ = 0; // what the chunk may paint, roughly
};

void drawKept() {
    // The state this drawing relies on, restored after: no texture, no blending, no depth
    // test; flat shading, as every primitive has one colour (the renderer then sets up
    // less per primitive).
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glShadeModel(GL_FLAT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    Runs runs;
    try {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            if (it.keep == 0) {
                continue;
            }
            if (it.kind == kQuadKind) {
                // The shade's sums in double, handed over in single precision.
                const float v[8] = {it.x1, it.y1, it.x1, it.y2, it.x2, it.y2, it.x2, it.y1};
                runs.quad(v, it.c, static_cast<float>(it.c + 0.1), static_cast<float>(it.c + 0.2));
                continue;
            }
            if (it.keep & kShape) {
                runs.line(it);
            }
            if (it.keep & kMarker) {
                const float l = static_cast<float>(it.x2 - kMarkerHalf);
                const float r = static_cast<float>(it.x2 + kMarkerHalf);
                const float t = static_cast<float>(it.y2 + kMarkerHalf);
                const float b = static_cast<float>(it.y2 - kMarkerHalf);
                const float v[8] = {l, t, r, t, r, b, l, b};
                runs.quad(v, 1, 0, 0);
            }
        }
        runs.flush();
    } catch (...) {
        glPopClientAttrib();
        glPopAttrib();
        throw;
    }
    glPopClientAttrib();
    glPopAttrib();
}

} // namespace

void BeginDrawing(std::function<bool()> betweenChunks) {
    begun = true;
    between = std::move(betweenChunks);
    lastLook = std::chrono::steady_clock::now();
    ticks = 0;
    items.clear();
    GLint bits = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &bits);
    // Twice the widest a vertex moves when snapped, never under 1/64 of a pixel.
    margin = std::max(std::ldexp(1.0, 1 - std::clamp(static_cast<int>(bits), 1, 16)), 1.0 / 64);
}

void DrawingLook() {
    if (begun) {
        look();
    }
}

void FinishDrawing() {
    if (!begun) {
        return;
    }
    cull();
    drawKept();
    begun = false;
    items.clear(); // a picture's worth of memory, not kept once drawn
}

void DrawingQuad(float x1, float y1, float x2, float y2, float c) {
    if (!begun) {
        BeginDrawing({});
        DrawingQuad(x1, y1, x2, y2, c);
        FinishDrawing();
        return;
    }
    tick();
    if (possibleFill(corners(x1, y1, x2, y2)).empty()) {
        return; // no pixel centre in it
    }
    items.push_back({x1, y1, x2, y2, c, kQuadKind, kShape});
}

void DrawingLigne(float x1, float y1, float x2, float y2, float c) {
    if (!begun) {
        BeginDrawing({});
        DrawingLigne(x1, y1, x2, y2, c);
        FinishDrawing();
        return;
    }
    tick();
    Item it{x1, y1, x2, y2, c, kLigneKind, kShape | kMarker};
    if (!items.empty() && items.back().kind == kLigneKind) {
        // The same line, or the same marker, drawn again right after: the first is hidden.
        Item& last = items.back();
        if (last.x2 == x2 && last.y2 == y2) {
            last.keep &= ~kMarker;
            if (last.x1 == x1 && last.y1 == y1 && last.c == c) {
                last.keep &= ~kShape;
            }
        }
        if (last.keep == 0) {
            items.pop_back();
        }
    }
    if (it.keep != 0) {
        items.push_back(it);
    }
}
