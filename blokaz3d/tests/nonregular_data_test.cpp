// The title picture or the high-score table a FIFO, or a link to a device that never ends: the game
// takes them as missing and plays on, and nothing holds it up.
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(NonRegularData, AFifoOrADeviceInPlaceOfADataFileHoldsNothingUp)
{
    std::vector<Kit::ProgramRun::Planted> cases;
    for (const char* name : {"Blokaz3D.bmp", "highscore.dat"})
        for (const char* kind : {"a FIFO", "/dev/zero", "/dev/urandom", "a folder"})
            cases.push_back({name, kind});
    const std::vector<Kit::ProgramRun::PlantedRun> runs = Kit::ProgramRun::RunWithPlanted(
        "blokaz3d", cases,
        [](const fs::path& folder) {
            fs::copy_file(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", folder / "Blokaz3D.bmp");
        },
        // Started, one game quit at once, and out of the outro.
        [](const fs::path& folder) { return Kit::ProgramRun::Start(BLOKAZ3D_PROGRAM, folder, " q\x1b"); },
        40s);
    ASSERT_EQ(runs.size(), cases.size());
    for (const Kit::ProgramRun::PlantedRun& run : runs) {
        SCOPED_TRACE(run.what);
        EXPECT_TRUE(run.result.ended) << run.what << " held the game up";
        EXPECT_TRUE(Kit::ProgramRun::EndedCleanly(run.result)) << run.result.output;
    }
}

} // namespace
