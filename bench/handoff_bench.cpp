// Cost of one drawing call on the game's thread. Built once per kit build. The references, measured
// in the same run: the same one-slot protocol over a mutex and two condition variables, and one cache
// line bounced between two threads (the floor for any one-slot handoff).
// The distance between two processors differs from pair to pair and, on a virtual machine, from one
// second to the next; so the handoff is also measured beside the floor in alternating rounds on one
// fixed pair of processors (BesideFloor), which is the figure to compare.
// Run under `taskset -c 0` to see the case where the game and the drawing thread share a processor.
// The second build draws on the game's thread: its call is measured while the window's thread takes
// the changes and presents them at its frame rate, beside a plain call of the rasterizer.
#include "gamekit/graph.h"

#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/raster.h"
#include "gamekit/platform/null_control.h"

#include "bench/stats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t CALLS = 100000;

// The first two processors the process may use: the game's thread runs on the first, its partner
// (the drawing thread, or the reference's other thread) on the second. Both -1 with fewer than two.
struct Pair {
    int game = -1;
    int partner = -1;
};

Pair ChoosePair()
{
    static const Pair pair = [] {
        Pair p;
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return p;
        for (int cpu = 0; cpu < CPU_SETSIZE && p.partner < 0; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                (p.game < 0 ? p.game : p.partner) = cpu;
        if (p.partner < 0)
            p.game = -1;
        return p;
    }();
    return pair;
}

#if !GAMEKIT_DIRECT_DRAW
pid_t ThisThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void PinThread(pid_t tid, int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(tid, sizeof one, &one);
}

// The thread of this process with the given name; 0 when there is none.
pid_t FindThread(const std::string& name)
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return 0;
    pid_t found = 0;
    while (const dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            found = static_cast<pid_t>(std::stol(entry->d_name));
    }
    closedir(tasks);
    return found;
}

// Holds the calling thread (and, when given, another) on the pair for its lifetime.
class OnPair {
public:
    explicit OnPair(pid_t partner = 0) : partner(partner)
    {
        sched_getaffinity(0, sizeof saved, &saved);
        PinThread(ThisThread(), ChoosePair().game);
        if (partner != 0)
            PinThread(partner, ChoosePair().partner);
    }
    ~OnPair()
    {
        sched_setaffinity(0, sizeof saved, &saved);
        if (partner != 0)
            sched_setaffinity(partner, sizeof saved, &saved);
    }
    OnPair(const OnPair&) = delete;
    OnPair& operator=(const OnPair&) = delete;

private:
    pid_t partner;
    cpu_set_t saved{};
};
#endif

bool SkipWithoutPair(benchmark::State& state)
{
    if (ChoosePair().game >= 0)
        return false;
    state.SkipWithError("needs two processors");
    return true;
}

void EnsureWindow()
{
    static const bool opened = Graph::Init(0, 0, 1024, 760);
    if (!opened)
        std::abort();
}

#if !GAMEKIT_DIRECT_DRAW
void BM_GraphPlot(benchmark::State& state)
{
    EnsureWindow();
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        Graph::Plot(i & 1023, (i >> 10) % 760, 13);
    }
    Kit::GraphTesting::CopyPicture(); // Everything posted is drawn before the next benchmark.
}
BENCHMARK(BM_GraphPlot)->Iterations(CALLS)->Repetitions(9)->ReportAggregatesOnly(true);
#else
// Long enough for some thirty frames a repetition: the window's thread takes the picture at every
// frame while the game draws on, and how often it presented is reported beside the time.
void BM_GraphPlot(benchmark::State& state)
{
    EnsureWindow();
    const std::uint64_t presentsBefore = NullPlatform::PresentCount();
    const auto start = std::chrono::steady_clock::now();
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        Graph::Rectangle(i & 1023, (i >> 10) % 760, i & 1023, (i >> 10) % 760, 13, false); // One pixel.
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const auto presents = static_cast<double>(NullPlatform::PresentCount() - presentsBefore);
    state.counters["presents"] = presents;
    state.counters["presents_per_s"] = presents / spent.count();
}
BENCHMARK(BM_GraphPlot)->MinTime(0.5)->Repetitions(9)->ReportAggregatesOnly(true);

// The same pixels drawn by the rasterizer straight into a picture of the same size: what the call
// costs without the kit around it.
void BM_ReferenceDirectPlot(benchmark::State& state)
{
    Platform::Picture picture(1024, 760);
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        benchmark::DoNotOptimize(Kit::Raster::Plot(picture, i & 1023, (i >> 10) % 760, 0xFF0000));
    }
    benchmark::DoNotOptimize(picture.pixels.data());
}
BENCHMARK(BM_ReferenceDirectPlot)->MinTime(0.5)->Repetitions(9)->ReportAggregatesOnly(true);
#endif

