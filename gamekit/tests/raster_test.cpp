#include "gamekit/internal/raster.h"

#include "gamekit/internal/font.h"
#include "gamekit/internal/picture.h"
#include "testing_pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

using Kit::Point;
using Kit::Raster::Brush;
using Kit::Raster::PenStyle;
using Kit::Testing::BoxOf;
using Kit::Testing::ChangedBox;
using Kit::Testing::ExpectPixels;
using Kit::Testing::Filled;
using Kit::Testing::Mask;
using Platform::Picture;
using Platform::Rect;

constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t RED = 0xFF0000;
constexpr std::uint32_t BLUE = 0x0000B0;
constexpr std::uint32_t GREY = 0x808080;
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();

Brush SolidBrush(std::uint32_t colour)
{
    Brush b;
    b.colour = colour;
    return b;
}

std::size_t CountOf(const Picture& p, std::uint32_t colour)
{
    std::size_t n = 0;
    for (std::int32_t y = 0; y < p.height; ++y)
        n += static_cast<std::size_t>(std::count(p.Row(y), p.Row(y) + p.width, colour));
    return n;
}

// Every pixel changed lies in the returned box, and the box lies in the picture.
void ExpectBoxCovers(const Picture& before, const Picture& after, const Rect& box)
{
    const Rect changed = ChangedBox(before, after);
    if (!changed.Empty()) {
        EXPECT_EQ(Platform::Intersect(box, changed), changed) << "changed pixels outside the returned box";
    }
    EXPECT_EQ(Platform::Intersect(box, after.Bounds()), box) << "returned box outside the picture";
}

// ---------------------------------------------------------------------------------------------
// Lines

struct LineCase {
    const char* name;
    Point from;
    Point to;
    bool includeEnd;
    Mask mask;
};

const LineCase LINE_CASES[] = {
    {"horizontal, end excluded",
     {0, 0},
     {5, 0},
     false,
     {"#####...", "........", "........", "........", "........", "........"}},
    {"horizontal, end included",
     {0, 0},
     {5, 0},
     true,
     {"######..", "........", "........", "........", "........", "........"}},
    {"right to left",
     {5, 1},
     {0, 1},
     false,
     {"........", ".#####..", "........", "........", "........", "........"}},
    {"equal ends",
     {3, 3},
     {3, 3},
     false,
     {"........", "........", "........", "........", "........", "........"}},
    {"equal ends, end included",
     {3, 3},
     {3, 3},
     true,
     {"........", "........", "........", "...#....", "........", "........"}},
    {"shallow",
     {0, 0},
     {6, 2},
     false,
     {"##......", "..###...", ".....#..", "........", "........", "........"}},
    {"shallow, end included",
     {0, 0},
     {6, 2},
     true,
     {"##......", "..###...", ".....##.", "........", "........", "........"}},
    {"steep",
     {1, 0},
     {3, 5},
     false,
     {".#......", ".#......", "..#.....", "..#.....", "...#....", "........"}},
    {"steep, end included",
     {1, 0},
     {3, 5},
     true,
     {".#......", ".#......", "..#.....", "..#.....", "...#....", "...#...."}},
    {"vertical upwards",
     {6, 5},
     {6, 1},
     false,
     {"........", "........", "......#.", "......#.", "......#.", "......#."}},
};

TEST(Raster, LineEndPointsAndSlopes)
{
    for (const LineCase& c : LINE_CASES) {
        SCOPED_TRACE(c.name);
        Picture p(8, 6);
        const Picture before = p;
        const Rect box =
            Kit::Raster::Line(p, c.from.x, c.from.y, c.to.x, c.to.y, RED, PenStyle::Solid, c.includeEnd);
        ExpectPixels(p, RED, c.mask);
        EXPECT_EQ(box, ChangedBox(before, p));
    }
}

struct PenCase {
    PenStyle style;
    std::string_view row;
};

constexpr PenCase PEN_CASES[] = {
    {PenStyle::Solid, "########################"},      {PenStyle::Dash, "#########...#########..."},
    {PenStyle::Dot, "##..##..##..##..##..##.."},        {PenStyle::DashDot, "#########...##...#######"},
    {PenStyle::DashDotDot, "#########...##...##...##"}, {PenStyle::Null, "........................"},
};

TEST(Raster, PenStylesRepeatAlongTheLine)
{
    for (const PenCase& c : PEN_CASES) {
        SCOPED_TRACE(static_cast<int>(c.style));
        Picture p(24, 1);
        Kit::Raster::Line(p, 0, 0, 24, 0, RED, c.style, false);
        ExpectPixels(p, RED, {c.row});
    }
}

TEST(Raster, PenPatternRunsOnAroundRectangleCorners)
{
    Picture p(6, 4);
    Kit::Raster::RectangleOutline(p, 0, 0, 6, 4, RED, PenStyle::Dot);
    ExpectPixels(p, RED, {"##..##", "......", "......", "##..##"});
}

// Unclipped walk over every pixel of the line, keeping those inside: what clipping must reproduce.
Picture ReferenceLine(std::int32_t w, std::int32_t h, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                      std::int64_t y2, bool includeEnd)
{
    Picture p(w, h);
    const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
    const std::int64_t du = xMajor ? std::abs(x2 - x1) : std::abs(y2 - y1);
    const std::int64_t dv = xMajor ? std::abs(y2 - y1) : std::abs(x2 - x1);
    const std::int64_t sx = x2 < x1 ? -1 : 1;
    const std::int64_t sy = y2 < y1 ? -1 : 1;
    std::int64_t x = x1;
    std::int64_t y = y1;
    std::int64_t err = du;
    for (std::int64_t i = 0; i < du + (includeEnd ? 1 : 0); ++i) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            p.Row(static_cast<std::int32_t>(y))[x] = RED;
        (xMajor ? x : y) += xMajor ? sx : sy;
        err += 2 * dv;
        if (err >= 2 * du) {
            err -= 2 * du;
            (xMajor ? y : x) += xMajor ? sy : sx;
        }
    }
    return p;
}

TEST(Raster, ClippedLinesKeepTheirPixels)
{
    std::uint32_t seed = 12345;
    const auto next = [&](std::int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(2 * range + 1)) - range;
    };
    for (int i = 0; i < 400; ++i) {
        const std::int32_t range = i % 2 ? 40 : 3000;
        const std::int32_t x1 = next(range) + 8, y1 = next(range) + 6, x2 = next(range) + 8,
                           y2 = next(range) + 6;
        const bool includeEnd = i % 3 == 0;
        SCOPED_TRACE(testing::Message() << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")");
        Picture p(16, 12);
        const Rect box = Kit::Raster::Line(p, x1, y1, x2, y2, RED, PenStyle::Solid, includeEnd);
        const Picture expected = ReferenceLine(16, 12, x1, y1, x2, y2, includeEnd);
        ASSERT_TRUE(Kit::SamePixels(p, expected)) << "actual:\n"
                                                  << Kit::Testing::Render(p, {{'#', RED}}) << "expected:\n"
                                                  << Kit::Testing::Render(expected, {{'#', RED}});
        EXPECT_EQ(box, BoxOf(p, RED));
    }
}

