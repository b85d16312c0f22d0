// The plane raid's drawing work through the first kit build: one mission frame with 20 enemies and
// their bullets in flight, and one explosion (1440 rectangles). Each iteration waits until the
// drawing thread has drawn everything, so the time is the whole frame's, not just the handoffs.
#include "Skyraid.h"
#include "bench/scene_skyraid.h"

#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace Skyraid;

void OpenWindow()
{
    static const bool opened = Graph::Init(1, 1, 599, 599);
    (void)opened;
}

void BM_MissionFrame(benchmark::State& state)
{
    OpenWindow();
    Scene::BusySky();
    std::uint32_t frames = 0;
    for (auto _ : state) {
        MissionFrame();
        (void)Kit::GraphTesting::CopyPicture();
        // Put the sky back every so often, before enemies and bullets leave it.
        if (++frames % 25 == 0) {
            state.PauseTiming();
            Scene::BusySky();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MissionFrame)->Unit(benchmark::kMillisecond);

// The whole explosion as the game draws it. Its 50 ms show is a wait, not work, and is taken off the
// time: what remains is the 1440 cell rectangles and the erase, until drawn.
void BM_TekenExplosie(benchmark::State& state)
{
    OpenWindow();
    CreateBitExplosie();
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        std::uint32_t x = 300, y = 300;
        const auto start = Clock::now();
        TekenExplosie(bitexplosie, x, y);
        (void)Kit::GraphTesting::CopyPicture();
        const std::chrono::duration<double> spent = Clock::now() - start;
        state.SetIterationTime(spent.count() - 0.050);
    }
}
BENCHMARK(BM_TekenExplosie)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
