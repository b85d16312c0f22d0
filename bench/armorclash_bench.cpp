// The work of one battle frame on the game thread, with five enemies and their shells in view and
// five player shells in flight, through the first kit build (drawing thread) on the headless platform.
#include "Battle.h"
#include "BattleState.h"
#include "Engine.h"
#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/standardlib.h"

#include <benchmark/benchmark.h>

const bool StandardLib::PSEUDO_RANDOM_START = true;

namespace {

// Enemies spread across the view 1500 to 2500 ahead, aimed at the player with shells on the way,
// and the player's five shells between them.
void BusyScene()
{
    Battle::State& s = Battle::StateForTesting();
    s.verplx = s.verply = 0;
    s.hoekkijkz = 0;
    s.oponsaanhetschieten = false;
    for (std::size_t i = 0; i < Battle::ENEMIES; ++i) {
        const float x = -800.0f + 400.0f * static_cast<float>(i);
        const float y = 1500.0f + 250.0f * static_cast<float>(i);
        s.vijandARR[i] = {x, y, 3.14159265f};
        s.vijandpr.trigger[i][0] = true;
        s.vijandpr.afstand[i][0] = 0;
        s.vijandpr.x[i][0] = x;
        s.vijandpr.y[i][0] = y - 600.0f;
        s.vijandpr.hoek[i][0] = 3.0f;
        s.schiettrigger[i] = true;
        s.afstandprojectiel[i] = 0;
        s.xprojectiel[i] = x / 2;
        s.yprojectiel[i] = 300.0f + 100.0f * static_cast<float>(i);
        s.schiethoekz[i] = 0;
    }
}

bool OpenWindow()
{
    static const bool open = Graph::Init(1, 225, 1050, 450);
    return open;
}

// The game thread's share: what the 50 ms frame has to fit, since drawing runs beside it.
void BM_BattleFrame(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    Battle::StartBattle();
    for (auto _ : state) {
        BusyScene();
        benchmark::DoNotOptimize(Battle::PlayFrame());
    }
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond);

// The same frame until the drawing thread has drawn all of it (a whole-picture copy included).
void BM_BattleFrameDrawn(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    Battle::StartBattle();
    for (auto _ : state) {
        BusyScene();
        benchmark::DoNotOptimize(Battle::PlayFrame());
        benchmark::DoNotOptimize(GraphTesting::CopyPicture());
    }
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
        benchmark::DoNotOptimize(GraphTesting::CopyPicture());
}
BENCHMARK(BM_PictureCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
