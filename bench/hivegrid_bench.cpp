// The bee hunt's drawing costs on the game's thread, headless: one marked cell (which reads its bee
// picture from the file each time) and the whole professional board. Each iteration waits until
// the drawing thread has drawn everything, so the figures include the drawing itself.
#include "Hivegrid.h"

#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace Hivegrid;

// A working directory whose ../project holds the game's pictures.
void EnterPictureFolder()
{
    static const bool ready = [] {
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "hivegrid_bench";
        std::filesystem::create_directories(root / "project");
        std::filesystem::create_directories(root / "work");
        for (const auto& entry : std::filesystem::directory_iterator(GAMEKIT_HIVEGRID_DATA))
            std::filesystem::copy_file(entry.path(), root / "project" / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(root / "work");
        return Graph::Init(1, 1, 1024, 760);
    }();
    (void)ready;
}

void ProfessionalBoard()
{
    gGrootteBord = 19;
    gAantalBijen = 70;
    gXcoordBegin = -32.0f;
    RecordVullen();
    InitialiseerSpel();
}

void BM_MarkedCell(benchmark::State& state)
{
    EnterPictureFolder();
    ProfessionalBoard();
    gCoordAr[10][10].misschienBij = true;
    gCoordAr[10][10].kleur = KLEUR_AANGEDUID;
    for (auto _ : state) {
        TekenZeshoek(10, 10, false);
        DrawMarkBee(10, 10);
        (void)Kit::GraphTesting::CopyPicture();
    }
}
BENCHMARK(BM_MarkedCell)->Unit(benchmark::kMillisecond);

void BM_WholeBoard(benchmark::State& state)
{
    EnterPictureFolder();
    ProfessionalBoard();
    for (auto _ : state) {
        SpelBordTekenen();
        (void)Kit::GraphTesting::CopyPicture();
    }
}
BENCHMARK(BM_WholeBoard)->Unit(benchmark::kMillisecond);

// The copy that ends each iteration above, on its own, to read the figures against.
void BM_PictureCopy(benchmark::State& state)
{
    EnterPictureFolder();
    for (auto _ : state)
        (void)Kit::GraphTesting::CopyPicture();
}
BENCHMARK(BM_PictureCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