// Lines with both ends inside skip the clipping set-up; in every octant, with and without their end
// point, solid and dashed, they keep the pixels of the plain walk and its box.
TEST(Raster, LinesInsideThePictureMatchTheWalkInEveryOctant)
{
    constexpr std::int32_t W = 40, H = 30;
    constexpr std::uint32_t DASH = 0x1FF; // 9 on, 3 off, from the line's first pixel.
    std::uint32_t seed = 99;
    const auto next = [&](std::int32_t n) { // 0..n-1
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int i = 0; i < 800; ++i) {
        // Octant by the signs of dx and dy and which is longer; every eighth line on an axis or diagonal.
        const std::int32_t major = 1 + next(i % 3 ? 28 : 6);
        std::int32_t minor = i % 8 == 3 ? 0 : i % 8 == 5 ? major : next(major + 1);
        const bool xMajor = i % 2 == 0;
        std::int32_t dx = xMajor ? major : minor, dy = xMajor ? minor : major;
        if (i / 2 % 2)
            dx = -dx;
        if (i / 4 % 2)
            dy = -dy;
        const std::int32_t x1 = (dx < 0 ? -dx : 0) + next(W - std::abs(dx)),
                           y1 = (dy < 0 ? -dy : 0) + next(H - std::abs(dy));
        const std::int32_t x2 = x1 + dx, y2 = y1 + dy;
        const bool includeEnd = i / 8 % 2 == 0;
        SCOPED_TRACE(testing::Message() << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")"
                                        << (includeEnd ? ", end included" : ""));
        ASSERT_TRUE(x1 >= 0 && x1 < W && x2 >= 0 && x2 < W && y1 >= 0 && y1 < H && y2 >= 0 && y2 < H);
        const Picture expected = ReferenceLine(W, H, x1, y1, x2, y2, includeEnd);
        Picture p(W, H);
        const Rect box = Kit::Raster::Line(p, x1, y1, x2, y2, RED, PenStyle::Solid, includeEnd);
        ASSERT_TRUE(Kit::SamePixels(p, expected)) << "actual:\n"
                                                  << Kit::Testing::Render(p, {{'#', RED}}) << "expected:\n"
                                                  << Kit::Testing::Render(expected, {{'#', RED}});
        EXPECT_EQ(box, BoxOf(expected, RED));
        // Dashed: the solid line's pixels in walk order, every one whose step is on in the pattern.
        Picture dashed(W, H);
        EXPECT_EQ(Kit::Raster::Line(dashed, x1, y1, x2, y2, RED, PenStyle::Dash, includeEnd), box);
        const std::int32_t count = major + (includeEnd ? 1 : 0);
        std::size_t onSteps = 0;
        for (std::int32_t k = 0; k < count; ++k) {
            // The walk's k-th pixel: the major coordinate steps by one, the minor as the plain walk has it.
            const std::int32_t u = k, v = (2 * k * minor + major) / (2 * major);
            const std::int32_t x = x1 + (dx < 0 ? -1 : 1) * (xMajor ? u : v);
            const std::int32_t y = y1 + (dy < 0 ? -1 : 1) * (xMajor ? v : u);
            ASSERT_EQ(expected.At(x, y), RED) << "step " << k;
            const bool on = (DASH >> (k % 12)) & 1u;
            onSteps += on ? 1 : 0;
            EXPECT_EQ(dashed.At(x, y), on ? RED : BLACK) << "step " << k;
        }
        EXPECT_EQ(CountOf(dashed, RED), onSteps) << "dashes off the walk";
    }
}

struct FarLineCase {
    const char* name;
    Point farFrom, farTo;   // Ends up to the limits of 32 bits.
    Point nearFrom, nearTo; // The same line through the picture, with ends close by.
};

constexpr FarLineCase FAR_LINE_CASES[] = {
    {"diagonal across the whole range", {INT_MIN32, INT_MIN32}, {INT_MAX32, INT_MAX32}, {0, 0}, {16, 16}},
    {"the longest walked in 64 bits", {-(1 << 29), -(1 << 29)}, {1 << 29, 1 << 29}, {0, 0}, {16, 16}},
    {"just too long for 64 bits", {-(1 << 29) - 1, -(1 << 29) - 1}, {1 << 29, 1 << 29}, {0, 0}, {16, 16}},
    {"slope one half", {-2000000000, -1000000000}, {2000000000, 1000000000}, {0, 0}, {32, 16}},
    {"slope one half, reversed", {2000000000, 1000000000}, {-2000000000, -1000000000}, {32, 16}, {-32, -16}},
    {"steep", {-1000000000, -2000000000}, {1000000000, 2000000000}, {0, 0}, {16, 32}},
    {"vertical", {5, -2000000000}, {5, 2000000000}, {5, 0}, {5, 16}},
    {"one end inside", {3, 4}, {2000000000, 4}, {3, 4}, {100, 4}},
    {"passing the picture by", {-2000000000, 20}, {2000000000, 2000000000}, {0, 20}, {0, 20}},
};

TEST(Raster, LinesWithFarEndsMatchTheirVisiblePart)
{
    for (const FarLineCase& c : FAR_LINE_CASES)
        for (PenStyle style : {PenStyle::Solid, PenStyle::Dot}) {
            SCOPED_TRACE(testing::Message() << c.name << ", style " << static_cast<int>(style));
            Picture far(16, 16);
            Picture near(16, 16);
            const Rect farBox =
                Kit::Raster::Line(far, c.farFrom.x, c.farFrom.y, c.farTo.x, c.farTo.y, RED, style, false);
            const Rect nearBox = Kit::Raster::Line(near, c.nearFrom.x, c.nearFrom.y, c.nearTo.x, c.nearTo.y,
                                                   RED, PenStyle::Solid, false);
            if (style == PenStyle::Solid) {
                EXPECT_TRUE(Kit::SamePixels(far, near)) << Kit::Testing::Render(far, {{'#', RED}});
                EXPECT_EQ(farBox, nearBox);
            } else {
                // The dots fall on the solid line's pixels, about half of them.
                EXPECT_EQ(Platform::Intersect(BoxOf(far, RED), nearBox), BoxOf(far, RED));
                EXPECT_LE(CountOf(far, RED), CountOf(near, RED) / 2 + 2);
                EXPECT_GE(CountOf(far, RED) + 2, CountOf(near, RED) / 2);
            }
        }
}

TEST(Raster, DashPhaseCountsFromTheFarEnd)
{
    // The top side starts at x = -2e9: pixel x has pattern step (x + 2e9) mod 12 = (x + 8) mod 12.
    Picture p(16, 5);
    Kit::Raster::RectangleOutline(p, -2000000000, 3, 2000000000, 2000000000, RED, PenStyle::Dash);
    ExpectPixels(
        p, RED,
        {"................", "................", "................", "#...#########...", "................"});
}

// ---------------------------------------------------------------------------------------------
// Rectangles, polylines and polygons

