// The games' heaviest frames and the drawing call's cost, timed in a web page: the same game modules,
// inputs and waits as the native benchmarks of bench/ (whose names the figures carry), with a steady
// clock in place of Google Benchmark, which a page cannot run. Built twice, as the kit is: the first
// build times blokaz3d, hivegrid, armorclash, skyraid and the drawing call; the second discdrop,
// which runs on it. Both on the headless platform, as natively, so that only the machine code and its
// threads differ. The figures are one line of JSON on standard output, which the page logs and
// bench/web_probe.mjs reads: each a list of repetitions, each repetition the mean time of one
// iteration in ns.
#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"

#if GAMEKIT_DIRECT_DRAW
#include "discdrop/discdrop.h"
#include "gamekit/lib.h"
#else
#include "Battle.h"
#include "Engine.h"
#include "Hivegrid.h"
#include "bench/scene_armorclash.h"
#include "bench/scene_blokaz3d.h"
#include "bench/scene_skyraid.h"
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int REPETITIONS = 5;

std::string gResults;

void Report(const std::string& name, const std::vector<double>& ns)
{
    gResults += (gResults.empty() ? "" : ", ") + ("\"" + name + "\": [");
    for (std::size_t i = 0; i < ns.size(); ++i)
        gResults += (i == 0 ? "" : ", ") + std::to_string(ns[i]);
    gResults += "]";
}

// REPETITIONS rounds of iterations of body, each round's mean; a body that returns a time to take off
// (a game's own pause) has it taken off each iteration.
void Time(const std::string& name, int iterations, const std::function<double()>& body)
{
    std::vector<double> means;
    for (int r = 0; r < REPETITIONS; ++r) {
        // The round is timed as a whole: a clock read costs a call out to the page's script.
        double paused = 0;
        const auto start = Clock::now();
        for (int i = 0; i < iterations; ++i)
            paused += body();
        const double spent = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        means.push_back((spent - paused * 1e9) / iterations);
    }
    Report(name, means);
    std::fprintf(stderr, "web_frames: %s done\n", name.c_str());
}

void Open(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t depth)
{
    Graph::Exit();
    if (!Graph::Init(x, y, width, depth)) {
        std::fprintf(stderr, "web_frames: no window\n");
        std::exit(1);
    }
}

#if GAMEKIT_DIRECT_DRAW

void DiscdropFrames()
{
    Open(0, 0, 640, 480);
    // A disc falling two rows into column 3; its two 30 ms pauses are taken off.
    Time("discdrop/BM_FallingDiscRow/iterations:20/manual_time", 20, [] {
        discdrop::Teken(1, 3, discdrop::ROWS - 1);
        return 0.060;
    });
    // What the two pauses overrun by themselves: counted in the row's figure, here and natively.
    Time("discdrop/pauses", 20, [] {
        Lib::Delay(30);
        Lib::Delay(30);
        return 0.060;
    });
}

#else

void Blokaz3dFrames()
{
    Open(0, 0, 950, 550);
    Scene::SetUpPit(false);
    // A block of 64 cubes, the most a redraw draws, in the empty pit.
    const Blocks::BlockType block = Scene::FullBox();
    std::uint32_t score = 0;
    Time("blokaz3d/BM_RedrawAfterKey/0/1", 200, [&] {
        Scene::RedrawAfterKey(block, score);
        return 0.0;
    });
    GraphField::DestroyField();
}

void HivegridFrames()
{
    using namespace Hivegrid;
    // The pictures are built in under /project; the game reads them from ../project.
    std::filesystem::create_directories("/work");
    std::filesystem::current_path("/work");
    Open(1, 1, 1024, 760);
    gGrootteBord = 19;
    gAantalBijen = 70;
    gXcoordBegin = -32.0f;
    RecordVullen();
    InitialiseerSpel();
    Time("hivegrid/BM_WholeBoard", 100, [] {
        SpelBordTekenen();
        (void)Kit::GraphTesting::CopyPicture();
        return 0.0;
    });
}

void ArmorclashFrames()
{
    Open(1, 225, 1050, 450);
    Battle::StartBattle();
    volatile int sink = 0;
    Time("armorclash/BM_BattleFrame", 200, [&] {
        Scene::BusyBattle();
        sink = static_cast<int>(Battle::PlayFrame());
        return 0.0;
    });
    (void)sink;
}

void SkyraidFrames()
{
    using namespace Skyraid;
    Open(1, 1, 599, 599);
    Scene::BusySky();
    std::uint32_t frames = 0;
    Time("skyraid/BM_MissionFrame", 200, [&] {
        MissionFrame();
        (void)Kit::GraphTesting::CopyPicture();
        // The sky put back every so often, before enemies and bullets leave it, and not timed.
        if (++frames % 25 != 0)
            return 0.0;
        const auto start = Clock::now();
        Scene::BusySky();
        return std::chrono::duration<double>(Clock::now() - start).count();
    });
    // The explosion's 50 ms show is a wait, taken off: the 1440 cell rectangles and the erase remain.
    CreateBitExplosie();
    Time("skyraid/BM_TekenExplosie/iterations:20/manual_time", 20, [] {
        std::uint32_t x = 300, y = 300;
        TekenExplosie(bitexplosie, x, y);
        (void)Kit::GraphTesting::CopyPicture();
        return 0.050;
    });
}

// One pixel a call, 100 000 calls a repetition, as the native handoff benchmark.
void DrawingCall()
{
    Open(0, 0, 1024, 760);
    std::int32_t i = 0;
    Time("handoff/BM_GraphPlot/iterations:100000/repeats:9", 100000, [&] {
        ++i;
        Graph::Plot(i & 1023, (i >> 10) % 760, 13);
        return 0.0;
    });
    (void)Kit::GraphTesting::CopyPicture();
}

#endif

} // namespace

int main()
{
#if GAMEKIT_DIRECT_DRAW
    DiscdropFrames();
#else
    DrawingCall();
    Blokaz3dFrames();
    HivegridFrames();
    ArmorclashFrames();
    SkyraidFrames();
#endif
    Graph::Exit();
    std::printf("WEB_FRAMES {%s}\n", gResults.c_str());
    std::fflush(stdout);
    return 0;
}
