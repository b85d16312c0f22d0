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
#include "BattleState.h"
#include "Engine.h"
#include "Hivegrid.h"
#include "Skyraid.h"
#include "blokaz3d/Blocks.h"
#include "blokaz3d/GraphField.h"
#include "blokaz3d/GraphFieldHelp.h"
#include "blokaz3d/Score.h"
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

// GetImage waits until the drawing thread has drawn everything posted before it.
void WaitForDrawing()
{
    Graph::Image image = 0;
    Graph::GetImage(0, 0, 0, 0, image);
    Graph::DelImage(image);
}

void Blokaz3dFrames()
{
    Open(0, 0, 950, 550);
    GraphField::InitField(8, 8, 12, true);
    GraphField::DrawField(true);
    Score::InitScoreBord();
    WaitForDrawing();
    // A block of 64 cubes, the most a redraw draws, in the empty pit.
    Blocks::BlockType block{};
    for (auto& plane : block)
        for (auto& column : plane)
            column.fill(true);
    std::uint32_t score = 0;
    Time("blokaz3d/BM_RedrawAfterKey/0/1", 200, [&] {
        GraphField::DrawField(false);
        GraphField::DrawShape(2, 2, 8, block);
        GraphFieldHelp::DrawSideView(2, 2, 8, block);
        GraphFieldHelp::DrawTopView(2, 2, 8, block);
        Score::ScoreBord(Score::SCORE_ACT, "", score += 10);
        Score::ScoreBord(Score::CUBES_PLAYED_ACT, "", score / 10);
        WaitForDrawing();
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
        (void)GraphTesting::CopyPicture();
        return 0.0;
    });
}

// Enemies spread across the view 1500 to 2500 ahead, aimed at the player with shells on the way,
// and the player's five shells between them.
void BusyBattle()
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

void ArmorclashFrames()
{
    Open(1, 225, 1050, 450);
    Battle::StartBattle();
    volatile int sink = 0;
    Time("armorclash/BM_BattleFrame", 200, [&] {
        BusyBattle();
        sink = static_cast<int>(Battle::PlayFrame());
        return 0.0;
    });
    (void)sink;
}

// 20 enemies spread over the sky, each with a few bullets on their way, all planes captured.
void BusySky()
{
    using namespace Skyraid;
    SetLevel('h');
    MissionStart();
    vliegtuig1.y1 = 40; // Above every enemy and bullet: nothing hits, nothing ends.
    aantal = 20;
    enemyShots = 0;
    for (std::uint32_t z = 1; z <= aantal; ++z) {
        vijanden[z] = {static_cast<Coord>(150 + 18 * z), static_cast<Coord>(100 + 18 * z), true, false, 0};
        enemy[z] = true;
        shoot[z] = 1;
        for (std::uint32_t b = 0; b < 3; ++b) {
            ++enemyShots;
            vijandkogel[enemyShots] = {vijanden[z].x1 - 60 * b, vijanden[z].y1 + 12u, 0, 0};
            vijandbullet[enemyShots] = true;
        }
    }
    countervijand = 1000;
    MissionFrame(); // Captures every plane.
    (void)GraphTesting::CopyPicture();
}

void SkyraidFrames()
{
    using namespace Skyraid;
    Open(1, 1, 599, 599);
    BusySky();
    std::uint32_t frames = 0;
    Time("skyraid/BM_MissionFrame", 200, [&] {
        MissionFrame();
        (void)GraphTesting::CopyPicture();
        // The sky put back every so often, before enemies and bullets leave it, and not timed.
        if (++frames % 25 != 0)
            return 0.0;
        const auto start = Clock::now();
        BusySky();
        return std::chrono::duration<double>(Clock::now() - start).count();
    });
    // The explosion's 50 ms show is a wait, taken off: the 1440 cell rectangles and the erase remain.
    CreateBitExplosie();
    Time("skyraid/BM_TekenExplosie/iterations:20/manual_time", 20, [] {
        std::uint32_t x = 300, y = 300;
        TekenExplosie(bitexplosie, x, y);
        (void)GraphTesting::CopyPicture();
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
    (void)GraphTesting::CopyPicture();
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