TEST(Raster, FilledRectangleStopsOnePixelShort)
{
    Picture outline(8, 7);
    Kit::Raster::RectangleOutline(outline, 1, 1, 6, 5, RED, PenStyle::Solid);
    ExpectPixels(outline, RED,
                 {"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........", "........"});
    Picture fill(8, 7);
    Kit::Raster::RectangleFill(fill, 1, 1, 6, 5, SolidBrush(RED));
    ExpectPixels(fill, RED,
                 {"........", ".####...", ".####...", ".####...", "........", "........", "........"});
}

TEST(Raster, RectangleCornersInAnyOrder)
{
    const Rect corners[] = {{0, 0, 10, 10}, {10, 10, 0, 0}, {10, 0, 0, 10}, {0, 10, 10, 0}};
    for (const Rect& c : corners) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        Picture fill(12, 12);
        Kit::Raster::RectangleFill(fill, c.left, c.top, c.right, c.bottom, SolidBrush(RED));
        EXPECT_EQ(BoxOf(fill, RED), (Rect{0, 0, 9, 9}));
        EXPECT_EQ(CountOf(fill, RED), 81u);
        Picture frame(12, 12);
        Kit::Raster::RectangleOutline(frame, c.left, c.top, c.right, c.bottom, RED, PenStyle::Solid);
        EXPECT_EQ(BoxOf(frame, RED), (Rect{0, 0, 10, 10}));
        EXPECT_EQ(CountOf(frame, RED), 36u); // The frame only.
    }
}

TEST(Raster, DegenerateRectanglesDrawNothing)
{
    const Rect cases[] = {{3, 3, 3, 8}, {2, 5, 9, 5}, {4, 4, 4, 4}};
    for (const Rect& c : cases) {
        Picture p(12, 12);
        EXPECT_TRUE(
            Kit::Raster::RectangleOutline(p, c.left, c.top, c.right, c.bottom, RED, PenStyle::Solid).Empty());
        EXPECT_TRUE(Kit::Raster::RectangleFill(p, c.left, c.top, c.right, c.bottom, SolidBrush(RED)).Empty());
        EXPECT_EQ(CountOf(p, RED), 0u);
    }
    Picture p(12, 12); // One pixel wide: the fill has nothing left.
    EXPECT_TRUE(Kit::Raster::RectangleFill(p, 2, 2, 3, 9, SolidBrush(RED)).Empty());
    EXPECT_EQ(CountOf(p, RED), 0u);
}

TEST(Raster, HugeRectangleOutlineAroundThePictureDrawsNothing)
{
    Picture p(16, 16);
    EXPECT_TRUE(Kit::Raster::RectangleOutline(p, -2000000000, -2000000000, 2000000000, 2000000000, RED,
                                              PenStyle::Solid)
                    .Empty());
    EXPECT_EQ(CountOf(p, RED), 0u);
    EXPECT_EQ(Kit::Raster::RectangleOutline(p, INT_MIN32, 3, INT_MAX32, INT_MAX32, RED, PenStyle::Solid),
              (Rect{0, 3, 16, 4}));
    EXPECT_EQ(CountOf(p, RED), 16u);
}

TEST(Raster, OpenPolylineLeavesOutTheClosingSideAndLastPoint)
{
    Picture p(8, 7);
    const Point points[] = {{1, 1}, {6, 1}, {6, 5}, {1, 5}};
    Kit::Raster::Polyline(p, points, RED, PenStyle::Solid);
    ExpectPixels(p, RED,
                 {"........", ".######.", "......#.", "......#.", "......#.", "..#####.", "........"});
    const Point one[] = {{2, 2}};
    EXPECT_TRUE(Kit::Raster::Polyline(p, one, RED, PenStyle::Solid).Empty());
    EXPECT_TRUE(Kit::Raster::Polyline(p, {}, RED, PenStyle::Solid).Empty());
}

struct PolygonCase {
    const char* name;
    std::vector<Point> points;
    Mask mask;
};

const PolygonCase POLYGON_CASES[] = {
    {"triangle: centres on the slanted edge stay out",
     {{0, 0}, {8, 0}, {0, 8}},
     {"#######..", "######...", "#####....", "####.....", "###......", "##.......", "#........", ".........",
      "........."}},
    {"square inside a square, same direction: even-odd leaves a hole",
     {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}, {2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 2}},
     {"########.", "########.", "##....##.", "##....##.", "##....##.", "##....##.", "########.", "########.",
      "........."}},
    {"bowtie crossing itself",
     {{0, 0}, {8, 0}, {0, 8}, {8, 8}},
     {"#######..", ".#####...", "..###....", "...#.....", "...#.....", "..###....", ".#####...", "#######..",
      "........."}},
    {"two points",
     {{1, 1}, {7, 7}},
     {".........", ".........", ".........", ".........", ".........", ".........", ".........", ".........",
      "........."}},
    {"collinear points",
     {{1, 1}, {4, 4}, {7, 7}},
     {".........", ".........", ".........", ".........", ".........", ".........", ".........", ".........",
      "........."}},
};

TEST(Raster, PolygonFillEvenOddPixelCentres)
{
    for (const PolygonCase& c : POLYGON_CASES) {
        SCOPED_TRACE(c.name);
        Picture p(9, 9);
        const Picture before = p;
        const Rect box = Kit::Raster::PolygonFill(p, c.points, SolidBrush(RED));
        ExpectPixels(p, RED, c.mask);
        EXPECT_EQ(box, ChangedBox(before, p));
    }
}

// Even-odd by brute force: a pixel is inside when the ray from its centre to the right crosses the
// outline an odd number of times. Centres have half-integer coordinates, so no ray meets a vertex.
bool CentreInside(std::span<const Point> points, std::int32_t x, std::int32_t y)
{
    const std::int64_t cx2 = 2 * std::int64_t{x} + 1;
    const std::int64_t cy2 = 2 * std::int64_t{y} + 1;
    bool inside = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Point a = points[i];
        Point b = points[(i + 1) % points.size()];
        if (a.y > b.y)
            std::swap(a, b);
        if (cy2 < 2 * std::int64_t{a.y} || cy2 >= 2 * std::int64_t{b.y})
            continue;
        const std::int64_t dy = b.y - a.y;
        // Crossing x > centre x, both sides times 2 dy.
        if (2 * std::int64_t{a.x} * dy + (cy2 - 2 * std::int64_t{a.y}) * (b.x - a.x) > cx2 * dy)
            inside = !inside;
    }
    return inside;
}

TEST(Raster, PolygonFillMatchesPixelCentreTest)
{
    std::uint32_t seed = 99;
    const auto next = [&](std::int32_t lo, std::int32_t hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<Point> points(static_cast<std::size_t>(next(3, 9)));
        for (Point& pt : points)
            pt = {next(-8, 28), next(-8, 24)};
        SCOPED_TRACE(testing::Message() << "round " << round);
        Picture p(20, 16);
        const Rect box = Kit::Raster::PolygonFill(p, points, SolidBrush(RED));
        for (std::int32_t y = 0; y < p.height; ++y)
            for (std::int32_t x = 0; x < p.width; ++x) {
                ASSERT_EQ(p.At(x, y) == RED, CentreInside(points, x, y)) << "pixel " << x << "," << y;
            }
        EXPECT_EQ(box, BoxOf(p, RED));
    }
}

