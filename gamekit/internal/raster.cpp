// The kit's rasterizer. Every operation has the same shape: work out the shape's box in 64-bit (inputs
// may lie anywhere in the 32-bit range), clip it to the picture, return at once when nothing is left,
// then fill spans row by row through one span filler. Nothing loops over pixels outside the picture.
//
// Sections: Clipping and spans, Lines, Rectangles and polygons, Ellipses, Text and images.
#include "gamekit/internal/raster.h"

#include "gamekit/internal/font.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kit::Raster {
namespace {

using I64 = std::int64_t;
// Clipping set-ups multiply two 33-bit lengths; only those few products use 128 bits, never a pixel loop.
using I128 = __int128;
using U128 = unsigned __int128;

constexpr std::uint32_t RGB_MASK = 0xFFFFFF;
constexpr I64 I64_MAX = std::numeric_limits<I64>::max();
constexpr I64 I64_MIN = std::numeric_limits<I64>::min();

// -----------------------------------------------------------------------------------------------
// Section: Clipping and spans

// Intersects a half-open box given in 64-bit with the picture.
Rect ClipBox(const Picture& p, I64 left, I64 top, I64 right, I64 bottom)
{
    left = std::max<I64>(left, 0);
    top = std::max<I64>(top, 0);
    right = std::min<I64>(right, p.width);
    bottom = std::min<I64>(bottom, p.height);
    if (right <= left || bottom <= top)
        return {};
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
            static_cast<std::int32_t>(bottom)};
}

// GCC at -O2 vectorises loops of a constant trip count but not open-ended ones (std::fill_n over a row
// ran at a seventh of this speed), so row loops go by blocks of BLOCK pixels and finish one by one.
constexpr std::int32_t BLOCK = 8;

template <typename Op> void ForEachPixel(std::uint32_t* row, I64 count, Op op)
{
    I64 i = 0;
    for (; i + BLOCK <= count; i += BLOCK)
        for (std::int32_t k = 0; k < BLOCK; ++k)
            op(row[i + k], i + k);
    for (; i < count; ++i)
        op(row[i], i);
}

// Four pixels as one 16-byte value: plain C++ to the compiler's vector extension, which gives each
// target's own 16-byte moves.
using Quad = std::uint32_t __attribute__((vector_size(16)));

void Store4(std::uint32_t* at, Quad four)
{
    std::memcpy(at, &four, sizeof four);
}

// Short spans go by 16-byte stores, the last ending at the span's end and overlapping the one before
// where the count is no multiple of 4: no pixel-by-pixel tail. Under 4 pixels, a store a pixel.
void FillShortSpan(std::uint32_t* row, I64 count, std::uint32_t colour)
{
    if (count >= 4) {
        const Quad four = {colour, colour, colour, colour};
        for (I64 i = 0; i < count - 4; i += 4)
            Store4(row + i, four);
        Store4(row + count - 4, four);
    } else if (count >= 2) {
        row[0] = colour;
        row[1] = colour;
        row[count - 1] = colour;
    } else if (count == 1) {
        *row = colour;
    }
}

void FillSpan(std::uint32_t* row, I64 count, std::uint32_t colour)
{
#if defined(__SSE2__)
    // Long spans go by aligned stores, two cache lines a step.
    if (count >= 64) {
        // One unaligned store covers the pixels up to the first 16-byte boundary.
        const Quad four = {colour, colour, colour, colour};
        Store4(row, four);
        const auto skip = static_cast<I64>((16u - (reinterpret_cast<std::uintptr_t>(row) & 15u)) & 15u) / 4;
        row += skip;
        count -= skip;
        const __m128i aligned = _mm_set1_epi32(static_cast<int>(colour));
        for (; count >= 32; count -= 32, row += 32)
            for (int k = 0; k < 32; k += 4)
                _mm_store_si128(reinterpret_cast<__m128i*>(row + k), aligned);
    }
#endif
    FillShortSpan(row, count, colour);
}

// Boxes wider than NARROW pixels fill row by row through FillSpan. Narrower ones, most of what games
// fill, repeat one fixed pattern of stores on every row, chosen once for the box: two 16-byte stores,
// overlapping below 8 pixels, or under 4 pixels the first two pixels and the last.
constexpr I64 NARROW = 8;

[[gnu::noinline]] void FillWideBox(std::uint32_t* row, I64 rows, I64 stride, I64 width, std::uint32_t colour)
{
    if (width == stride) { // Whole rows lie end to end in memory: one span.
        FillSpan(row, rows * stride, colour);
        return;
    }
    for (; rows > 0; --rows, row += stride)
        FillSpan(row, width, colour);
}

// Fills a clipped box with one colour. Row pointer and stride stay in locals: the stores could alias
// the picture's own fields, so reading them through p would reload them after every store.
[[gnu::always_inline]] inline void FillSolidBox(Picture& p, const Rect& box, std::uint32_t colour)
{
    if (box.Empty())
        return;
    const I64 stride = p.stride;
    const I64 width = box.Width();
    I64 rows = box.Height();
    std::uint32_t* row = p.pixels.data() + box.top * stride + box.left;
    if (width > NARROW) {
        FillWideBox(row, rows, stride, width, colour);
    } else if (width >= 4) {
        const Quad four = {colour, colour, colour, colour};
        do {
            Store4(row, four);
            Store4(row + width - 4, four);
            row += stride;
        } while (--rows > 0);
    } else if (width >= 2) {
        do {
            row[0] = colour;
            row[1] = colour;
            row[width - 1] = colour;
            row += stride;
        } while (--rows > 0);
    } else {
        do {
            *row = colour;
            row += stride;
        } while (--rows > 0);
    }
}

