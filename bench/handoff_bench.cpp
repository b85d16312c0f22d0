// Cost of one drawing call on the game's thread. Built once per kit build. The references, measured
// in the same run: the same one-slot protocol over a mutex and two condition variables, and one cache
// line bounced between two threads (the floor for any one-slot handoff).
// Run under `taskset -c 0` to see the case where the game and the drawing thread share a processor.
#include "gamekit/graph.h"

#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/raster.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <thread>

namespace {

constexpr std::int64_t CALLS = 100000;

void EnsureWindow()
{
    static const bool opened = Graph::Init(0, 0, 1024, 760);
    if (!opened)
        std::abort();
}

void BM_GraphPlot(benchmark::State& state)
{
    EnsureWindow();
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
#if GAMEKIT_DIRECT_DRAW
        Graph::Rectangle(i & 1023, (i >> 10) % 760, i & 1023, (i >> 10) % 760, 13, false); // One pixel.
#else
        Graph::Plot(i & 1023, (i >> 10) % 760, 13);
#endif
    }
    GraphTesting::CopyPicture(); // Everything posted is drawn before the next benchmark.
}
BENCHMARK(BM_GraphPlot)->Iterations(CALLS)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_GraphSmallFilledRectangle(benchmark::State& state)
{
    EnsureWindow();
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        const std::int32_t x = (i * 7) & 1015, y = (i * 13) % 750;
        Graph::Rectangle(x, y, x + 4, y + 4, static_cast<std::uint32_t>(i % 20), true);
    }
    GraphTesting::CopyPicture();
}
BENCHMARK(BM_GraphSmallFilledRectangle)->Iterations(CALLS)->Repetitions(9)->ReportAggregatesOnly(true);

// The plane raid's explosion: 1440 small filled rectangles right after a pause long enough for the
// drawing thread to have gone to sleep, until all are drawn.
void BM_BurstAfterPause(benchmark::State& state)
{
    EnsureWindow();
    for (auto _ : state) {
        state.PauseTiming();
        GraphTesting::CopyPicture();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        for (std::int32_t i = 0; i < 1440; ++i) {
            const std::int32_t x = 300 + (i % 45) * 2, y = 300 + (i / 45) * 2;
            Graph::Rectangle(x, y, x + 2, y + 2, static_cast<std::uint32_t>(i % 20), true);
        }
#if GAMEKIT_DIRECT_DRAW
        Graph::Rectangle(0, 0, 0, 0, 0, false);
#else
        Graph::Image image = 0; // Returns once everything before it is drawn.
        Graph::GetImage(0, 0, 0, 0, image);
        Graph::DelImage(image);
#endif
    }
}
BENCHMARK(BM_BurstAfterPause)->Iterations(40)->Repetitions(9)->Unit(benchmark::kMillisecond);

// The same protocol as the kit's handoff, with events made of a mutex and condition variables.
class CvEvent {
public:
    void Set()
    {
        {
            std::lock_guard hold(lock);
            set = true;
        }
        changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard hold(lock);
        set = false;
    }
    void Wait()
    {
        std::unique_lock hold(lock);
        changed.wait(hold, [&] { return set; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool set = false;
};

struct CvHandoff {
    CvEvent posted, done;
    std::int32_t x = 0, y = 0;
    bool stop = false;
    Kit::Picture picture{1024, 760};
    std::thread drawer;

    CvHandoff()
    {
        drawer = std::thread([this] {
            for (;;) {
                done.Set();
                posted.Wait();
                posted.Reset();
                if (stop)
                    return;
                Raster::Plot(picture, x, y, 0xFF0000);
            }
        });
    }
    ~CvHandoff()
    {
        done.Wait();
        done.Reset();
        stop = true;
        posted.Set();
        drawer.join();
    }
    void Post(std::int32_t px, std::int32_t py)
    {
        done.Wait();
        done.Reset();
        x = px;
        y = py;
        posted.Set();
    }
};

void BM_ReferenceMutexHandoff(benchmark::State& state)
{
    CvHandoff handoff;
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        handoff.Post(i & 1023, (i >> 10) % 760);
    }
}
BENCHMARK(BM_ReferenceMutexHandoff)->Iterations(CALLS)->Repetitions(9)->ReportAggregatesOnly(true);

// One round trip of a cache line: the game thread writes, the other thread answers.
void BM_ReferencePingPong(benchmark::State& state)
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) < 2) {
        state.SkipWithError("needs two processors");
        return;
    }
    alignas(64) std::atomic<std::uint32_t> ball{0};
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        std::uint32_t seen = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const std::uint32_t v = ball.load(std::memory_order_acquire);
            if (v != seen && (v & 1) != 0) {
                seen = v + 1;
                ball.store(seen, std::memory_order_release);
            }
        }
    });
    std::uint32_t v = 0;
    for (auto _ : state) {
        ball.store(++v, std::memory_order_release);
        while (ball.load(std::memory_order_acquire) != v + 1) {
        }
        ++v;
    }
    stop.store(true);
    partner.join();
}
BENCHMARK(BM_ReferencePingPong)->Iterations(CALLS)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