TEST(Raster, PolygonSquareCoversItsCellsExactly)
{
    Picture p(12, 12);
    const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(Kit::Raster::PolygonFill(p, square, SolidBrush(RED)), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(CountOf(p, RED), 100u);
}

TEST(Raster, PolygonWithFarCornersFillsThePicture)
{
    Picture p(16, 16);
    const Point triangle[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
    EXPECT_EQ(Kit::Raster::PolygonFill(p, triangle, SolidBrush(RED)), p.Bounds());
    EXPECT_EQ(CountOf(p, RED), 256u);
    Picture q(16, 16);
    const Point extremes[] = {
        {INT_MIN32, INT_MIN32}, {INT_MAX32, INT_MIN32}, {INT_MAX32, INT_MAX32}, {INT_MIN32, INT_MAX32}};
    EXPECT_EQ(Kit::Raster::PolygonFill(q, extremes, SolidBrush(RED)), q.Bounds());
    EXPECT_EQ(CountOf(q, RED), 256u);
}

TEST(Raster, PolygonWithManyPoints)
{
    // 160 points along the sides of a 40 x 40 square: more than fit the small edge buffer.
    std::vector<Point> points;
    for (std::int32_t i = 0; i < 40; ++i)
        points.push_back({4 + i, 4});
    for (std::int32_t i = 0; i < 40; ++i)
        points.push_back({44, 4 + i});
    for (std::int32_t i = 0; i < 40; ++i)
        points.push_back({44 - i, 44});
    for (std::int32_t i = 0; i < 40; ++i)
        points.push_back({4, 44 - i});
    Picture p(48, 48);
    EXPECT_EQ(Kit::Raster::PolygonFill(p, points, SolidBrush(RED)), (Rect{4, 4, 44, 44}));
    EXPECT_EQ(CountOf(p, RED), 1600u);
}

// ---------------------------------------------------------------------------------------------
// Brushes

TEST(Raster, OpaqueHatchShowsBackgroundInTheGaps)
{
    Picture p = Filled(10, 10, GREY);
    Brush b;
    b.kind = Brush::Kind::Hatch;
    b.hatch = Kit::Raster::Hatch::Cross;
    b.colour = RED;
    b.background = BLUE;
    Kit::Raster::RectangleFill(p, 0, 0, 11, 11, b);
    ExpectPixels(p, {{'#', RED}, {'b', BLUE}},
                 {"##########", "#bbbbbbb#b", "#bbbbbbb#b", "#bbbbbbb#b", "#bbbbbbb#b", "#bbbbbbb#b",
                  "#bbbbbbb#b", "#bbbbbbb#b", "##########", "#bbbbbbb#b"});
}

TEST(Raster, TransparentHatchLeavesGapsAndAlignsToThePicture)
{
    Picture p = Filled(10, 10, GREY);
    Brush b;
    b.kind = Brush::Kind::Hatch;
    b.hatch = Kit::Raster::Hatch::ForwardDiagonal;
    b.colour = RED;
    b.background = BLUE;
    b.opaque = false;
    Kit::Raster::RectangleFill(p, 3, 2, 11, 11, b);
    ExpectPixels(p, {{'#', RED}, {'g', GREY}},
                 {"gggggggggg", "gggggggggg", "gggggggggg", "ggg#gggggg", "gggg#ggggg", "ggggg#gggg",
                  "gggggg#ggg", "ggggggg#gg", "gggggggg#g", "ggggggggg#"});
}

TEST(Raster, MaskBrushPaintsBothColoursEvenWhenTransparent)
{
    Picture p = Filled(8, 4, GREY);
    Brush b;
    b.kind = Brush::Kind::Mask;
    b.mask = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    b.colour = RED;
    b.background = BLUE;
    b.opaque = false;
    Kit::Raster::RectangleFill(p, 0, 0, 9, 5, b);
    ExpectPixels(p, {{'#', RED}, {'b', BLUE}}, {"#b#b#b#b", "b#b#b#b#", "#b#b#b#b", "b#b#b#b#"});
}

// What a brush puts at pixel (x, y) over the colour already there, pixel by pixel from the brush's
// documented patterns: hatches and masks repeat every 8 pixels from the picture's origin.
std::uint32_t BrushPixel(const Brush& b, std::int32_t x, std::int32_t y, std::uint32_t under)
{
    const std::int32_t u = x & 7, v = y & 7;
    bool ink = true;
    if (b.kind == Brush::Kind::Mask) {
        ink = (b.mask[static_cast<std::size_t>(v)] & (0x80 >> u)) != 0;
    } else if (b.kind == Brush::Kind::Hatch) {
        const bool row = v == 0, column = u == 0, forward = u == v, backward = u == 7 - v;
        switch (b.hatch) {
        case Kit::Raster::Hatch::Horizontal:
            ink = row;
            break;
        case Kit::Raster::Hatch::Vertical:
            ink = column;
            break;
        case Kit::Raster::Hatch::ForwardDiagonal:
            ink = forward;
            break;
        case Kit::Raster::Hatch::BackwardDiagonal:
            ink = backward;
            break;
        case Kit::Raster::Hatch::Cross:
            ink = row || column;
            break;
        case Kit::Raster::Hatch::DiagonalCross:
            ink = forward || backward;
            break;
        }
    }
    if (ink)
        return b.colour;
    return b.kind == Brush::Kind::Mask || b.opaque ? b.background : under;
}

// A picture of distinct colours, its padding left as it comes.
Picture Noise(std::int32_t w, std::int32_t h)
{
    Picture p(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            p.Row(y)[x] = (0x010203u * static_cast<std::uint32_t>(x * 31 + y * 7 + 1)) & 0xFFFFFF;
    return p;
}

// Filled rectangles of every width class (single pixels, short, long, whole rows of the stride), clipped
// on every side, against a loop over the pixels; padding included, so no store runs past a row's end.
TEST(Raster, FilledRectanglesMatchAPixelByPixelFill)
{
    std::uint32_t seed = 2027;
    const auto next = [&](std::int32_t lo, std::int32_t hi) { // lo..hi inclusive
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    std::vector<Brush> brushes = {SolidBrush(RED), SolidBrush(BLACK)};
    for (int h = 0; h < 6; ++h)
        for (bool opaque : {true, false}) {
            Brush b = SolidBrush(RED);
            b.kind = Brush::Kind::Hatch;
            b.background = BLUE;
            b.hatch = static_cast<Kit::Raster::Hatch>(h);
            b.opaque = opaque;
            brushes.push_back(b);
        }
    Brush mask = SolidBrush(RED);
    mask.kind = Brush::Kind::Mask;
    mask.mask = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
    mask.background = BLUE;
    mask.opaque = false;
    brushes.push_back(mask);

    const Point sizes[] = {{13, 9}, {32, 6}, {150, 5}}; // 32: rows without padding; 150: spans past 64.
    for (const Point size : sizes)
        for (int i = 0; i < 400; ++i) {
            const std::int32_t w = size.x, h = size.y;
            std::int32_t x1 = next(-4, w + 4), y1 = next(-4, h + 4), x2 = next(-4, w + 4),
                         y2 = next(-4, h + 4);
            if (i % 4 == 0) // Narrow boxes: up to 10 pixels wide.
                x2 = x1 + next(-11, 11);
            if (i % 50 == 7) { // Corners at the ends of the 32-bit range.
                x1 = INT_MIN32;
                y2 = INT_MAX32;
            }
            const Brush& brush = brushes[static_cast<std::size_t>(i) % brushes.size()];
            SCOPED_TRACE(testing::Message()
                         << w << "x" << h << " picture, corners (" << x1 << ", " << y1 << ") (" << x2 << ", "
                         << y2 << "), brush " << i % brushes.size());
            Picture p = Noise(w, h);
            Picture expected = p;
            const std::int64_t left = std::max(std::min(x1, x2), 0);
            const std::int64_t top = std::max(std::min(y1, y2), 0);
            const std::int64_t right = std::min<std::int64_t>(std::int64_t{std::max(x1, x2)} - 1, w);
            const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{std::max(y1, y2)} - 1, h);
            Rect expectedBox;
            if (left < right && top < bottom) {
                expectedBox = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                               static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
                for (std::int32_t y = expectedBox.top; y < expectedBox.bottom; ++y)
                    for (std::int32_t x = expectedBox.left; x < expectedBox.right; ++x)
                        expected.Row(y)[x] = BrushPixel(brush, x, y, expected.Row(y)[x]);
            }
            EXPECT_EQ(Kit::Raster::RectangleFill(p, x1, y1, x2, y2, brush), expectedBox);
            ASSERT_EQ(p.pixels, expected.pixels)
                << "actual:\n"
                << Kit::Testing::Render(p, {{'#', RED}, {'b', BLUE}}) << "expected:\n"
                << Kit::Testing::Render(expected, {{'#', RED}, {'b', BLUE}});
            // The plain fill of a half-open box takes the same path with the box as given.
            if (brush.kind == Brush::Kind::Solid) {
                const Rect r{x1, y1, x2, y2};
                Picture plain = Noise(w, h);
                Picture plainExpected = plain;
                const Rect clipped = Platform::Intersect(r, plain.Bounds());
                for (std::int32_t y = clipped.top; y < clipped.bottom; ++y)
                    for (std::int32_t x = clipped.left; x < clipped.right; ++x)
                        plainExpected.Row(y)[x] = brush.colour;
                EXPECT_EQ(Kit::Raster::FillSolid(plain, r, brush.colour), clipped);
                ASSERT_EQ(plain.pixels, plainExpected.pixels);
            }
        }
}

// ---------------------------------------------------------------------------------------------
// Ellipses

TEST(Raster, EllipseOutlineAndFillShareTheirRegion)
{
    Picture outline(9, 7);
    Kit::Raster::EllipseOutline(outline, 0, 0, 7, 5, RED, PenStyle::Solid);
    ExpectPixels(outline, RED,
                 {".#####...", "#.....#..", "#.....#..", "#.....#..", ".#####...", ".........", "........."});
    Picture fill(9, 7);
    Kit::Raster::EllipseFill(fill, 0, 0, 8, 6, SolidBrush(RED));
    ExpectPixels(fill, RED,
                 {".#####...", "#######..", "#######..", "#######..", ".#####...", ".........", "........."});
}

bool Inside(const Picture& p, std::int32_t x, std::int32_t y, std::uint32_t colour)
{
    return x >= 0 && y >= 0 && x < p.width && y < p.height && p.At(x, y) == colour;
}

TEST(Raster, EllipsesTouchTheirBoxAndAreSymmetric)
{
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1},  {2, 2},  {3, 3},  {4, 4},  {7, 7},
                                                           {8, 8},  {12, 5}, {5, 12}, {13, 2}, {2, 13},
                                                           {16, 9}, {1, 10}, {10, 1}, {30, 3}, {89, 89}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Rect box{1, 1, 1 + w, 1 + h};
        Picture outline(w + 3, h + 3);
        Picture fill(w + 3, h + 3);
        Kit::Raster::EllipseOutline(outline, box.left, box.top, box.right, box.bottom, RED, PenStyle::Solid);
        Kit::Raster::EllipseFill(fill, box.left, box.top, box.right + 1, box.bottom + 1, SolidBrush(RED));
        for (const Picture* p : {&outline, &fill}) {
            EXPECT_EQ(BoxOf(*p, RED), box);
            for (std::int32_t y = box.top; y < box.bottom; ++y)
                for (std::int32_t x = box.left; x < box.right; ++x) {
                    const std::int32_t mx = box.left + box.right - 1 - x;
                    const std::int32_t my = box.top + box.bottom - 1 - y;
                    ASSERT_EQ(p->At(x, y), p->At(mx, y)) << "left-right at " << x << "," << y;
                    ASSERT_EQ(p->At(x, y), p->At(x, my)) << "up-down at " << x << "," << y;
                    if (w == h) {
                        ASSERT_EQ(p->At(x, y), p->At(y, x)) << "diagonal at " << x << "," << y;
                    }
                }
        }
        // The outline is the fill's border: closed (no inner pixel touches the outside) and one pixel thin.
        for (std::int32_t y = 0; y < fill.height; ++y)
            for (std::int32_t x = 0; x < fill.width; ++x) {
                const bool inFill = fill.At(x, y) == RED;
                const bool onOutline = outline.At(x, y) == RED;
                const bool border = inFill && !(Inside(fill, x - 1, y, RED) && Inside(fill, x + 1, y, RED) &&
                                                Inside(fill, x, y - 1, RED) && Inside(fill, x, y + 1, RED));
                ASSERT_EQ(onOutline, border) << "at " << x << "," << y;
            }
    }
}

TEST(Raster, OddEllipseFillHoldsThePixelCentresInside)
{
    // For odd sizes the region is exactly the pixel centres inside the ellipse inscribed in the box.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 7},   {5, 3},   {9, 9}, {13, 5},
                                                           {45, 13}, {89, 89}, {3, 61}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        Picture p(w + 2, h + 2);
        Kit::Raster::EllipseFill(p, 0, 0, w + 1, h + 1, SolidBrush(RED));
        for (std::int32_t y = 0; y < p.height; ++y)
            for (std::int32_t x = 0; x < p.width; ++x) {
                const std::int64_t u = 2 * x + 1 - w; // Twice the distance of the centre from the middle.
                const std::int64_t v = 2 * y + 1 - h;
                const bool inside = u * u * h * h + v * v * w * w <= std::int64_t{w} * w * h * h;
                ASSERT_EQ(p.At(x, y) == RED, inside) << "pixel " << x << "," << y;
            }
    }
}