// Grows to the box of the spans actually filled, so returned dirty boxes stay tight.
struct Extent {
    I64 left = I64_MAX;
    I64 top = I64_MAX;
    I64 right = I64_MIN;
    I64 bottom = I64_MIN;

    void Add(I64 y, I64 x0, I64 x1)
    {
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    }
    Rect Get(const Picture& p) const { return left < right ? ClipBox(p, left, top, right, bottom) : Rect{}; }
};

constexpr std::array<std::uint8_t, 8> HatchRows(Hatch hatch)
{
    std::array<std::uint8_t, 8> rows{};
    for (unsigned y = 0; y < 8; ++y) {
        const auto forward = static_cast<std::uint8_t>(0x80u >> y);  // x == y: a line like '\'.
        const auto backward = static_cast<std::uint8_t>(0x01u << y); // x == 7 - y: a line like '/'.
        const std::uint8_t full = y == 0 ? 0xFF : 0x00;
        switch (hatch) {
        case Hatch::Horizontal:
            rows[y] = full;
            break;
        case Hatch::Vertical:
            rows[y] = 0x80;
            break;
        case Hatch::ForwardDiagonal:
            rows[y] = forward;
            break;
        case Hatch::BackwardDiagonal:
            rows[y] = backward;
            break;
        case Hatch::Cross:
            rows[y] = static_cast<std::uint8_t>(full | 0x80);
            break;
        case Hatch::DiagonalCross:
            rows[y] = static_cast<std::uint8_t>(forward | backward);
            break;
        }
    }
    return rows;
}

// A brush resolved once per figure. Patterns are aligned to the picture's origin (x & 7, y & 7) so that
// neighbouring figures filled with the same pattern join without seams.
class SpanFiller {
public:
    explicit SpanFiller(const Brush& brush) : colour_(brush.colour), background_(brush.background)
    {
        switch (brush.kind) {
        case Brush::Kind::Solid:
            mode_ = Mode::Solid;
            break;
        case Brush::Kind::Hatch:
            mode_ = brush.opaque ? Mode::Opaque : Mode::Transparent;
            bits_ = HatchRows(brush.hatch);
            break;
        case Brush::Kind::Mask:
            mode_ = Mode::Opaque;
            bits_ = brush.mask;
            break;
        }
    }
    explicit SpanFiller(std::uint32_t colour) : colour_(colour) {}

    // Fills rows top..bottom-1 from x0 to x1-1; the box is already clipped.
    void FillRows(Picture& p, std::int32_t top, std::int32_t bottom, std::int32_t x0, std::int32_t x1) const
    {
        if (mode_ == Mode::Solid) {
            FillSolidBox(p, {x0, top, x1, bottom}, colour_);
            return;
        }
        for (std::int32_t y = top; y < bottom; ++y)
            Fill(p, y, x0, x1);
    }

    // Fills columns x0..x1-1 of row y; the span is already clipped.
    void Fill(Picture& p, std::int32_t y, std::int32_t x0, std::int32_t x1) const
    {
        assert(y >= 0 && y < p.height && 0 <= x0 && x0 < x1 && x1 <= p.width);
        std::uint32_t* row = p.Row(y);
        if (mode_ == Mode::Solid) {
            FillSpan(row + x0, x1 - x0, colour_);
            return;
        }
        const unsigned bits = bits_[static_cast<unsigned>(y) & 7u];
        if (mode_ == Mode::Opaque) {
            std::array<std::uint32_t, 8> line;
            for (unsigned i = 0; i < 8; ++i)
                line[i] = (bits << i) & 0x80u ? colour_ : background_;
            for (std::int32_t x = x0; x < x1; ++x)
                row[x] = line[static_cast<unsigned>(x) & 7u];
        } else {
            for (std::int32_t x = x0; x < x1; ++x)
                row[x] = (bits << (static_cast<unsigned>(x) & 7u)) & 0x80u ? colour_ : row[x];
        }
    }

private:
    enum class Mode : std::uint8_t { Solid, Opaque, Transparent };
    Mode mode_ = Mode::Solid;
    std::uint32_t colour_;
    std::uint32_t background_ = 0;
    std::array<std::uint8_t, 8> bits_{};
};

// Clips a span of row y to the picture, fills it and records it; rows outside are the caller's to skip.
void FillClippedSpan(Picture& p, const SpanFiller& filler, I64 y, I64 x0, I64 x1, Extent& extent)
{
    x0 = std::max<I64>(x0, 0);
    x1 = std::min<I64>(x1, p.width);
    if (x0 >= x1)
        return;
    filler.Fill(p, static_cast<std::int32_t>(y), static_cast<std::int32_t>(x0),
                static_cast<std::int32_t>(x1));
    extent.Add(y, x0, x1);
}

// Out of line, so that the solid fill's path around it stays short.
[[gnu::noinline]] void FillPatternBox(Picture& p, Rect box, const Brush& brush)
{
    SpanFiller(brush).FillRows(p, box.top, box.bottom, box.left, box.right);
}

Rect FillBox(Picture& p, I64 left, I64 top, I64 right, I64 bottom, const SpanFiller& filler)
{
    const Rect box = ClipBox(p, left, top, right, bottom);
    filler.FillRows(p, box.top, box.bottom, box.left, box.right);
    return box;
}

