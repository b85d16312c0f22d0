// Drawing at coordinates near the limits of 32 bits, and with radii that reach past them: nothing
// outside the picture is touched, and what shows inside is what a like figure at moderate coordinates
// shows. The address build runs these with the undefined-behaviour checks, which stop at any overflow.
#include "gamekit/graph.h"

#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/internal/raster.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Platform::Picture;
using Platform::Rect;

constexpr std::int32_t MAX32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MIN32 = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t MAXU32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t TWO_31 = std::int64_t{1} << 31;

constexpr std::uint32_t RED = 0xFF0000;
// Put into the padding of every row before drawing; it must still be there afterwards.
constexpr std::uint32_t GUARD = 0x5A5A5A;

// Both picture sizes leave padding at the end of every row: 13 of 16 and 61 of 64 pixels.
constexpr std::int32_t RASTER_W = 13, RASTER_H = 11;
constexpr std::int32_t GRAPH_W = 61, GRAPH_H = 45;

Picture Guarded(std::int32_t width, std::int32_t height)
{
    Picture p(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        std::fill(p.Row(y) + width, p.Row(y) + p.stride, GUARD);
    return p;
}

void ExpectPaddingUntouched(const Picture& p, std::uint32_t padding)
{
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = p.width; x < p.stride; ++x)
            ASSERT_EQ(p.Row(y)[x], padding) << "padding written at " << x << "," << y;
}

// ---------------------------------------------------------------------------------------------------
// Straight through the rasterizer

// The pixel (x, y) has its centre inside the ellipse inscribed in the odd-sized box (left, top, w, h).
// Exact in 128 bits for any box of a 32-bit radius.
bool CentreInside(std::int64_t x, std::int64_t y, std::int64_t left, std::int64_t top, std::int64_t w,
                  std::int64_t h)
{
    using U128 = unsigned __int128;
    const __int128 u = __int128{2} * (x - left) + 1 - w; // Twice the centre's distance from the middle.
    const __int128 v = __int128{2} * (y - top) + 1 - h;
    if (u < -w || u > w || v < -h || v > h)
        return false;
    const U128 uu = static_cast<U128>(u < 0 ? -u : u);
    const U128 vv = static_cast<U128>(v < 0 ? -v : v);
    const U128 ww = static_cast<U128>(w);
    const U128 hh = static_cast<U128>(h);
    return uu * uu * hh * hh <= ww * ww * (hh * hh - vv * vv); // Each side stays below 2^128.
}

// Odd sizes, so that the shape is exactly the pixel centres inside the inscribed ellipse.
struct FarEllipseCase {
    const char* name;
    std::int64_t left, top, w, h;
    bool shows; // Some of it lies in the picture.
};

// The region of Graph.Disc(x, y, r): from x - r, 2r - 1 wide.
constexpr FarEllipseCase DiscAt(const char* name, std::int64_t x, std::int64_t y, std::int64_t r, bool shows)
{
    return {name, x - r, y - r, 2 * r - 1, 2 * r - 1, shows};
}

const FarEllipseCase FAR_ELLIPSES[] = {
    DiscAt("left tip of a circle of radius INT_MAX at x INT_MAX", MAX32, 5, MAX32, true),
    DiscAt("right tip of one at x INT_MIN + 8", MIN32 + 8, 5, MAX32, true),
    DiscAt("top of one at y INT_MAX", 6, MAX32, MAX32, true),
    DiscAt("bottom of one at y INT_MIN + 10", 6, MIN32 + 10, MAX32, true),
    // Centres 2.1e9 and 2e9 away, the arcs crossing the picture slantwise.
    DiscAt("arc of one far up and left", -1500000000, -1500000000, 2121320354, true),
    DiscAt("arc of one far down and right", 1200000000, 1600000000, 1999999993, true),
    DiscAt("around the whole picture", -1, -1, TWO_31, true),
    {"flat, as wide as 32 bits allow", -TWO_31 + 6, 3, 2 * TWO_31 - 1, 5, true},
    {"thin, as tall as 32 bits allow", 4, -TWO_31 + 5, 5, 2 * TWO_31 - 1, true},
    DiscAt("small, right of INT_MAX", MAX32 + std::int64_t{8}, 5, 10, false),
    DiscAt("small, left of INT_MIN", MIN32 - std::int64_t{8}, 5, 10, false),
    DiscAt("small, below INT_MAX", 6, MAX32 + std::int64_t{8}, 10, false),
};