TEST(Raster, ClippedEllipsesKeepTheirVisiblePixels)
{
    // Each shape drawn into a small picture must match the same shape drawn whole and cropped.
    const Rect boxes[] = {
        {-5, -7, 20, 12}, {3, -20, 13, 4}, {-9, 6, 7, 30}, {10, 8, 31, 17}, {-30, -30, 46, 42}};
    constexpr std::int32_t SHIFT = 40;
    for (const Rect& b : boxes) {
        SCOPED_TRACE(testing::Message() << b.left << "," << b.top << "," << b.right << "," << b.bottom);
        Picture outline(16, 12);
        Picture fill(16, 12);
        Kit::Raster::EllipseOutline(outline, b.left, b.top, b.right, b.bottom, RED, PenStyle::Solid);
        Kit::Raster::EllipseFill(fill, b.left, b.top, b.right, b.bottom, SolidBrush(RED));
        Picture wholeOutline(120, 120);
        Picture wholeFill(120, 120);
        Kit::Raster::EllipseOutline(wholeOutline, b.left + SHIFT, b.top + SHIFT, b.right + SHIFT,
                                    b.bottom + SHIFT, RED, PenStyle::Solid);
        Kit::Raster::EllipseFill(wholeFill, b.left + SHIFT, b.top + SHIFT, b.right + SHIFT, b.bottom + SHIFT,
                                 SolidBrush(RED));
        const Rect window{SHIFT, SHIFT, SHIFT + 16, SHIFT + 12};
        EXPECT_TRUE(Kit::SamePixels(outline, Kit::Testing::Crop(wholeOutline, window)));
        EXPECT_TRUE(Kit::SamePixels(fill, Kit::Testing::Crop(wholeFill, window)));
    }
}