// -----------------------------------------------------------------------------------------------
// Section: Lines

// Pen patterns of the styled pens, one bit a pixel from bit 0, repeating along the line:
//   Dash         #########...              (9 on, 3 off)
//   Dot          ##..                      (2 on, 2 off)
//   DashDot      #########...##...         (9, 3, 2, 3)
//   DashDotDot   #########...##...##...    (9, 3, 2, 3, 2, 3)
// The pattern runs on across the segments of an outline or polyline.
struct PenPattern {
    std::uint32_t bits;
    std::uint32_t period;
};

constexpr PenPattern PatternOf(PenStyle style)
{
    switch (style) {
    case PenStyle::Dash:
        return {0x1FFu, 12};
    case PenStyle::Dot:
        return {0x3u, 4};
    case PenStyle::DashDot:
        return {0x1FFu | 0x3u << 12, 17};
    case PenStyle::DashDotDot:
        return {0x1FFu | 0x3u << 12 | 0x3u << 17, 22};
    case PenStyle::Solid:
    case PenStyle::Null:
        break;
    }
    return {1u, 1};
}

template <typename T> T CeilDiv(T n, T d) // d > 0
{
    const T q = n / d;
    return q * d < n ? q + 1 : q;
}

template <typename T> I64 ClampTo(T v, I64 lo, I64 hi)
{
    return v < lo ? lo : v > hi ? hi : static_cast<I64>(v);
}

// Where a line's walk starts and ends inside the picture (see DrawLine): the steps first..last whose
// pixels lie inside, their minor offsets, and the error term at first. In T, which must hold
// 4 * du * max(|offLo|, |offHi| + 1, count) without overflow.
struct LineWalk {
    I64 first;
    I64 last;
    I64 firstOff;
    I64 lastOff;
    I64 err;
};

template <typename T> LineWalk WalkInside(I64 du, I64 dv, I64 first, I64 last, I64 offLo, I64 offHi)
{
    if (dv != 0) {
        const T twoDu = T{2} * du;
        const T twoDv = T{2} * dv;
        first = std::max(first, ClampTo(CeilDiv<T>(twoDu * offLo - du, twoDv), first, last + 1));
        last = std::min(last, ClampTo(CeilDiv<T>(twoDu * (T{offHi} + 1) - du, twoDv) - 1, first - 1, last));
    }
    if (first > last)
        return {first, last, 0, 0, 0};
    const T numerator = T{2} * first * dv + du;
    return {first, last, static_cast<I64>(numerator / (T{2} * du)),
            static_cast<I64>((T{2} * last * dv + du) / (T{2} * du)),
            static_cast<I64>(numerator % (T{2} * du))};
}

// Lines shorter than this have numerators 2 k dv + du below 2^31 (see DrawLine).
constexpr I64 SHORT_LINE = I64{1} << 15;

