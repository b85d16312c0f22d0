// A wave file that is a FIFO, a folder or a link to a device that never ends: the fanfare is refused
// with the game's three lines, as for a missing file, and the game goes on to its end.
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(NonRegularData, AWaveFileThatIsNoFileIsRefusedAndTheGameGoesOn)
{
    std::vector<Kit::ProgramRun::Planted> cases;
    for (const char* kind : {"a FIFO", "a folder", "/dev/zero"})
        cases.push_back({"Trompa.wav", kind});
    const std::vector<Kit::ProgramRun::PlantedRun> runs = Kit::ProgramRun::RunWithPlanted(
        "skyraid", cases,
        [](const fs::path& folder) {
            for (const char* sound : {"Thx.wav", "boom.wav"})
                fs::copy_file(fs::path(SKYRAID_SOURCE_DIR) / "data" / sound, folder / sound);
        },
        // The opening, a mission on easy ended at once, and q on the choice screen.
        [](const fs::path& folder) { return Kit::ProgramRun::Start(SKYRAID_PROGRAM, folder, "eqq"); }, 90s);
    ASSERT_EQ(runs.size(), cases.size());
    const std::string refused = "Sound ERROR : it seems it was not possible to play the sound\n"
                                "       file need here! Trompa.wav\n";
    for (const Kit::ProgramRun::PlantedRun& run : runs) {
        SCOPED_TRACE(run.what);
        const Kit::ProgramRun::Result& r = run.result;
        ASSERT_TRUE(r.ended) << "the game was held up";
        EXPECT_TRUE(Kit::ProgramRun::EndedCleanly(r)) << r.output;
        EXPECT_NE(r.output.find(refused), std::string::npos) << r.output;
    }
}

} // namespace