TEST(FarCoordinates, RasterEllipsesShowExactlyTheirVisiblePart)
{
    for (const FarEllipseCase& c : FAR_ELLIPSES) {
        SCOPED_TRACE(c.name);
        // Outline and fill of one region: the outline box is the region's, the fill's one larger.
        Picture outline = Guarded(RASTER_W, RASTER_H);
        Picture fill = Guarded(RASTER_W, RASTER_H);
        const Rect outlineBox = Kit::Raster::EllipseOutline(outline, c.left, c.top, c.left + c.w, c.top + c.h,
                                                            RED, Kit::Raster::PenStyle::Solid);
        const Rect fillBox = Kit::Raster::EllipseFill(fill, c.left, c.top, c.left + c.w + 1, c.top + c.h + 1,
                                                      Kit::Raster::Brush{.colour = RED});
        ExpectPaddingUntouched(outline, GUARD);
        ExpectPaddingUntouched(fill, GUARD);
        EXPECT_EQ(outlineBox, Kit::Testing::BoxOf(outline, RED));
        EXPECT_EQ(fillBox, Kit::Testing::BoxOf(fill, RED));
        EXPECT_EQ(!fillBox.Empty(), c.shows);

        // The outline is the region's border: its pixels with a 4-neighbour outside.
        const auto inside = [&](std::int64_t x, std::int64_t y) {
            return CentreInside(x, y, c.left, c.top, c.w, c.h);
        };
        for (std::int32_t y = 0; y < RASTER_H; ++y)
            for (std::int32_t x = 0; x < RASTER_W; ++x) {
                const bool in = inside(x, y);
                const bool border =
                    in && !(inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1));
                ASSERT_EQ(fill.At(x, y) == RED, in) << "fill at " << x << "," << y << "\n"
                                                    << Kit::Testing::Render(fill, {{'#', RED}});
                ASSERT_EQ(outline.At(x, y) == RED, border) << "outline at " << x << "," << y << "\n"
                                                           << Kit::Testing::Render(outline, {{'#', RED}});
            }

        // Clipped at the picture's edge, or seen through a larger picture: the same pixels.
        constexpr std::int32_t SHIFT_X = 7, SHIFT_Y = 5;
        Picture larger(RASTER_W + SHIFT_X, RASTER_H + SHIFT_Y);
        Kit::Raster::EllipseOutline(larger, c.left + SHIFT_X, c.top + SHIFT_Y, c.left + c.w + SHIFT_X,
                                    c.top + c.h + SHIFT_Y, RED, Kit::Raster::PenStyle::Solid);
        EXPECT_TRUE(Kit::SamePixels(
            Kit::Testing::Crop(larger, {SHIFT_X, SHIFT_Y, SHIFT_X + RASTER_W, SHIFT_Y + RASTER_H}), outline));
    }
}

TEST(FarCoordinates, RasterLinesPast32Bits)
{
    // Ends as far as a 32-bit centre and radius reach: the flat ellipses of the second build.
    struct FarLine {
        std::int64_t x1, y1, x2, y2;
        std::int32_t nx1, ny1, nx2, ny2; // The same line with ends close by.
    };
    const FarLine lines[] = {
        {5, -2 * TWO_31, 5, 2 * TWO_31, 5, -1, 5, RASTER_H},
        {0, 4, 2 * TWO_31 - 2, 4, 0, 4, RASTER_W, 4},
        {0, 4, -2 * TWO_31, 4, 0, 4, -1, 4},
        {-2 * TWO_31, -2 * TWO_31, 2 * TWO_31, 2 * TWO_31, -1, -1, RASTER_H, RASTER_H},
    };
    for (const FarLine& l : lines) {
        SCOPED_TRACE(testing::Message()
                     << "(" << l.x1 << ", " << l.y1 << ") to (" << l.x2 << ", " << l.y2 << ")");
        Picture far = Guarded(RASTER_W, RASTER_H);
        Picture near = Guarded(RASTER_W, RASTER_H);
        const Rect farBox =
            Kit::Raster::Line(far, l.x1, l.y1, l.x2, l.y2, RED, Kit::Raster::PenStyle::Solid, true);
        const Rect nearBox =
            Kit::Raster::Line(near, l.nx1, l.ny1, l.nx2, l.ny2, RED, Kit::Raster::PenStyle::Solid, true);
        ExpectPaddingUntouched(far, GUARD);
        EXPECT_TRUE(Kit::SamePixels(far, near)) << Kit::Testing::Render(far, {{'#', RED}});
        EXPECT_EQ(farBox, nearBox);
        EXPECT_FALSE(farBox.Empty());
    }
}