// Bresenham along the major axis u: pixel i (0 <= i < count) lies at u1 + su * i and at the minor
// offset floor((2 i dv + du) / (2 du)) from v1, so the pixels of any run of i follow from i alone. Clipping
// therefore solves for the range of i inside the picture and walks only that. phase is the pen pattern
// position of the first pixel and comes back advanced past this line.
Rect DrawLine(Picture& p, I64 x1, I64 y1, I64 x2, I64 y2, std::uint32_t colour, PenStyle style,
              bool includeEnd, std::uint32_t& phase)
{
    const PenPattern pen = PatternOf(style);
    const I64 dx = x2 - x1;
    const I64 dy = y2 - y1;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const I64 du = std::abs(xMajor ? dx : dy);
    const I64 dv = std::abs(xMajor ? dy : dx);
    const I64 count = du + (includeEnd ? 1 : 0);
    const std::uint32_t firstPhase = phase;
    // Solid pens have one phase: no division for them.
    phase = pen.period == 1
                ? 0
                : static_cast<std::uint32_t>((phase + static_cast<std::uint64_t>(count)) % pen.period);
    if (count == 0 || style == PenStyle::Null)
        return {};
    if (du == 0) { // Equal ends with the end point included: one pixel.
        if (!((pen.bits >> firstPhase) & 1u))
            return {};
        const Rect box = ClipBox(p, x1, y1, x1 + 1, y1 + 1);
        if (!box.Empty())
            p.Row(box.top)[box.left] = colour;
        return box;
    }

    const I64 u1 = xMajor ? x1 : y1;
    const I64 v1 = xMajor ? y1 : x1;
    const I64 su = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const I64 sv = (xMajor ? dy : dx) < 0 ? -1 : 1;

    // A line with both ends inside, as most are, walks whole: no solving, no division. Its last step
    // is du or du - 1, at minor offset dv, or dv - 1 when it stops short of a step more than half up.
    const bool inside = x1 >= 0 && x1 < p.width && y1 >= 0 && y1 < p.height && x2 >= 0 && x2 < p.width &&
                        y2 >= 0 && y2 < p.height;
    LineWalk walk{0, count - 1, 0, includeEnd || 2 * dv <= du ? dv : dv - 1, du};
    if (!inside) {
        const I64 uSize = xMajor ? p.width : p.height;
        const I64 vSize = xMajor ? p.height : p.width;
        // Steps whose major coordinate lies inside the picture.
        const I64 first = std::max<I64>(0, su > 0 ? -u1 : u1 - (uSize - 1));
        const I64 last = std::min<I64>(count - 1, su > 0 ? uSize - 1 - u1 : u1);
        // Minor offsets inside the picture, then the steps that reach them.
        const I64 offLo = sv > 0 ? -v1 : v1 - (vSize - 1);
        const I64 offHi = sv > 0 ? vSize - 1 - v1 : v1;
        if (dv == 0 && (offLo > 0 || offHi < 0))
            return {};
        // Far ends need 128 bits; lines within a billion pixels, nearly all, do in 64 (on targets where
        // 128-bit division is a slow library call, that is most of a short line's cost).
        constexpr I64 SMALL = I64{1} << 30;
        const bool small = du <= SMALL && std::abs(offLo) <= SMALL && std::abs(offHi) < SMALL;
        walk = small ? WalkInside<I64>(du, dv, first, last, offLo, offHi)
                     : WalkInside<I128>(du, dv, first, last, offLo, offHi);
        if (walk.first > walk.last)
            return {};
    }
    const I64 first = walk.first;
    const I64 last = walk.last;

    const I64 twoDu = 2 * du;
    const I64 twoDv = 2 * dv;
    const I64 firstOff = walk.firstOff;
    const I64 lastOff = walk.lastOff;
    I64 err = walk.err;

    const I64 ua = u1 + su * first;
    const I64 ub = u1 + su * last;
    const I64 va = v1 + sv * firstOff;
    const I64 vb = v1 + sv * lastOff;
    const I64 xa = xMajor ? ua : va;
    const I64 ya = xMajor ? va : ua;
    const I64 xb = xMajor ? ub : vb;
    const I64 yb = xMajor ? vb : ub;
    assert(xa >= 0 && xa < p.width && ya >= 0 && ya < p.height);
    assert(xb >= 0 && xb < p.width && yb >= 0 && yb < p.height);

    std::uint32_t* const data = p.pixels.data();
    const I64 stride = p.stride;
    const I64 stepMajor = xMajor ? su : su * stride;
    const I64 stepMinor = xMajor ? sv * stride : sv;
    const I64 steps = last - first + 1;
    I64 index = ya * stride + xa;
    if (style == PenStyle::Solid) {
        if (dv == 0 && xMajor) {
            FillSpan(data + ya * stride + std::min(xa, xb), steps, colour);
        } else if (first == 0 && du < SHORT_LINE) {
            // A line that starts inside takes each pixel's minor offset floor((2 k dv + du) / (2 du))
            // straight from k, by a multiply with the reciprocal rounded up, exact for numerators below
            // 2^31: no step waits on the one before, and no branch on where the minor coordinate steps,
            // which mispredicts at slopes that vary from line to line (a walk's branch is learnt only
            // where the same slopes come again and again).
            const auto d = static_cast<std::uint64_t>(twoDu);
            const int shift = 31 + std::bit_width(d - 1);
            const std::uint64_t reciprocal = ((std::uint64_t{1} << shift) + d - 1) / d;
            std::uint64_t numerator = static_cast<std::uint64_t>(du);
            const auto step = static_cast<std::uint64_t>(twoDv);
            for (I64 k = 0; k < steps; ++k, numerator += step) {
                const auto offset = static_cast<I64>((numerator * reciprocal) >> shift);
                data[index + k * stepMajor + offset * stepMinor] = colour;
            }
        } else {
            for (I64 k = 0; k < steps; ++k) {
                data[index] = colour;
                index += stepMajor;
                err += twoDv;
                if (err >= twoDu) {
                    err -= twoDu;
                    index += stepMinor;
                }
            }
        }
    } else {
        std::uint32_t bit =
            static_cast<std::uint32_t>((firstPhase + static_cast<std::uint64_t>(first)) % pen.period);
        for (I64 k = 0; k < steps; ++k) {
            if ((pen.bits >> bit) & 1u)
                data[index] = colour;
            bit = bit + 1 == pen.period ? 0 : bit + 1;
            index += stepMajor;
            err += twoDv;
            if (err >= twoDu) {
                err -= twoDu;
                index += stepMinor;
            }
        }
    }
    return ClipBox(p, std::min(xa, xb), std::min(ya, yb), std::max(xa, xb) + 1, std::max(ya, yb) + 1);
}

// -----------------------------------------------------------------------------------------------
// Section: Rectangles and polygons

// A polygon edge walked down the scanlines. For row y the edge crosses the row's centre line at
// c = xa + (y + 0.5 - ya) dx / dy, and pixels whose centres lie right of it start at column
// ceil(c - 0.5) = ceil(n / d) with d = 2 dy and n growing by 2 dx a row. q holds that column and
// r = q d - n (0 <= r < d), so stepping stays exact in integers.
struct Edge {
    I64 yTop = 0;    // First row crossed.
    I64 yBottom = 0; // One past the last row crossed.
    I64 q = 0;
    I64 r = 0;
    I64 d = 0;
    I64 stepQ = 0; // 2 dx = stepQ d + stepR with 0 <= stepR < d.
    I64 stepR = 0;

