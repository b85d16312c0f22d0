// Rasterizer throughput on a 1024 x 760 picture, for the primitives the games draw most; the copy of
// an image beside a plain copy of the same rows.
#include "gamekit/internal/picture.h"
#include "gamekit/internal/raster.h"

#include "bench/stats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::int32_t W = 1024;
constexpr std::int32_t H = 760;

Platform::Picture& Target()
{
    static Platform::Picture picture(W, H);
    return picture;
}

Kit::Raster::Brush Solid(std::uint32_t colour)
{
    Kit::Raster::Brush b;
    b.colour = colour;
    return b;
}

// A set of lines worked out before timing, taken in turn: the loop then costs a load, not the
// divisions that would make the endpoints. Items are lines; the counter gives the pixels a line
// (the last point is not drawn), for comparing the sets per pixel.
struct LineSet {
    struct Ends {
        std::int32_t x1, y1, x2, y2;
    };
    static constexpr std::size_t SIZE = 4096; // A power of two: the turn is a mask.
    std::vector<Ends> lines;
    double pixelsPerLine = 0;

    void Add(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
    {
        lines.push_back({x1, y1, x2, y2});
        pixelsPerLine += std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        if (lines.size() == SIZE)
            pixelsPerLine /= SIZE;
    }
};

void DrawLines(benchmark::State& state, const LineSet& set)
{
    Platform::Picture& p = Target();
    std::size_t i = 0;
    for (auto _ : state) {
        const LineSet::Ends& e = set.lines[i++ & (LineSet::SIZE - 1)];
        benchmark::DoNotOptimize(
            Kit::Raster::Line(p, e.x1, e.y1, e.x2, e.y2, 0xFF0000, Kit::Raster::PenStyle::Solid, false));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pixels_per_line"] = set.pixelsPerLine;
}

// Mostly shallow lines: 41 to 100 pixels along x, up to 59 down.
void BM_Line100(benchmark::State& state)
{
    static const LineSet set = [] {
        LineSet s;
        for (std::int32_t i = 1; s.lines.size() < LineSet::SIZE; ++i) {
            const std::int32_t x = (i * 37) % (W - 100), y = (i * 11) % (H - 100);
            s.Add(x, y, x + 100 - (i % 60), y + (i % 60));
        }
        return s;
    }();
    DrawLines(state, set);
}
BENCHMARK(BM_Line100);

// Lines of 100 pixels (100 steps along the longer axis) at angles spread over the whole turn, wholly
// inside the picture, from a fixed seed.
void BM_Line100RandomAngle(benchmark::State& state)
{
    static const LineSet set = [] {
        LineSet s;
        std::mt19937 random(2027);
        std::uniform_real_distribution<double> turn(0.0, 2 * M_PI);
        while (s.lines.size() < LineSet::SIZE) {
            const double angle = turn(random);
            const double c = std::cos(angle), sine = std::sin(angle);
            const double scale = 100.0 / std::max(std::abs(c), std::abs(sine));
            const auto dx = static_cast<std::int32_t>(std::lround(c * scale));
            const auto dy = static_cast<std::int32_t>(std::lround(sine * scale));
            std::uniform_int_distribution<std::int32_t> x(std::max(0, -dx), W - 1 - std::max(0, dx));
            std::uniform_int_distribution<std::int32_t> y(std::max(0, -dy), H - 1 - std::max(0, dy));
            const std::int32_t x1 = x(random), y1 = y(random);
            s.Add(x1, y1, x1 + dx, y1 + dy);
        }
        return s;
    }();
    DrawLines(state, set);
}
BENCHMARK(BM_Line100RandomAngle);

void FilledRectangle(benchmark::State& state, std::int32_t side)
{
    Platform::Picture& p = Target();
    const Kit::Raster::Brush brush = Solid(0x00FF00);
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        const std::int32_t x = side >= W ? 0 : (i * 37) % (W - side),
                           y = side >= H ? 0 : (i * 11) % (H - side);
        benchmark::DoNotOptimize(Kit::Raster::RectangleFill(p, x, y, x + side + 1, y + side + 1, brush));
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
    Platform::Picture& p = Target();
    const Kit::Raster::Brush brush = Solid(0x0000FF);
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
        benchmark::DoNotOptimize(Kit::Raster::PolygonFill(p, hex, brush));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledHexagon18);

void BM_Disc45(benchmark::State& state)
{
    Platform::Picture& p = Target();
    const Kit::Raster::Brush brush = Solid(0xFFFF00);
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        const std::int32_t cx = 45 + (i * 37) % (W - 90), cy = 45 + (i * 11) % (H - 90);
        benchmark::DoNotOptimize(Kit::Raster::EllipseFill(p, cx - 45, cy - 45, cx + 45, cy + 45, brush));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Disc45);

void BM_Text300(benchmark::State& state)
{
    Platform::Picture& p = Target();
    std::string text;
    for (int k = 0; k < 300; ++k)
        text.push_back(static_cast<char>('!' + k % 90));
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        benchmark::DoNotOptimize(Kit::Raster::Text(p, 0, (i * 13) % (H - 13), text, 0xFFFFFF, 0, true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Text300);

using BenchStats::Median;
using BenchStats::StandardDeviation;

// Takes every cache line of the rows of pixels out of the caches; false where that cannot be done.
bool FlushRows(const Platform::Picture& p, std::int32_t left, std::int32_t top, std::int32_t width,
               std::int32_t height)
{
#if defined(__SSE2__)
    constexpr std::uintptr_t LINE = 64;
    for (std::int32_t y = top; y < top + height; ++y) {
        const auto begin = reinterpret_cast<std::uintptr_t>(p.Row(y) + left) & ~(LINE - 1);
        const auto end = reinterpret_cast<std::uintptr_t>(p.Row(y) + left + width);
        for (std::uintptr_t line = begin; line < end; line += LINE)
            _mm_clflush(reinterpret_cast<const void*>(line));
    }
    _mm_mfence();
    return true;
#else
    return false;
#endif
}

// blokaz3d's pit restore: its 501 x 501 picture of the pit put back at (10, 10) with the copy, beside
// a memcpy of the same 501 rows between the same two pictures. Each round times one of each, in
// alternating order, so that both see the same caches and the same load of a shared machine; the
// figures are the medians of the rounds and the median of each round's ratio. Cold (argument 1),
// both pictures' rows are taken out of the caches before each copy: in the game other drawing comes
// between two restores, and a replay's restores take about as long as these.
void BM_PutImageCopy501BesideMemcpy(benchmark::State& state)
{
    constexpr std::int32_t SIDE = 501;
    constexpr std::int32_t AT = 10;
    const bool cold = state.range(0) != 0;
    Platform::Picture& p = Target();
    Platform::Picture image(SIDE, SIDE);
    for (std::int32_t y = 0; y < SIDE; ++y)
        for (std::int32_t x = 0; x < SIDE; ++x)
            image.Row(y)[x] = static_cast<std::uint32_t>(x * 7 + y * 13) & 0xFFFFFF;
    const auto prepare = [&] {
        return !cold || (FlushRows(image, 0, 0, SIDE, SIDE) && FlushRows(p, AT, AT, SIDE, SIDE));
    };
    if (!prepare()) {
        state.SkipWithError("no way to empty the caches on this processor");
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto putImage = [&] {
        prepare();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(Kit::Raster::PutImage(p, AT, AT, image, Kit::Raster::ROP_COPY));
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    // Plain buffers: pointers and strides in locals, which no copy can change.
    std::uint32_t* const to = p.Row(AT) + AT;
    const std::uint32_t* const from = image.Row(0);
    const auto toStride = static_cast<std::size_t>(p.stride);
    const auto fromStride = static_cast<std::size_t>(image.stride);
    const auto reference = [=, &prepare] {
        prepare();
        const auto start = Clock::now();
        for (std::size_t y = 0; y < SIDE; ++y)
            std::memcpy(to + y * toStride, from + y * fromStride, SIDE * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    std::vector<double> ours, theirs, ratio;
    bool oursFirst = true;
    for (auto _ : state) {
        double o = 0.0, r = 0.0;
        if (oursFirst) {
            o = putImage();
            r = reference();
        } else {
            r = reference();
            o = putImage();
        }
        oursFirst = !oursFirst;
        ours.push_back(o);
        theirs.push_back(r);
        ratio.push_back(o / r);
        state.SetIterationTime(o / 1e9);
    }
    state.counters["ours_ns"] = Median(ours);
    state.counters["ours_sd_ns"] = StandardDeviation(ours);
    state.counters["memcpy_ns"] = Median(theirs);
    state.counters["ratio"] = Median(ratio);
}
BENCHMARK(BM_PutImageCopy501BesideMemcpy)
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