// ---------------------------------------------------------------------------------------------------
// Through the graph module

class FarGraph : public testing::Test {
protected:
    void SetUp() override
    {
        NullPlatform::Reset();
        ASSERT_TRUE(Graph::Init(0, 0, GRAPH_W, GRAPH_H));
    }
    void TearDown() override { Graph::Exit(); }

    // Something to draw over, so that images carry more than one colour.
    static void Scene()
    {
        Graph::ClearScreen(0);
        Graph::Disc(20, 20, 15, 14);
        Graph::Rectangle(40, 5, 58, 30, 2, true);
        Graph::RawOutText(2, 30, 15, "Far");
    }
    // The picture after the scene and then the calls.
    static Picture Drawn(const std::function<void()>& calls)
    {
        Scene();
        calls();
        return Kit::GraphTesting::CopyPicture();
    }
};

struct FarCall {
    const char* name;
    std::function<void()> far;
    std::function<void()> moderate; // Shows the same inside the picture.
};

void Nothing() {}

void ImageRoundTrip(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2)
{
    Graph::Image image = 0;
    Graph::GetImage(x1, y1, x2, y2, image);
    Graph::PutImage(3, 2, image, Graph::_GPSET);
    Graph::DelImage(image);
}

const std::vector<FarCall>& FarCalls()
{
    using namespace Graph;
    constexpr std::int32_t W = GRAPH_W, H = GRAPH_H;
    static const std::vector<FarCall> calls = {
        {"ellipse right of INT_MAX", [] { Ellipse(MAX32 - 2, 20, 10, 5, 13, false); }, Nothing},
        {"disc right of INT_MAX", [] { Ellipse(MAX32 - 2, 20, 10, 5, 13, true); }, Nothing},
        {"circle left of INT_MIN", [] { Circle(MIN32 + 2, 20, 10, 13); }, Nothing},
        {"disc at INT_MIN, INT_MIN", [] { Disc(MIN32, MIN32, 10, 13); }, Nothing},
        {"circle below INT_MAX", [] { Circle(30, MAX32, 3, 13); }, Nothing},
        {"left tip of a circle of radius INT_MAX", [] { Circle(MAX32, 20, MAX32, 13); },
         [] { Circle(10000, 20, 10000, 13); }},
        {"left tip of a disc of radius INT_MAX", [] { Disc(MAX32, 20, MAX32, 13); },
         [] { Disc(10000, 20, 10000, 13); }},
        {"right tip of a circle of radius INT_MAX", [] { Circle(MIN32 + 40, 20, MAX32, 13); },
         [] { Circle(39 - 10000, 20, 10000, 13); }},
        {"top of a circle of radius INT_MAX", [] { Circle(30, MAX32, MAX32, 13); },
         [] { Circle(30, 10000, 10000, 13); }},
        {"bottom of a disc of radius INT_MAX", [] { Disc(30, MIN32 + 30, MAX32, 13); },
         [] { Disc(30, 29 - 10000, 10000, 13); }},
        {"circle of radius INT_MAX around the picture", [] { Circle(30, 20, MAX32, 13); }, Nothing},
        {"circle of radius INT_MIN around the picture", [] { Circle(30, 20, MIN32, 13); }, Nothing},
        {"disc of radius INT_MAX over the picture", [] { Disc(30, 20, MAX32, 13); },
         [] { Rectangle(-5, -5, W + 5, H + 5, 13, true); }},
        {"ellipse of radii INT_MIN over the picture", [] { Ellipse(30, 20, MIN32, MIN32, 13, true); },
         [] { Rectangle(-5, -5, W + 5, H + 5, 13, true); }},
        {"line across the whole range", [] { Line(MIN32, MIN32, MAX32, MAX32, 13); },
         [] { Line(-1, -1, H + 1, H + 1, 13); }},
        {"line from INT_MAX back to INT_MIN", [] { Line(MAX32, 7, MIN32, 7, 13); },
         [] { Line(W, 7, -1, 7, 13); }},
        {"hline across the whole range", [] { HLine(MIN32, 9, MAX32, 13); }, [] { HLine(-1, 9, W, 13); }},
        {"line beyond INT_MAX", [] { Line(MAX32, MAX32, MAX32 - 1, MAX32, 13); }, Nothing},
        {"plots at the corners of the range",
         [] {
             Plot(MAX32, MIN32, 13);
             Plot(MIN32, MAX32, 13);
             Plot(MAX32, MAX32, 13);
         },
         Nothing},
        {"filled rectangle over the whole range", [] { Rectangle(MIN32, MIN32, MAX32, MAX32, 13, true); },
         [] { Rectangle(-5, -5, W + 5, H + 5, 13, true); }},
        {"rectangle outline across the range", [] { Rectangle(MIN32, 3, MAX32, 10, 13, false); },
         [] { Rectangle(-5, 3, W + 5, 10, 13, false); }},
        {"rectangle outline around the picture", [] { Rectangle(MAX32, MAX32, MIN32, MIN32, 13, false); },
         Nothing},
        {"polygon with far corners",
         [] {
             const std::int32_t xs[] = {-2000000000, 2000000000, -2000000000};
             const std::int32_t ys[] = {-1000000000, 1000000000, 1000000000};
             Polygon(3, xs, ys, 13, true);
         },
         [] {
             const std::int32_t xs[] = {-200, 200, -200};
             const std::int32_t ys[] = {-100, 100, 100};
             Polygon(3, xs, ys, 13, true);
         }},
        {"polygon over the whole range",
         [] {
             const std::int32_t xs[] = {MIN32, MAX32, MAX32, MIN32};
             const std::int32_t ys[] = {MIN32, MIN32, MAX32, MAX32};
             Polygon(4, xs, ys, 13, true);
         },
         [] { Rectangle(-5, -5, W + 5, H + 5, 13, true); }},
        {"open polyline through far points",
         [] {
             const std::int32_t xs[] = {MIN32, MAX32, MAX32};
             const std::int32_t ys[] = {5, 5, MAX32};
             Polygon(3, xs, ys, 13, false);
         },
         [] { HLine(-1, 5, W, 13); }},
        {"text at the ends of the range",
         [] {
             RawOutText(MAX32 - 5, 0, 15, "Score 1234");
             RawOutText(MIN32, 3, 15, std::string(256, 'W'));
             RawOutText(0, MAX32, 15, "Score");
             RawOutText(5, MIN32, 15, "Score");
         },
         Nothing},
        {"images put at the ends of the range",
         [] {
             Image image = 0;
             GetImage(10, 10, 30, 30, image);
             PutImage(MAX32, MAX32, image, _GPSET);
             PutImage(MAX32 - 3, 0, image, _GXOR);
             PutImage(MIN32, 0, image, _GPSET);
             PutImage(0, MIN32 + 5, image, _GOR);
             DelImage(image);
         },
         Nothing},
        {"image got from far corners", [] { ImageRoundTrip(MAXU32, MAXU32, 0x80000000u, 30); },
         [] { ImageRoundTrip(W - 1, H - 1, W - 1, 30); }},
    };
    return calls;
}

TEST_F(FarGraph, FarCallsShowWhatModerateOnesShow)
{
    for (const FarCall& call : FarCalls()) {
        SCOPED_TRACE(call.name);
        const Picture far = Drawn(call.far);
        const Picture moderate = Drawn(call.moderate);
        ExpectPaddingUntouched(far, 0);
        EXPECT_TRUE(Kit::SamePixels(far, moderate))
            << "far:\n"
            << Kit::Testing::Render(far, {{'#', RED}}) << "moderate:\n"
            << Kit::Testing::Render(moderate, {{'#', RED}});
    }
    EXPECT_EQ(Kit::GraphTesting::ImageCount(), 0u);
}

} // namespace
