// Rasterizer throughput on a 1024 x 760 picture, for the primitives the games draw most.
#include "gamekit/internal/raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t W = 1024;
constexpr std::int32_t H = 760;

Kit::Picture& Target()
{
    static Kit::Picture picture(W, H);
    return picture;
}

Raster::Brush Solid(std::uint32_t colour)
{
    Raster::Brush b;
    b.colour = colour;
    return b;
}

// Shallow lines: 41 to 100 pixels along x, up to 59 down. Items are lines; the counter gives the
// pixels a line, for comparing per pixel with the lines below.
void BM_Line100(benchmark::State& state)
{
    Kit::Picture& p = Target();
    std::int32_t i = 0;
    std::int64_t pixels = 0;
    for (auto _ : state) {
        ++i;
        const std::int32_t x = (i * 37) % (W - 100), y = (i * 11) % (H - 100);
        benchmark::DoNotOptimize(Raster::Line(p, x, y, x + 100 - (i % 60), y + (i % 60), 0xFF0000,
                                              Raster::PenStyle::Solid, false));
        pixels += 100 - (i % 60);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pixels_per_line"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Line100);

// Lines of 100 pixels (100 steps along the longer axis) at angles spread over the whole turn, wholly
// inside the picture: fixed endpoints, worked out before timing. Items are pixels.
void BM_Line100RandomAngle(benchmark::State& state)
{
    struct Ends {
        std::int32_t x1, y1, x2, y2;
    };
    static const std::vector<Ends> lines = [] {
        std::vector<Ends> out;
        std::mt19937 random(2027);
        std::uniform_real_distribution<double> turn(0.0, 2 * M_PI);
        for (int k = 0; k < 4096; ++k) {
            const double angle = turn(random);
            const double c = std::cos(angle), s = std::sin(angle);
            const double scale = 100.0 / std::max(std::abs(c), std::abs(s));
            const auto dx = static_cast<std::int32_t>(std::lround(c * scale));
            const auto dy = static_cast<std::int32_t>(std::lround(s * scale));
            std::uniform_int_distribution<std::int32_t> x(std::max(0, -dx), W - 1 - std::max(0, dx));
            std::uniform_int_distribution<std::int32_t> y(std::max(0, -dy), H - 1 - std::max(0, dy));
            const std::int32_t x1 = x(random), y1 = y(random);
            out.push_back({x1, y1, x1 + dx, y1 + dy});
        }
        return out;
    }();
    Kit::Picture& p = Target();
    std::size_t i = 0;
    for (auto _ : state) {
        const Ends& e = lines[i++ % lines.size()];
        benchmark::DoNotOptimize(
            Raster::Line(p, e.x1, e.y1, e.x2, e.y2, 0xFF0000, Raster::PenStyle::Solid, false));
    }
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["pixels_per_line"] = 100;
}
BENCHMARK(BM_Line100RandomAngle);

void FilledRectangle(benchmark::State& state, std::int32_t side)
{
    Kit::Picture& p = Target();
    const Raster::Brush brush = Solid(0x00FF00);
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        const std::int32_t x = side >= W ? 0 : (i * 37) % (W - side),
                           y = side >= H ? 0 : (i * 11) % (H - side);
        benchmark::DoNotOptimize(Raster::RectangleFill(p, x, y, x + side + 1, y + side + 1, brush));
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_FilledRectangle3(benchmark::State& state)
{
    FilledRectangle(state, 3);
}
void BM_FilledRectangle20(benchmark::State& state)
{
    FilledRectangle(state, 20);
}
void BM_FilledRectangleWhole(benchmark::State& state)
{
    FilledRectangle(state, W + 1);
}
BENCHMARK(BM_FilledRectangle3);
BENCHMARK(BM_FilledRectangle20);
BENCHMARK(BM_FilledRectangleWhole);

void BM_FilledHexagon18(benchmark::State& state)
{
    Kit::Picture& p = Target();
    const Raster::Brush brush = Solid(0x0000FF);
    std::array<Kit::Point, 6> base{};
    for (int k = 0; k < 6; ++k)
        base[k] = {static_cast<std::int32_t>(std::lround(18 * std::cos(k * M_PI / 3))),
                   static_cast<std::int32_t>(std::lround(18 * std::sin(k * M_PI / 3)))};
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        const std::int32_t cx = 20 + (i * 37) % (W - 40), cy = 20 + (i * 11) % (H - 40);
        std::array<Kit::Point, 6> hex{};
        for (int k = 0; k < 6; ++k)
            hex[k] = {cx + base[k].x, cy + base[k].y};
        benchmark::DoNotOptimize(Raster::PolygonFill(p, hex, brush));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledHexagon18);

void BM_Disc45(benchmark::State& state)
{
    Kit::Picture& p = Target();
    const Raster::Brush brush = Solid(0xFFFF00);
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        const std::int32_t cx = 45 + (i * 37) % (W - 90), cy = 45 + (i * 11) % (H - 90);
        benchmark::DoNotOptimize(Raster::EllipseFill(p, cx - 45, cy - 45, cx + 45, cy + 45, brush));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Disc45);

void BM_Text300(benchmark::State& state)
{
    Kit::Picture& p = Target();
    std::string text;
    for (int k = 0; k < 300; ++k)
        text.push_back(static_cast<char>('!' + k % 90));
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        benchmark::DoNotOptimize(Raster::Text(p, 0, (i * 13) % (H - 13), text, 0xFFFFFF, 0, true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Text300);

} // namespace

BENCHMARK_MAIN();