void BM_GraphSmallFilledRectangle(benchmark::State& state)
{
    EnsureWindow();
    std::int32_t i = 0;
    for (auto _ : state) {
        ++i;
        const std::int32_t x = (i * 7) & 1015, y = (i * 13) % 750;
        Graph::Rectangle(x, y, x + 4, y + 4, static_cast<std::uint32_t>(i % 20), true);
    }
    Kit::GraphTesting::CopyPicture();
}
BENCHMARK(BM_GraphSmallFilledRectangle)->Iterations(CALLS)->Repetitions(9)->ReportAggregatesOnly(true);

// The plane raid's explosion: 1440 small filled rectangles right after a pause long enough for the
// drawing thread to have gone to sleep, until all are drawn.
void BM_BurstAfterPause(benchmark::State& state)
{
    EnsureWindow();
    for (auto _ : state) {
        state.PauseTiming();
        Kit::GraphTesting::CopyPicture();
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
    Platform::Picture picture{1024, 760};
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
                Kit::Raster::Plot(picture, x, y, 0xFF0000);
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
    if (SkipWithoutPair(state))
        return;
    alignas(64) std::atomic<std::uint32_t> ball{0};
    alignas(64) std::atomic<bool> stop{false};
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

#if !GAMEKIT_DIRECT_DRAW
// A partner for the cache-line round trip that answers only while a round runs, and otherwise sleeps,
// leaving its processor to the drawing thread.
class Answerer {
public:
    explicit Answerer(int cpu)
        : thread([this, cpu] {
              PinThread(ThisThread(), cpu);
              std::uint32_t seen = 0;
              for (;;) {
                  {
                      std::unique_lock hold(lock);
                      changed.wait(hold, [&] { return active || stop; });
                      if (stop)
                          return;
                  }
                  while (activeFlag.load(std::memory_order_relaxed)) {
                      const std::uint32_t v = ball.load(std::memory_order_acquire);
                      if (v != seen && (v & 1) != 0) {
                          seen = v + 1;
                          ball.store(seen, std::memory_order_release);
                      }
                  }
              }
          })
    {
    }
    ~Answerer()
    {
        {
            std::lock_guard hold(lock);
            stop = true;
        }
        changed.notify_all();
        thread.join();
    }
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;

    // Nanoseconds a round trip over calls round trips.
    double Round(std::int64_t calls)
    {
        {
            std::lock_guard hold(lock);
            active = true;
            activeFlag.store(true);
        }
        changed.notify_all();
        std::uint32_t v = ball.load();
        v += v & 1; // Even: ours to throw.
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t i = 0; i < calls; ++i) {
            ball.store(++v, std::memory_order_release);
            while (ball.load(std::memory_order_acquire) != v + 1) {
            }
            ++v;
        }
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        {
            std::lock_guard hold(lock);
            active = false;
            activeFlag.store(false);
        }
        return spent.count() / static_cast<double>(calls);
    }

private:
    alignas(64) std::atomic<std::uint32_t> ball{0};
    alignas(64) std::atomic<bool> activeFlag{false};
    std::mutex lock;
    std::condition_variable changed;
    bool active = false;
    bool stop = false;
    std::thread thread;
};

using BenchStats::Median;
using BenchStats::StandardDeviation;

// The handoff beside its floor: rounds of drawing calls and rounds of cache-line round trips take
// turns on the same pair of processors, so both see the same distance between them even when the
// machine's processors move under the virtual ones during the run. Reports per-call medians and the
// median of the ratio of each round's pair.
void BM_HandoffBesideFloor(benchmark::State& state)
{
    EnsureWindow();
    if (SkipWithoutPair(state))
        return;
    constexpr std::int64_t ROUND_CALLS = 5000;
    const pid_t drawer = FindThread("kit-drawing");
    if (drawer == 0) {
        state.SkipWithError("no drawing thread");
        return;
    }
    const OnPair pinned(drawer);
    Answerer answerer(ChoosePair().partner);
    std::vector<double> kit, floor, ratio;
    std::int32_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t k = 0; k < ROUND_CALLS; ++k) {
            ++i;
            Graph::Plot(i & 1023, (i >> 10) % 760, 13);
        }
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        kit.push_back(spent.count() / ROUND_CALLS);
        state.SetIterationTime(spent.count() / 1e9);
        // Let the drawing thread go to sleep, so that it leaves the partner's processor free.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        floor.push_back(answerer.Round(ROUND_CALLS));
        ratio.push_back(kit.back() / floor.back());
    }
    state.counters["kit_ns"] = Median(kit);
    state.counters["kit_sd_ns"] = StandardDeviation(kit);
    state.counters["floor_ns"] = Median(floor);
    state.counters["ratio"] = Median(ratio);
    Kit::GraphTesting::CopyPicture();
}
BENCHMARK(BM_HandoffBesideFloor)->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

} // namespace

BENCHMARK_MAIN();