TEST(Raster, EllipsesFarLargerThanThePicture)
{
    Picture fill(16, 16);
    EXPECT_EQ(
        Kit::Raster::EllipseFill(fill, -2000000000, -2000000000, 2000000000, 2000000000, SolidBrush(RED)),
        fill.Bounds());
    EXPECT_EQ(CountOf(fill, RED), 256u);
    Picture around(16, 16);
    EXPECT_TRUE(
        Kit::Raster::EllipseOutline(around, INT_MIN32, INT_MIN32, INT_MAX32, INT_MAX32, RED, PenStyle::Solid)
            .Empty());
    EXPECT_EQ(CountOf(around, RED), 0u);
    // Only the flat top of a huge circle shows: its first row, wider than the picture.
    Picture top(16, 16);
    EXPECT_EQ(Kit::Raster::EllipseOutline(top, -1000000000, 5, 1000000000, 2000000005, RED, PenStyle::Solid),
              (Rect{0, 5, 16, 6}));
    EXPECT_EQ(CountOf(top, RED), 16u);
}

TEST(Raster, EmptyEllipseBoxDrawsNothing)
{
    Picture p(8, 8);
    EXPECT_TRUE(Kit::Raster::EllipseOutline(p, 3, 3, 3, 7, RED, PenStyle::Solid).Empty());
    EXPECT_TRUE(Kit::Raster::EllipseFill(p, 3, 3, 4, 7, SolidBrush(RED)).Empty());
    EXPECT_TRUE(Kit::Raster::EllipseOutline(p, 1, 1, 7, 7, RED, PenStyle::Null).Empty());
    EXPECT_EQ(CountOf(p, RED), 0u);
}

TEST(Raster, DottedEllipseOutlineKeepsToTheSolidOne)
{
    Picture solid(40, 30);
    Picture dotted(40, 30);
    Kit::Raster::EllipseOutline(solid, 2, 3, 38, 27, RED, PenStyle::Solid);
    Kit::Raster::EllipseOutline(dotted, 2, 3, 38, 27, RED, PenStyle::Dot);
    const std::size_t all = CountOf(solid, RED);
    const std::size_t shown = CountOf(dotted, RED);
    EXPECT_GT(shown, all / 3);
    EXPECT_LT(shown, all * 2 / 3);
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
            if (dotted.At(x, y) == RED) {
                ASSERT_EQ(solid.At(x, y), RED);
            }
}

// ---------------------------------------------------------------------------------------------
// Text

TEST(Raster, OpaqueTextSitsOnABoxOfTheBackground)
{
    Picture p = Filled(8, 15, BLUE);
    EXPECT_EQ(Kit::Raster::Text(p, 1, 1, "L", WHITE, BLACK, true), (Rect{1, 1, 7, 14}));
    ExpectPixels(p, {{'#', WHITE}, {'k', BLACK}, {'b', BLUE}},
                 {"bbbbbbbb", "bkkkkkkb", "bkkkkkkb", "b#kkkkkb", "b#kkkkkb", "b#kkkkkb", "b#kkkkkb",
                  "b#kkkkkb", "b#kkkkkb", "b#kkkkkb", "b#kkkkkb", "b#####kb", "bkkkkkkb", "bkkkkkkb",
                  "bbbbbbbb"});
}

TEST(Raster, TransparentTextLeavesTheBackground)
{
    Picture p = Filled(8, 15, BLUE);
    Kit::Raster::Text(p, 1, 1, "L", WHITE, BLACK, false);
    ExpectPixels(p, {{'#', WHITE}, {'b', BLUE}},
                 {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "b#bbbbbb", "b#bbbbbb", "b#bbbbbb", "b#bbbbbb",
                  "b#bbbbbb", "b#bbbbbb", "b#bbbbbb", "b#bbbbbb", "b#####bb", "bbbbbbbb", "bbbbbbbb",
                  "bbbbbbbb"});
}

TEST(Raster, TextIsCutAfter256Characters)
{
    const std::string text(300, 'H');
    Picture p = Filled(300 * Kit::Font::CELL_WIDTH, Kit::Font::CELL_HEIGHT, BLUE);
    EXPECT_EQ(Kit::Raster::Text(p, 0, 0, text, WHITE, BLACK, true),
              (Rect{0, 0, 256 * Kit::Font::CELL_WIDTH, Kit::Font::CELL_HEIGHT}));
    EXPECT_EQ(BoxOf(p, BLUE), (Rect{256 * Kit::Font::CELL_WIDTH, 0, p.width, p.height}));
    EXPECT_EQ(BoxOf(p, WHITE).right, 255 * Kit::Font::CELL_WIDTH + 5); // 'H' ends in the fifth column.
}

TEST(Raster, TextEndsAtTheFirstZero)
{
    Picture p = Filled(40, 13, BLUE);
    EXPECT_EQ(Kit::Raster::Text(p, 0, 0, std::string_view("AB\0CD", 5), WHITE, BLACK, true),
              (Rect{0, 0, 2 * Kit::Font::CELL_WIDTH, 13}));
    EXPECT_EQ(BoxOf(p, BLUE), (Rect{2 * Kit::Font::CELL_WIDTH, 0, 40, 13}));
}

TEST(Raster, CharactersOutsideTheFontShowTheSubstitute)
{
    Picture low(6, 13);
    Picture high(6, 13);
    Kit::Raster::Text(low, 0, 0, "\x01", WHITE, BLACK, true);
    Kit::Raster::Text(high, 0, 0, "\x9F", WHITE, BLACK,
                      true); // A negative char must not index below the table.
    EXPECT_GT(CountOf(low, WHITE), 0u);
    EXPECT_TRUE(Kit::SamePixels(low, high));
}

