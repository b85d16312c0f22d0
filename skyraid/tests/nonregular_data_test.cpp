// A wave file that is a FIFO, a folder or a link to a device that never ends: the fanfare is refused
// with the game's three lines, as for a missing file, and the game goes on to its end.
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

TEST(NonRegularData, AWaveFileThatIsNoFileIsRefusedAndTheGameGoesOn)
{
    const fs::path source = fs::path(SKYRAID_SOURCE_DIR) / "data";
    const fs::path root = fs::path(testing::TempDir()) / ("skyraid-nonregular-" + std::to_string(getpid()));
    fs::remove_all(root);
    const char* const kinds[] = {"a FIFO", "a folder", "/dev/zero"};
    std::vector<ProgramRun::Started> runs;
    for (const char* kind : kinds) {
        const fs::path folder = root / std::to_string(runs.size());
        fs::create_directories(folder);
        for (const char* sound : {"Thx.wav", "boom.wav"})
            fs::copy_file(source / sound, folder / sound);
        const fs::path fanfare = folder / "Trompa.wav";
        ASSERT_TRUE(ProgramRun::PlantNonRegular(fanfare, kind)) << "the test needs " << kind;
        // The opening, a mission on easy ended at once, and q on the choice screen.
        runs.push_back(ProgramRun::Start(SKYRAID_PROGRAM, folder, "eqq"));
    }
    const std::string refused = "Sound ERROR : it seems it was not possible to play the sound\n"
                                "       file need here! Trompa.wav\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string("Trompa.wav as ") + kinds[i]);
        const ProgramRun::Result r = ProgramRun::Finish(runs[i], 90s);
        ASSERT_TRUE(r.ended) << "the game was held up";
        EXPECT_TRUE(ProgramRun::EndedCleanly(r)) << r.output;
        EXPECT_NE(r.output.find(refused), std::string::npos) << r.output;
    }
    fs::remove_all(root);
}

} // namespace