    void Start(I64 xa, I64 ya, I64 xb, I64 yb, I64 row) // row inside yTop..yBottom-1
    {
        const I64 dy = yb - ya;
        const I64 dx = xb - xa;
        d = 2 * dy;
        // In 64 bits when that holds the numerator, as for every picture-sized polygon (see DrawLine).
        constexpr I64 SMALL = I64{1} << 30;
        if (std::abs(xa) <= SMALL && std::abs(dx) <= SMALL && dy <= SMALL && row - ya <= SMALL) {
            const I64 n = 2 * xa * dy + (2 * (row - ya) + 1) * dx - dy;
            q = CeilDiv<I64>(n, d);
            r = q * d - n;
        } else {
            const I128 n = I128{2} * xa * dy + (I128{2} * (row - ya) + 1) * dx - dy;
            const I128 qq = CeilDiv<I128>(n, d);
            q = static_cast<I64>(qq);
            r = static_cast<I64>(qq * d - n);
        }
        stepQ = 2 * dx >= 0 ? 2 * dx / d : -((-2 * dx + d - 1) / d);
        stepR = 2 * dx - stepQ * d;
    }
    void Advance()
    {
        const I64 t = stepR - r;
        if (t > 0) {
            q += stepQ + 1;
            r = d - t;
        } else {
            q += stepQ;
            r = -t;
        }
    }
};

// Small polygons keep their edges on the stack; the rare large one takes a heap buffer.
constexpr std::size_t STACK_EDGES = 128;

Rect FillPolygon(Picture& p, std::span<const Point> points, const SpanFiller& filler, std::span<Edge> edges,
                 std::span<Edge*> active)
{
    const std::size_t n = points.size();
    I64 yMin = I64_MAX;
    I64 yMax = I64_MIN;
    for (const Point& pt : points) {
        yMin = std::min<I64>(yMin, pt.y);
        yMax = std::max<I64>(yMax, pt.y);
    }
    const I64 rowFirst = std::max<I64>(yMin, 0);
    const I64 rowEnd = std::min<I64>(yMax, p.height);
    if (rowFirst >= rowEnd)
        return {};

    // Edges that cross a visible row, sorted by their first visible row.
    std::size_t edgeCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Point a = points[i];
        Point b = points[(i + 1) % n];
        if (a.y == b.y)
            continue;
        if (a.y > b.y)
            std::swap(a, b);
        if (b.y <= rowFirst || a.y >= rowEnd)
            continue;
        Edge& e = edges[edgeCount++];
        e.yTop = std::max<I64>(a.y, rowFirst);
        e.yBottom = b.y;
        e.Start(a.x, a.y, b.x, b.y, e.yTop);
    }
    std::sort(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(edgeCount),
              [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });

    Extent extent;
    std::size_t nextEdge = 0;
    std::size_t activeCount = 0;
    for (I64 y = rowFirst; y < rowEnd && (nextEdge < edgeCount || activeCount > 0); ++y) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < activeCount; ++i)
            if (active[i]->yBottom > y)
                active[kept++] = active[i];
        activeCount = kept;
        while (nextEdge < edgeCount && edges[nextEdge].yTop == y)
            active[activeCount++] = &edges[nextEdge++];
        // Insertion sort: the order barely changes from one row to the next.
        for (std::size_t i = 1; i < activeCount; ++i) {
            Edge* e = active[i];
            std::size_t j = i;
            for (; j > 0 && active[j - 1]->q > e->q; --j)
                active[j] = active[j - 1];
            active[j] = e;
        }
        // Even-odd: the pixels between the first and second crossing, the third and fourth, ...
        for (std::size_t i = 0; i + 1 < activeCount; i += 2)
            FillClippedSpan(p, filler, y, active[i]->q, active[i + 1]->q, extent);
        for (std::size_t i = 0; i < activeCount; ++i)
            active[i]->Advance();
    }
    return extent.Get(p);
}

// -----------------------------------------------------------------------------------------------
// Section: Ellipses

constexpr I64 SMALL_ELLIPSE = I64{1} << 15; // Box sizes whose products below fit 64 bits.
// The widest box, that of a 32-bit radius: the products below then fit 128 bits.
[[maybe_unused]] constexpr I64 MAX_ELLIPSE_SIDE = I64{1} << 32; // Checked by an assertion only.

// Moves dx to the largest column distance with (2 dx)^2 B^2 <= A^2 (B^2 - (2 dy)^2), A = 2a + 1, B = 2b + 1.
template <typename Wide> I64 SettleHalfWidth(I64 dx, I64 a, I64 b, I64 dy)
{
    const auto sizeA = static_cast<Wide>(2 * a + 1);
    const auto sizeB = static_cast<Wide>(2 * b + 1);
    const auto twoDy = static_cast<Wide>(2 * dy);
    const Wide limit = sizeA * sizeA * (sizeB * sizeB - twoDy * twoDy);
    const auto inside = [&](I64 column) {
        const auto twoDx = static_cast<Wide>(2 * column);
        return twoDx * twoDx * sizeB * sizeB <= limit;
    };
    while (dx < a && inside(dx + 1))
        ++dx;
    while (dx > 0 && !inside(dx))
        --dx;
    return dx;
}

// The pixels of an ellipse filling a w x h box. Rows are mirrored about the centre row and spans about
// the centre column; an even size repeats the centre row or column, so the shape reaches all four sides
// of its box and stays exactly symmetric. Distances from the centre are whole pixels: a row dy rows
// from the centre holds the columns with (2 dx / A)^2 + (2 dy / B)^2 <= 1, where A and B are the odd
// sizes 2a + 1, 2b + 1 of the box without its repeated centre. For an odd box that is exactly the set
// of pixel centres inside the inscribed ellipse.
struct EllipseShape {
    I64 centreLeft;  // Centre column of the left half.
    I64 centreRight; // Of the right half: the same column, or the next one for an even width.
    I64 centreTop;   // Likewise for rows.
    I64 centreBottom;
    I64 a; // Largest column distance, reached on the centre row.
    I64 b; // Largest row distance.