TEST(Raster, TextClipsPixelByPixel)
{
    Picture whole(18, 13);
    Kit::Raster::Text(whole, 0, 0, "Hg!", WHITE, BLACK, true);
    Picture clipped = Filled(12, 8, BLUE);
    EXPECT_EQ(Kit::Raster::Text(clipped, -4, -5, "Hg!", WHITE, BLACK, true), (Rect{0, 0, 12, 8}));
    EXPECT_TRUE(Kit::SamePixels(clipped, Kit::Testing::Crop(whole, {4, 5, 16, 13})));
}

TEST(Raster, TextFarOutsideDrawsNothing)
{
    Picture p = Filled(16, 16, BLUE);
    const std::string text(300, 'W');
    EXPECT_TRUE(Kit::Raster::Text(p, INT_MAX32 - 5, 0, text, WHITE, BLACK, true).Empty());
    EXPECT_TRUE(Kit::Raster::Text(p, INT_MIN32, 0, text, WHITE, BLACK, true).Empty());
    EXPECT_TRUE(Kit::Raster::Text(p, 0, INT_MIN32, text, WHITE, BLACK, true).Empty());
    EXPECT_EQ(CountOf(p, BLUE), 256u);
}

// ---------------------------------------------------------------------------------------------
// Invert and images

Picture Gradient(std::int32_t w, std::int32_t h)
{
    Picture p(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            p.Row(y)[x] = static_cast<std::uint32_t>(0x010203 * x + 0x030100 * y + 0x10);
    return p;
}

TEST(Raster, InvertFlipsColoursAndTwiceRestores)
{
    const Picture original = Gradient(16, 16);
    Picture p = original;
    EXPECT_EQ(Kit::Raster::Invert(p, 2, 3, 6, 5), (Rect{2, 3, 6, 5}));
    EXPECT_EQ(p.At(2, 3), original.At(2, 3) ^ 0xFFFFFFu);
    EXPECT_EQ(ChangedBox(original, p), (Rect{2, 3, 6, 5}));
    Kit::Raster::Invert(p, 2, 3, 6, 5);
    EXPECT_TRUE(Kit::SamePixels(p, original));
    EXPECT_EQ(Kit::Raster::Invert(p, INT_MIN32, INT_MIN32, INT_MAX32, INT_MAX32), p.Bounds());
    EXPECT_EQ(p.At(15, 15), original.At(15, 15) ^ 0xFFFFFFu);
}

TEST(Raster, CopiedImagePutBackRestoresTheAreaExactly)
{
    const Picture original = Gradient(32, 32);
    Picture p = original;
    const Picture image = Kit::Raster::CopyImage(p, 10, 10, 11, 11);
    ASSERT_EQ(image.width, 11);
    ASSERT_EQ(image.height, 11);
    EXPECT_TRUE(Kit::SamePixels(image, Kit::Testing::Crop(original, {10, 10, 21, 21})));
    Kit::Raster::FillSolid(p, {10, 10, 21, 21}, RED);
    EXPECT_EQ(Kit::Raster::PutImage(p, 10, 10, image, Kit::Raster::ROP_COPY), (Rect{10, 10, 21, 21}));
    EXPECT_TRUE(Kit::SamePixels(p, original));
}

TEST(Raster, CopyImageOutsideThePictureIsBlack)
{
    const Picture p = Filled(8, 8, GREY);
    const Picture image = Kit::Raster::CopyImage(p, -2, 6, 5, 4);
    ExpectPixels(image, {{'g', GREY}, {'k', BLACK}}, {"kkggg", "kkggg", "kkkkk", "kkkkk"});
    EXPECT_EQ(Kit::Raster::CopyImage(p, 3, 3, -4, 2).width, 0);
}

TEST(Raster, PutImageClipsOnEverySide)
{
    Picture p = Filled(5, 5, GREY);
    const Picture red = Filled(4, 4, RED);
    EXPECT_EQ(Kit::Raster::PutImage(p, -2, -1, red, Kit::Raster::ROP_COPY), (Rect{0, 0, 2, 3}));
    EXPECT_EQ(Kit::Raster::PutImage(p, 4, 3, red, Kit::Raster::ROP_COPY), (Rect{4, 3, 5, 5}));
    ExpectPixels(p, RED, {"##...", "##...", "##...", "....#", "....#"});
    EXPECT_TRUE(Kit::Raster::PutImage(p, INT_MAX32, INT_MAX32, red, Kit::Raster::ROP_COPY).Empty());
    EXPECT_TRUE(Kit::Raster::PutImage(p, INT_MIN32, 0, red, Kit::Raster::ROP_COPY).Empty());
}

struct RopCase {
    std::uint32_t rop;
    std::uint32_t source;
    std::uint32_t dest;
    std::uint32_t result;
};

constexpr RopCase ROP_CASES[] = {
    {Kit::Raster::ROP_COPY, 0x0FF00F, 0x00FFF0, 0x0FF00F},
    {Kit::Raster::ROP_AND, 0x0FF00F, 0x00FFF0, 0x00F000},
    {Kit::Raster::ROP_OR, 0x0FF00F, 0x00FFF0, 0x0FFFFF},
    {Kit::Raster::ROP_XOR, 0x0FF00F, 0x00FFF0, 0x0F0FFF},
    {Kit::Raster::ROP_SOURCE_AND_NOT_DEST, 0x0FF00F, 0x00FFF0, 0x0F000F},
    {Kit::Raster::ROP_SOURCE_AND_NOT_DEST, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {Kit::Raster::ROP_XOR, 0x123456, 0x123456, 0x000000},
    {0x00AA0029, 0x0FF00F, 0x00FFF0, 0x0FF00F}, // Unknown operations copy.
};

TEST(Raster, PutImageRasterOperations)
{
    for (const RopCase& c : ROP_CASES) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop << " " << c.source << " " << c.dest);
        Picture p = Filled(3, 1, c.dest);
        Kit::Raster::PutImage(p, 1, 0, Filled(1, 1, c.source), c.rop);
        EXPECT_EQ(p.At(1, 0), c.result);
        EXPECT_EQ(p.At(0, 0), c.dest);
        EXPECT_EQ(p.At(2, 0), c.dest);
    }
}

// Each combination, wherever the image lands, against the picture worked out pixel by pixel: every
// pixel of the image that falls inside combined with the one under it, nothing else changed (the rows'
// padding included), and the returned box exactly the part of the picture the image covers.
struct PutCase {
    const char* name;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    Rect extent;
};

