// The falling-block game's drawing on the first build (drawing thread): the redraw after a key and
// the full render of the pit, each timed until the drawing thread has carried out every command; and
// one step of the game's loop, which tools/bench.sh runs once more with the session recorded.
#include "bench/scene_blokaz3d.h"
#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"
#include "gamekit/sysclock.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Scene;

bool OpenWindow()
{
    static const bool open = Graph::Init(0, 0, 950, 550);
    return open;
}

void BM_RedrawAfterKey(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    SetUpPit(state.range(0) != 0);
    const Blocks::BlockType block = state.range(1) != 0 ? FullBox() : Blocks::Block[7].Shape;
    std::uint32_t score = 0;
    for (auto _ : state)
        RedrawAfterKey(block, score);
    GraphField::DestroyField();
}
// Arguments: pit full (768 fixed cubes behind the paste) or empty; block of 64 cubes or of 12.
BENCHMARK(BM_RedrawAfterKey)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

void BM_FullPitRender(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    SetUpPit(true);
    for (auto _ : state) {
        GraphField::DrawField(true);
        WaitForDrawing();
    }
    GraphField::DestroyField();
}
BENCHMARK(BM_FullPitRender)->Unit(benchmark::kMillisecond);

// One step of the game's loop, as the game takes it: the clock, a look at the keys and, with a key
// (an arrow, as the terminal's reader hands it over), its two codes and the redraw, then the
// loop's wait: the game's own 10 ms, or none, to see the work alone (Delay(0) still writes out the
// console and the recording).
void BM_GameFrame(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    SetUpPit(false);
    const bool withKey = state.range(0) != 0;
    const auto wait = static_cast<std::uint32_t>(state.range(1));
    const Blocks::BlockType block = Blocks::Block[7].Shape;
    const Platform::KeyEvent arrow =
        Kit::MakeKeyEvent(Platform::VirtualKey::Left, 75, 0, Platform::ENHANCED_KEY);
    SysClock::DateTime now{};
    std::uint32_t score = 0;
    for (auto _ : state) {
        if (withKey)
            Kit::Console::Push(arrow);
        SysClock::GetClock(now);
        if (IO::KeyPressed()) {
            IO::RdKey();
            IO::RdKey();
            RedrawAfterKey(block, score);
        }
        Lib::Delay(wait);
    }
    GraphField::DestroyField();
}
// Arguments: a key (and its redraw) in every step, or none; the wait in ms.
BENCHMARK(BM_GameFrame)->Args({1, 10})->Args({0, 10})->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrame)->Args({1, 0})->Args({0, 0})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