    EllipseShape(I64 left, I64 top, I64 w, I64 h)
        : centreLeft(left + (w - 1) / 2), centreRight(left + w / 2), centreTop(top + (h - 1) / 2),
          centreBottom(top + h / 2), a((w - 1) / 2), b((h - 1) / 2)
    {
        assert(w <= MAX_ELLIPSE_SIDE && h <= MAX_ELLIPSE_SIDE);
    }

    // Largest column distance on a row dy (0..b) rows from the centre; never below 0, so every row of
    // the box holds at least its centre pixel.
    I64 HalfWidth(I64 dy) const
    {
        // The square root gives the answer but for rounding; the exact test then settles it.
        const double ratio = 2.0 * static_cast<double>(dy) / static_cast<double>(2 * b + 1);
        const double estimate =
            0.5 * static_cast<double>(2 * a + 1) * std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
        const I64 guess = std::clamp<I64>(static_cast<I64>(estimate), 0, a);
        if (2 * a + 1 < SMALL_ELLIPSE && 2 * b + 1 < SMALL_ELLIPSE)
            return SettleHalfWidth<I64>(guess, a, b, dy);
        return SettleHalfWidth<U128>(guess, a, b, dy); // Both sides stay below 2^128 up to MAX_ELLIPSE_SIDE.
    }
};

// Calls rows(y, half, outer) for each visible row of the shape, where half is the row's half-width and
// outer that of the row one step further from the centre (-1 past the last row). Rows are visited by
// their distance from the centre, the upper and lower row of one distance together, so each half-width
// is worked out once.
template <typename Rows> void ForEachRow(const EllipseShape& shape, const Rect& box, Rows rows)
{
    const I64 upperFirst = std::max<I64>(0, shape.centreTop - (box.bottom - 1));
    const I64 upperLast = std::min<I64>(shape.b, shape.centreTop - box.top);
    const I64 lowerFirst = std::max<I64>(0, box.top - shape.centreBottom);
    const I64 lowerLast = std::min<I64>(shape.b, box.bottom - 1 - shape.centreBottom);
    // Both ranges are visible only when the centre is, and then both start near 0: one range covers them.
    I64 first = upperFirst <= upperLast ? upperFirst : lowerFirst;
    I64 last = upperFirst <= upperLast ? upperLast : lowerLast;
    if (upperFirst <= upperLast && lowerFirst <= lowerLast) {
        first = std::min(upperFirst, lowerFirst);
        last = std::max(upperLast, lowerLast);
    }
    if (first > last)
        return;
    I64 half = shape.HalfWidth(first);
    for (I64 dy = first; dy <= last; ++dy) {
        const I64 outer = dy < shape.b ? shape.HalfWidth(dy + 1) : -1;
        const I64 upper = shape.centreTop - dy;
        const I64 lower = shape.centreBottom + dy;
        if (upper >= box.top && upper < box.bottom)
            rows(upper, half, outer);
        if (lower != upper && lower >= box.top && lower < box.bottom)
            rows(lower, half, outer);
        half = outer;
    }
}

// Draws the styled outline's pixels of one span, choosing each pixel's pen bit by its angle around the
// centre scaled to about one step a pixel of arc: the pixels of the outline have no natural order.
void StyledOutlineSpan(Picture& p, const EllipseShape& shape, PenPattern pen, std::uint32_t colour, I64 y,
                       I64 x0, I64 x1, Extent& extent)
{
    x0 = std::max<I64>(x0, 0);
    x1 = std::min<I64>(x1, p.width);
    if (x0 >= x1)
        return;
    const double cx = 0.5 * static_cast<double>(shape.centreLeft + shape.centreRight);
    const double cy = 0.5 * static_cast<double>(shape.centreTop + shape.centreBottom);
    const double stepsPerRadian = 0.5 * static_cast<double>(shape.a + shape.b + 1);
    std::uint32_t* row = p.Row(static_cast<std::int32_t>(y));
    for (I64 x = x0; x < x1; ++x) {
        const double angle =
            std::atan2(static_cast<double>(y) - cy, static_cast<double>(x) - cx) + std::numbers::pi;
        const auto step = static_cast<std::uint64_t>(angle * stepsPerRadian);
        if ((pen.bits >> (step % pen.period)) & 1u)
            row[x] = colour;
    }
    extent.Add(y, x0, x1);
}

// -----------------------------------------------------------------------------------------------
// Section: Text and images

// Sets count pixels from the glyph row's bits, leftmost first in bit 7: ink in colour, paper in the
// background when opaque. Whole cells pass the count as a constant, so that loop unrolls.
template <bool OPAQUE>
void GlyphRow(std::uint32_t* row, unsigned bits, std::int32_t count, std::uint32_t colour,
              std::uint32_t background)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const bool ink = (bits << i) & 0x80u;
        row[i] = ink ? colour : OPAQUE ? background : row[i];
    }
}

