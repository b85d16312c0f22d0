// Our rasterizer beside an optimised 2D library (pixman) on the same 1024 x 760 picture, for the
// primitives both have: filled rectangles, a filled hexagon (non-antialiased triangles there),
// a disc (tessellated into triangles there) and a text of 300 characters (one-bit glyphs there).
// Each pair runs on the same places in the same order.
#include "gamekit/internal/font.h"
#include "gamekit/internal/picture.h"
#include "gamekit/internal/raster.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t W = 1024;
constexpr std::int32_t H = 760;
constexpr std::uint32_t COLOUR = 0x00C08040;

Platform::Picture& Ours()
{
    static Platform::Picture picture(W, H);
    return picture;
}

// The reference draws into the very same picture, so that both meet the same memory: a buffer of
// its own would lie on other pages, and a whole-picture fill runs at the speed of memory.
pixman_image_t* Theirs()
{
    static pixman_image_t* image = pixman_image_create_bits(
        PIXMAN_x8r8g8b8, W, H, Ours().pixels.data(), Ours().stride * static_cast<int>(sizeof(std::uint32_t)));
    return image;
}

pixman_image_t* SolidSource()
{
    static const pixman_color_t colour = {0xC0C0, 0x8080, 0x4040, 0xFFFF};
    static pixman_image_t* source = pixman_image_create_solid_fill(&colour);
    return source;
}

Kit::Raster::Brush Solid()
{
    Kit::Raster::Brush b;
    b.colour = COLOUR;
    return b;
}

struct Place {
    std::int32_t x, y;
};

// The places a run takes in turn, worked out before timing: the loop then costs both sides a load, not
// the divisions that make the places, which would be a fair share of a small fill's time.
class Places {
public:
    explicit Places(std::int32_t margin)
    {
        for (std::int64_t i = 1; i <= static_cast<std::int64_t>(SIZE); ++i)
            at_.push_back({static_cast<std::int32_t>(margin + (i * 37) % (W - 2 * margin)),
                           static_cast<std::int32_t>(margin + (i * 11) % (H - 2 * margin))});
    }
    Place Next() { return at_[next_++ & (SIZE - 1)]; }

private:
    static constexpr std::size_t SIZE = 4096; // A power of two: the turn is a mask.
    std::vector<Place> at_;
    std::size_t next_ = 0;
};

// --- Filled rectangles ------------------------------------------------------------------------

void OursRectangle(benchmark::State& state)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::int32_t margin = side >= H ? 0 : side;
    const Kit::Raster::Brush brush = Solid();
    Places places(margin);
    for (auto _ : state) {
        const Place p = side >= H ? Place{0, 0} : places.Next();
        // Filled rectangles cover one pixel less than their corners: side x side pixels.
        benchmark::DoNotOptimize(
            Kit::Raster::RectangleFill(Ours(), p.x, p.y, p.x + side + 1, p.y + side + 1, brush));
    }
    state.SetItemsProcessed(state.iterations());
}

void TheirsRectangle(benchmark::State& state)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::int32_t margin = side >= H ? 0 : side;
    const pixman_color_t colour = {0xC0C0, 0x8080, 0x4040, 0xFFFF};
    Places places(margin);
    for (auto _ : state) {
        const Place p = side >= H ? Place{0, 0} : places.Next();
        const pixman_rectangle16_t r = {static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y),
                                        static_cast<std::uint16_t>(std::min(side, W)),
                                        static_cast<std::uint16_t>(std::min(side, H))};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, Theirs(), &colour, 1, &r);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(OursRectangle)->Arg(3)->Arg(20)->Arg(W);
BENCHMARK(TheirsRectangle)->Arg(3)->Arg(20)->Arg(W);

// --- Polygons: a hexagon of side 18 and a disc of radius 45 -----------------------------------------

std::vector<Kit::Point> RegularPolygon(int corners, double radius)
{
    std::vector<Kit::Point> points;
    for (int k = 0; k < corners; ++k)
        points.push_back({static_cast<std::int32_t>(std::lround(radius * std::cos(2 * M_PI * k / corners))),
                          static_cast<std::int32_t>(std::lround(radius * std::sin(2 * M_PI * k / corners)))});
    return points;
}

pixman_fixed_t Fixed(std::int32_t v)
{
    return pixman_int_to_fixed(v);
}

// The polygon as a fan of non-antialiased triangles around its first corner.
void TheirsFan(const std::vector<Kit::Point>& shape, Place at)
{
    std::array<pixman_triangle_t, 64> triangles{};
    const std::size_t n = shape.size() - 2;
    for (std::size_t k = 0; k < n; ++k) {
        triangles[k].p1 = {Fixed(at.x + shape[0].x), Fixed(at.y + shape[0].y)};
        triangles[k].p2 = {Fixed(at.x + shape[k + 1].x), Fixed(at.y + shape[k + 1].y)};
        triangles[k].p3 = {Fixed(at.x + shape[k + 2].x), Fixed(at.y + shape[k + 2].y)};
    }
    pixman_composite_triangles(PIXMAN_OP_OVER, SolidSource(), Theirs(), PIXMAN_a1, 0, 0, 0, 0,
                               static_cast<int>(n), triangles.data());
}