constexpr PutCase PUT_CASES[] = {
    {"inside", 2, 3, 5, 4, {2, 3, 7, 7}},
    {"off the left", -3, 2, 5, 4, {0, 2, 2, 6}},
    {"off the top", 4, -2, 5, 4, {4, 0, 9, 2}},
    {"off the top-left corner", -4, -3, 6, 5, {0, 0, 2, 2}},
    {"past the right", 9, 1, 5, 4, {9, 1, 12, 5}},
    {"past the bottom", 1, 8, 5, 4, {1, 8, 6, 10}},
    {"past the bottom-right corner", 10, 9, 5, 4, {10, 9, 12, 10}},
    {"larger than the picture", -2, -3, 17, 15, {0, 0, 12, 10}},
    {"touching the left edge from outside", -5, 0, 5, 4, {}},
    {"touching the right edge from outside", 12, 0, 5, 4, {}},
    {"touching the top edge from outside", 0, -4, 5, 4, {}},
    {"touching the bottom edge from outside", 0, 10, 5, 4, {}},
    {"far outside", INT_MAX32, INT_MIN32, 5, 4, {}},
    {"empty image", 3, 3, 0, 0, {}},
};

struct Combination {
    std::uint32_t rop;
    std::uint32_t (*combine)(std::uint32_t source, std::uint32_t dest);
};

constexpr Combination COMBINATIONS[] = {
    {Kit::Raster::ROP_COPY, [](std::uint32_t s, std::uint32_t) { return s; }},
    {Kit::Raster::ROP_AND, [](std::uint32_t s, std::uint32_t d) { return s & d; }},
    {Kit::Raster::ROP_OR, [](std::uint32_t s, std::uint32_t d) { return s | d; }},
    {Kit::Raster::ROP_XOR, [](std::uint32_t s, std::uint32_t d) { return s ^ d; }},
    {Kit::Raster::ROP_SOURCE_AND_NOT_DEST, [](std::uint32_t s, std::uint32_t d) { return s & ~d & WHITE; }},
    {0x00AA0029, [](std::uint32_t s, std::uint32_t) { return s; }},
};

TEST(Raster, PutImageMatchesPixelByPixelWherever)
{
    Picture before(12, 10);
    for (std::int32_t y = 0; y < before.height; ++y)
        for (std::int32_t x = 0; x < before.width; ++x)
            before.Row(y)[x] = (0x5A3C96u ^ static_cast<std::uint32_t>(0x0B0705 * x + 0x110D03 * y)) & WHITE;
    for (const PutCase& c : PUT_CASES) {
        const Picture image = Gradient(c.width, c.height);
        for (const Combination& combination : COMBINATIONS) {
            SCOPED_TRACE(testing::Message() << c.name << ", operation " << std::hex << combination.rop);
            Picture expected = before;
            for (std::int32_t y = 0; y < before.height; ++y)
                for (std::int32_t x = 0; x < before.width; ++x) {
                    const std::int64_t ix = std::int64_t{x} - c.x;
                    const std::int64_t iy = std::int64_t{y} - c.y;
                    if (ix >= 0 && ix < image.width && iy >= 0 && iy < image.height)
                        expected.Row(y)[x] = combination.combine(
                            image.At(static_cast<std::int32_t>(ix), static_cast<std::int32_t>(iy)),
                            before.At(x, y));
                }
            Picture p = before;
            EXPECT_EQ(Kit::Raster::PutImage(p, c.x, c.y, image, combination.rop), c.extent);
            const Rect wrong = ChangedBox(expected, p);
            EXPECT_TRUE(wrong.Empty()) << "pixels differ from the pixel-by-pixel result in " << wrong.left
                                       << "," << wrong.top << " to " << wrong.right << "," << wrong.bottom;
            EXPECT_TRUE(!wrong.Empty() || p.pixels == expected.pixels) << "the rows' padding was written";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Returned boxes

struct BoxCase {
    const char* name;
    bool exact; // Every pixel of the returned box changes; otherwise the box need only cover the changes.
    std::function<Rect(Picture&)> draw;
};

Brush HatchBrush()
{
    Brush b;
    b.kind = Brush::Kind::Hatch;
    b.hatch = Kit::Raster::Hatch::DiagonalCross;
    b.colour = RED;
    b.background = BLUE;
    return b;
}

const Point HEXAGON[] = {{-4, 6}, {2, -3}, {12, -3}, {18, 6}, {12, 15}, {2, 15}};
const Point ZIGZAG[] = {{-3, 2}, {9, 14}, {14, -5}};

const BoxCase BOX_CASES[] = {
    {"plot", true, [](Picture& p) { return Kit::Raster::Plot(p, 5, 5, RED); }},
    {"plot outside", true, [](Picture& p) { return Kit::Raster::Plot(p, -1, 3, RED); }},
    {"line", true,
     [](Picture& p) { return Kit::Raster::Line(p, -5, 3, 20, 9, RED, PenStyle::Solid, false); }},
    {"dashed line", false,
     [](Picture& p) { return Kit::Raster::Line(p, 0, 15, 15, 0, RED, PenStyle::Dash, true); }},
    {"outline", true,
     [](Picture& p) { return Kit::Raster::RectangleOutline(p, -3, -3, 10, 8, RED, PenStyle::Solid); }},
    {"dash-dot outline off the corner", false,
     [](Picture& p) { return Kit::Raster::RectangleOutline(p, 2, 2, 30, 30, RED, PenStyle::DashDot); }},
    {"hatched fill", true,
     [](Picture& p) { return Kit::Raster::RectangleFill(p, -3, 4, 9, 40, HatchBrush()); }},
    {"polyline", true, [](Picture& p) { return Kit::Raster::Polyline(p, ZIGZAG, RED, PenStyle::Solid); }},
    {"hexagon", true, [](Picture& p) { return Kit::Raster::PolygonFill(p, HEXAGON, SolidBrush(RED)); }},
    {"ellipse outline", true,
     [](Picture& p) { return Kit::Raster::EllipseOutline(p, -6, -4, 10, 12, RED, PenStyle::Solid); }},
    {"ellipse fill", true,
     [](Picture& p) { return Kit::Raster::EllipseFill(p, 5, 5, 30, 20, SolidBrush(RED)); }},
    {"opaque text", true, [](Picture& p) { return Kit::Raster::Text(p, 10, 9, "Wy", WHITE, BLACK, true); }},
    {"transparent text", false,
     [](Picture& p) { return Kit::Raster::Text(p, 10, 9, "Wy", WHITE, BLACK, false); }},
    {"invert", true, [](Picture& p) { return Kit::Raster::Invert(p, 3, 3, 9, 9); }},
    {"image", true,
     [](Picture& p) { return Kit::Raster::PutImage(p, 12, 12, Filled(6, 6, RED), Kit::Raster::ROP_COPY); }},
    {"solid fill", true,
     [](Picture& p) {
         return Kit::Raster::FillSolid(p, {-5, -5, 3, 3}, RED);
     }},
};

TEST(Raster, ReturnedBoxesCoverTheChangedPixels)
{
    for (const BoxCase& c : BOX_CASES) {
        SCOPED_TRACE(c.name);
        const Picture before = Filled(16, 16, GREY);
        Picture p = before;
        const Rect box = c.draw(p);
        ExpectBoxCovers(before, p, box);
        if (c.exact) {
            EXPECT_EQ(box, ChangedBox(before, p));
        }
    }
}

} // namespace