template <bool OPAQUE>
void DrawGlyph(Picture& p, const Rect& cell, I64 cellLeft, I64 cellTop, const std::uint8_t* glyph,
               std::uint32_t colour, std::uint32_t background)
{
    const std::uint8_t* bits = glyph + (cell.top - cellTop);
    if (cell.Width() == Font::CELL_WIDTH) {
        for (std::int32_t y = cell.top; y < cell.bottom; ++y)
            GlyphRow<OPAQUE>(p.Row(y) + cell.left, *bits++, Font::CELL_WIDTH, colour, background);
        return;
    }
    const auto skipped = static_cast<unsigned>(cell.left - cellLeft); // Columns cut off on the left.
    for (std::int32_t y = cell.top; y < cell.bottom; ++y)
        GlyphRow<OPAQUE>(p.Row(y) + cell.left, static_cast<unsigned>(*bits++) << skipped, cell.Width(),
                         colour, background);
}

// The copy is a row copy: blokaz3d restores its 501 x 501 pit this way after every key. Images hold
// 0x00RRGGBB pixels as every picture does, so unlike the combinations the copy needs no mask.
void CopyRows(Picture& p, const Rect& box, const Picture& image, I64 x, I64 y)
{
    const auto bytes = static_cast<std::size_t>(box.Width()) * sizeof(std::uint32_t);
    const auto toStride = static_cast<std::size_t>(p.stride);
    const auto fromStride = static_cast<std::size_t>(image.stride);
    std::uint32_t* to = p.Row(box.top) + box.left;
    const std::uint32_t* from = image.Row(static_cast<std::int32_t>(box.top - y)) + (box.left - x);
    const auto rows = static_cast<std::size_t>(box.Height());
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(to + row * toStride, from + row * fromStride, bytes);
}

template <typename Combine>
void CombineRows(Picture& p, const Rect& box, const Picture& image, I64 x, I64 y, Combine combine)
{
    for (std::int32_t row = box.top; row < box.bottom; ++row) {
        const std::uint32_t* src = image.Row(static_cast<std::int32_t>(row - y)) + (box.left - x);
        ForEachPixel(p.Row(row) + box.left, box.Width(),
                     [&](std::uint32_t& pixel, I64 i) { pixel = combine(src[i], pixel) & RGB_MASK; });
    }
}

} // namespace

Rect Plot(Picture& p, std::int32_t x, std::int32_t y, std::uint32_t colour)
{
    const Rect box = ClipBox(p, x, y, I64{x} + 1, I64{y} + 1);
    if (!box.Empty())
        p.Row(y)[x] = colour;
    return box;
}

Rect Line(Picture& p, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
          std::uint32_t colour, PenStyle style, bool includeEnd)
{
    std::uint32_t phase = 0;
    return DrawLine(p, x1, y1, x2, y2, colour, style, includeEnd, phase);
}

Rect RectangleOutline(Picture& p, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::uint32_t colour, PenStyle style)
{
    const I64 left = std::min(x1, x2);
    const I64 right = std::max(x1, x2);
    const I64 top = std::min(y1, y2);
    const I64 bottom = std::max(y1, y2);
    if (left == right || top == bottom || style == PenStyle::Null)
        return {};
    if (style == PenStyle::Solid) {
        const SpanFiller filler(colour);
        Rect box = FillBox(p, left, top, right, top + 1, filler);
        box = Union(box, FillBox(p, left, bottom - 1, right, bottom, filler));
        box = Union(box, FillBox(p, left, top, left + 1, bottom, filler));
        return Union(box, FillBox(p, right - 1, top, right, bottom, filler));
    }
    std::uint32_t phase = 0;
    if (right - left == 1 || bottom - top == 1)
        return DrawLine(p, left, top, right - 1, bottom - 1, colour, style, true, phase);
    // Clockwise from the top-left corner, each side ending where the next begins.
    Rect box = DrawLine(p, left, top, right - 1, top, colour, style, false, phase);
    box = Union(box, DrawLine(p, right - 1, top, right - 1, bottom - 1, colour, style, false, phase));
    box = Union(box, DrawLine(p, right - 1, bottom - 1, left, bottom - 1, colour, style, false, phase));
    return Union(box, DrawLine(p, left, bottom - 1, left, top, colour, style, false, phase));
}

Rect RectangleFill(Picture& p, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                   const Brush& brush)
{
    const Rect box =
        ClipBox(p, std::min(x1, x2), std::min(y1, y2), I64{std::max(x1, x2)} - 1, I64{std::max(y1, y2)} - 1);
    // A solid brush needs none of the filler's pattern set-up: most fills are small solid boxes.
    if (brush.kind == Brush::Kind::Solid)
        FillSolidBox(p, box, brush.colour);
    else
        FillPatternBox(p, box, brush);
    return box;
}

Rect Polyline(Picture& p, std::span<const Point> points, std::uint32_t colour, PenStyle style)
{
    Rect box;
    std::uint32_t phase = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        box = Union(box, DrawLine(p, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour,
                                  style, false, phase));
    return box;
}

Rect PolygonFill(Picture& p, std::span<const Point> points, const Brush& brush)
{
    if (points.size() < 3)
        return {};
    const SpanFiller filler(brush);
    if (points.size() <= STACK_EDGES) {
        std::array<Edge, STACK_EDGES> edges;
        std::array<Edge*, STACK_EDGES> active;
        return FillPolygon(p, points, filler, edges, active);
    }
    std::vector<Edge> edges(points.size());
    std::vector<Edge*> active(points.size());
    return FillPolygon(p, points, filler, edges, active);
}

