// The title picture or the high-score table a FIFO, or a link to a device that never ends: the game
// takes them as missing and plays on, and nothing holds it up.
#include "blokaz3d/HighScore.h"
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(NonRegularData, AFifoOrADeviceInPlaceOfADataFileHoldsNothingUp)
{
    const fs::path root = fs::path(testing::TempDir()) / ("blokaz3d-nonregular-" + std::to_string(getpid()));
    fs::remove_all(root);
    struct Run {
        std::string what;
        ProgramRun::Started started;
    };
    std::vector<Run> runs;
    for (const char* name : {"Blokaz3D.bmp", "highscore.dat"}) {
        for (const char* kind : {"a FIFO", "/dev/zero", "/dev/urandom", "a folder"}) {
            const std::string what = std::string(name) + " as " + kind;
            const fs::path folder = root / std::to_string(runs.size());
            fs::create_directories(folder);
            fs::copy_file(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", folder / "Blokaz3D.bmp");
            fs::remove(folder / name);
            ASSERT_TRUE(ProgramRun::PlantNonRegular(folder / name, kind)) << "the test needs " << kind;
            // Started, one game quit at once, and out of the outro.
            runs.push_back({what, ProgramRun::Start(BLOKAZ3D_PROGRAM, folder, " q\x1b")});
        }
    }
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        const ProgramRun::Result r = ProgramRun::Finish(run.started, 40s);
        EXPECT_TRUE(r.ended) << run.what << " held the game up";
        EXPECT_TRUE(ProgramRun::EndedCleanly(r)) << r.output;
    }
    fs::remove_all(root);
}

} // namespace
