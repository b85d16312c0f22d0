// The work of one battle frame on the game thread, with five enemies and their shells in view and
// five player shells in flight, through the first kit build (drawing thread) on the headless platform.
#include "Battle.h"
#include "Engine.h"
#include "bench/scene_armorclash.h"
#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/standardlib.h"

#include <benchmark/benchmark.h>

const bool StandardLib::PSEUDO_RANDOM_START = true;

namespace {

bool OpenWindow()
{
    static const bool open = Graph::Init(1, 225, 1050, 450);
    return open;
}

// Battle frames on the busy scene; drawn: each until the drawing thread has drawn all of it, by a
// whole-picture copy.
void RunBattleFrames(benchmark::State& state, bool drawn)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    Battle::StartBattle();
    for (auto _ : state) {
        Scene::BusyBattle();
        benchmark::DoNotOptimize(Battle::PlayFrame());
        if (drawn)
            benchmark::DoNotOptimize(Kit::GraphTesting::CopyPicture());
    }
}

// The game thread's share: what the 50 ms frame has to fit, since drawing runs beside it.
void BM_BattleFrame(benchmark::State& state)
{
    RunBattleFrames(state, false);
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond);

// The same frame until the drawing thread has drawn all of it (a whole-picture copy included).
void BM_BattleFrameDrawn(benchmark::State& state)
{
    RunBattleFrames(state, true);
}
BENCHMARK(BM_BattleFrameDrawn)->Unit(benchmark::kMillisecond);

// The copy alone, to take out of the figure above.
void BM_PictureCopy(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Kit::GraphTesting::CopyPicture());
}
BENCHMARK(BM_PictureCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