// The shape drawn by the reference at the places kept margin from the edges, one after the other.
void RunTheirsFan(benchmark::State& state, const std::vector<Kit::Point>& shape, std::int32_t margin)
{
    Places places(margin);
    for (auto _ : state)
        TheirsFan(shape, places.Next());
    state.SetItemsProcessed(state.iterations());
}

void OursHexagon(benchmark::State& state)
{
    const std::vector<Kit::Point> shape = RegularPolygon(6, 18);
    const Kit::Raster::Brush brush = Solid();
    Places places(20);
    for (auto _ : state) {
        const Place p = places.Next();
        std::array<Kit::Point, 6> hex{};
        for (int k = 0; k < 6; ++k)
            hex[k] = {p.x + shape[k].x, p.y + shape[k].y};
        benchmark::DoNotOptimize(Kit::Raster::PolygonFill(Ours(), hex, brush));
    }
    state.SetItemsProcessed(state.iterations());
}

void TheirsHexagon(benchmark::State& state)
{
    RunTheirsFan(state, RegularPolygon(6, 18), 20);
}

void OursDisc(benchmark::State& state)
{
    const Kit::Raster::Brush brush = Solid();
    Places places(46);
    for (auto _ : state) {
        const Place p = places.Next();
        benchmark::DoNotOptimize(
            Kit::Raster::EllipseFill(Ours(), p.x - 45, p.y - 45, p.x + 45, p.y + 45, brush));
    }
    state.SetItemsProcessed(state.iterations());
}

void TheirsDisc(benchmark::State& state)
{
    RunTheirsFan(state, RegularPolygon(64, 45), 46);
}

BENCHMARK(OursHexagon);
BENCHMARK(TheirsHexagon);
BENCHMARK(OursDisc);
BENCHMARK(TheirsDisc);

// --- Text of 300 characters -------------------------------------------------------------------------

std::string Text300()
{
    std::string text;
    for (int k = 0; k < 300; ++k)
        text.push_back(static_cast<char>('!' + k % 90));
    return text;
}

void OursText(benchmark::State& state)
{
    const std::string text = Text300();
    std::int64_t i = 0;
    for (auto _ : state) {
        ++i;
        benchmark::DoNotOptimize(Kit::Raster::Text(Ours(), 0, static_cast<std::int32_t>((i * 13) % (H - 13)),
                                                   text, 0xFFFFFF, 0, true));
    }
    state.SetItemsProcessed(state.iterations());
}

// The same glyphs as one-bit images in the library's glyph cache; the box behind the text is a fill.
struct GlyphCache {
    pixman_glyph_cache_t* cache = pixman_glyph_cache_create();
    std::array<const void*, 128> glyphs{};
    std::vector<std::vector<std::uint32_t>> bits;

    GlyphCache()
    {
        pixman_glyph_cache_freeze(cache);
        for (int c = 32; c < 127; ++c) {
            std::vector<std::uint32_t> rows(Kit::Font::CELL_HEIGHT);
            const std::uint8_t* glyph = Kit::Font::Glyph(static_cast<unsigned char>(c));
            for (int y = 0; y < Kit::Font::CELL_HEIGHT; ++y) {
                // a1 images are little-endian bit order on this machine: bit 0 is the leftmost.
                std::uint32_t row = 0;
                for (int x = 0; x < Kit::Font::CELL_WIDTH; ++x)
                    if ((glyph[y] & (0x80 >> x)) != 0)
                        row |= 1u << x;
                rows[static_cast<std::size_t>(y)] = row;
            }
            bits.push_back(std::move(rows));
            pixman_image_t* image = pixman_image_create_bits(PIXMAN_a1, Kit::Font::CELL_WIDTH,
                                                             Kit::Font::CELL_HEIGHT, bits.back().data(), 4);
            glyphs[static_cast<std::size_t>(c)] = pixman_glyph_cache_insert(
                cache, this, reinterpret_cast<void*>(static_cast<std::uintptr_t>(c)), 0, 0, image);
            pixman_image_unref(image);
        }
        pixman_glyph_cache_thaw(cache);
    }
};

void TheirsText(benchmark::State& state)
{
    static GlyphCache font;
    const std::string text = Text300();
    std::vector<pixman_glyph_t> glyphs(text.size());
    const pixman_color_t black = {0, 0, 0, 0xFFFF};
    std::int64_t i = 0;
    for (auto _ : state) {
        const int y = static_cast<int>((++i * 13) % (H - 13));
        const pixman_rectangle16_t box = {
            0, static_cast<std::int16_t>(y),
            static_cast<std::uint16_t>(std::min<std::size_t>(W, text.size() * 6)), Kit::Font::CELL_HEIGHT};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, Theirs(), &black, 1, &box);
        for (std::size_t k = 0; k < text.size(); ++k)
            glyphs[k] = {static_cast<int>(k) * Kit::Font::CELL_WIDTH, y,
                         font.glyphs[static_cast<unsigned char>(text[k])]};
        pixman_composite_glyphs(PIXMAN_OP_OVER, SolidSource(), Theirs(), PIXMAN_a1, 0, 0, 0, y, 0, y,
                                box.width, box.height, font.cache, static_cast<int>(glyphs.size()),
                                glyphs.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(OursText);
BENCHMARK(TheirsText);

} // namespace

BENCHMARK_MAIN();
