// Processor time of one copy of changed rectangles to the window, through the real window platform.
// Needs a display: the runner starts this under a virtual X server. Time is the process's own CPU
// time (the X server's share is the server's), per copy, until SDL has handed the pixels over.
#include "gamekit/platform/picture.h"
#include "gamekit/platform/platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr std::int32_t W = 1024;
constexpr std::int32_t H = 760;

bool OpenOnce()
{
    static const bool open = [] {
        std::string error;
        return Platform::VideoStart(error) && Platform::OpenWindow(0, 0, W, H, 1, false, error);
    }();
    return open;
}

Platform::Picture& Picture()
{
    static Platform::Picture picture = [] {
        Platform::Picture p(W, H);
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x)
                p.pixels[static_cast<std::size_t>(y) * p.stride + x] = static_cast<std::uint32_t>(x * 7 + y * 13);
        return p;
    }();
    return picture;
}

// Argument: side of the square that changed. 160: a typical frame's change (a moved block, a
// counter, a cell); 760: nearly the whole window.
void BM_PresentRect(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no display");
        return;
    }
    const auto side = static_cast<std::int32_t>(state.range(0));
    const Platform::Picture& picture = Picture();
    std::int32_t i = 0;
    for (auto _ : state) {
        const std::int32_t x = (i * 97) % (W - side + 1), y = (i * 53) % (H - side + 1);
        ++i;
        const Platform::Rect r{x, y, x + side, y + side};
        Platform::Present(picture, std::span<const Platform::Rect>(&r, 1));
        // Events left unread would pile up in SDL's queue.
        Platform::WindowEvent event;
        while (Platform::WaitEvent(event, 0)) {
        }
    }
}
BENCHMARK(BM_PresentRect)->Arg(160)->Arg(760)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