Rect EllipseOutline(Picture& p, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                    std::uint32_t colour, PenStyle style)
{
    const I64 l = std::min(left, right);
    const I64 t = std::min(top, bottom);
    const I64 w = std::max(left, right) - l;
    const I64 h = std::max(top, bottom) - t;
    const Rect box = ClipBox(p, l, t, l + w, t + h);
    if (box.Empty() || style == PenStyle::Null)
        return {};
    const EllipseShape shape(l, t, w, h);
    const SpanFiller filler(colour);
    const PenPattern pen = PatternOf(style);
    Extent extent;
    ForEachRow(shape, box, [&](I64 y, I64 half, I64 outer) {
        // A pixel belongs to the outline when a 4-neighbour lies outside the region: beyond the end of
        // its own row, or beyond the narrower row on the outer side.
        const I64 inner = std::min(half - 1, outer);
        const I64 leftFrom = shape.centreLeft - half;
        const I64 leftTo = shape.centreLeft - inner; // Exclusive.
        const I64 rightFrom = shape.centreRight + inner + 1;
        const I64 rightTo = shape.centreRight + half + 1;
        if (style == PenStyle::Solid) {
            FillClippedSpan(p, filler, y, leftFrom, leftTo, extent);
            FillClippedSpan(p, filler, y, rightFrom, rightTo, extent);
        } else {
            StyledOutlineSpan(p, shape, pen, colour, y, leftFrom, leftTo, extent);
            StyledOutlineSpan(p, shape, pen, colour, y, rightFrom, rightTo, extent);
        }
    });
    return extent.Get(p);
}

Rect EllipseFill(Picture& p, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                 const Brush& brush)
{
    // A figure without an outline covers one pixel less to the right and below.
    const I64 l = std::min(left, right);
    const I64 t = std::min(top, bottom);
    const I64 w = std::max(left, right) - l - 1;
    const I64 h = std::max(top, bottom) - t - 1;
    const Rect box = ClipBox(p, l, t, l + w, t + h);
    if (box.Empty())
        return {};
    const EllipseShape shape(l, t, w, h);
    const SpanFiller filler(brush);
    Extent extent;
    ForEachRow(shape, box, [&](I64 y, I64 half, I64) {
        FillClippedSpan(p, filler, y, shape.centreLeft - half, shape.centreRight + half + 1, extent);
    });
    return extent.Get(p);
}

Rect Text(Picture& p, std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t colour,
          std::uint32_t background, bool opaque)
{
    text = text.substr(0, std::min(text.find('\0'), MAX_TEXT_CHARS));
    const Rect line =
        ClipBox(p, x, y, x + static_cast<I64>(text.size()) * Font::CELL_WIDTH, I64{y} + Font::CELL_HEIGHT);
    if (line.Empty())
        return {};
    // Only the characters whose cells reach the visible part of the line.
    const I64 firstChar = (line.left - I64{x}) / Font::CELL_WIDTH;
    const I64 endChar = (line.right - I64{x} + Font::CELL_WIDTH - 1) / Font::CELL_WIDTH;
    for (I64 i = firstChar; i < endChar; ++i) {
        const I64 cellLeft = x + i * Font::CELL_WIDTH;
        const Rect cell = ClipBox(p, cellLeft, line.top, cellLeft + Font::CELL_WIDTH, line.bottom);
        const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if (opaque)
            DrawGlyph<true>(p, cell, cellLeft, y, Font::Glyph(c), colour, background);
        else
            DrawGlyph<false>(p, cell, cellLeft, y, Font::Glyph(c), colour, background);
    }
    return line;
}

Rect Invert(Picture& p, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    const Rect box = ClipBox(p, left, top, right, bottom);
    for (std::int32_t y = box.top; y < box.bottom; ++y)
        ForEachPixel(p.Row(y) + box.left, box.Width(), [](std::uint32_t& pixel, I64) { pixel ^= RGB_MASK; });
    return box;
}

Picture CopyImage(const Picture& p, std::int32_t left, std::int32_t top, std::int32_t width,
                  std::int32_t height)
{
    Picture image(width, height);
    const Rect box = ClipBox(p, left, top, I64{left} + image.width, I64{top} + image.height);
    for (std::int32_t y = box.top; y < box.bottom; ++y)
        std::copy_n(p.Row(y) + box.left, box.Width(), image.Row(y - top) + (box.left - left));
    return image;
}

Rect PutImage(Picture& p, std::int32_t x, std::int32_t y, const Picture& image, std::uint32_t rop)
{
    const Rect box = ClipBox(p, x, y, I64{x} + image.width, I64{y} + image.height);
    if (box.Empty())
        return {};
    switch (rop) {
    case ROP_AND:
        CombineRows(p, box, image, x, y, [](std::uint32_t s, std::uint32_t d) { return s & d; });
        break;
    case ROP_OR:
        CombineRows(p, box, image, x, y, [](std::uint32_t s, std::uint32_t d) { return s | d; });
        break;
    case ROP_XOR:
        CombineRows(p, box, image, x, y, [](std::uint32_t s, std::uint32_t d) { return s ^ d; });
        break;
    case ROP_SOURCE_AND_NOT_DEST:
        CombineRows(p, box, image, x, y, [](std::uint32_t s, std::uint32_t d) { return s & ~d; });
        break;
    default:
        CopyRows(p, box, image, x, y);
        break;
    }
    return box;
}

Rect FillSolid(Picture& p, const Rect& r, std::uint32_t colour)
{
    return FillBox(p, r.left, r.top, r.right, r.bottom, SpanFiller(colour));
}

} // namespace Kit::Raster
