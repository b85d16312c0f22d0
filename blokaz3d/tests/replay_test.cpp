// A whole session recorded and replayed: a game quit at once whose score enters the table under a
// typed name. The replay, with no input of its own, writes the same text, ends on the same picture
// and saves the same table.
#include "blokaz3d/HighScore.h"
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using ProgramRun::ReadFile;
using namespace std::chrono_literals;

TEST(Replay, AGameThatEntersTheTableReplaysToTheSameTextPictureAndTable)
{
    const fs::path folder = fs::path(testing::TempDir()) / ("blokaz3d-replay-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // Ten empty entries: the score 0 of a game quit at once enters the table.
    std::string empty(HighScore::RECORDS_SIZE, '\0');
    const std::uint32_t sum = HighScore::Checksum16(empty);
    for (int b = 0; b < 4; ++b)
        empty += static_cast<char>(sum >> (8 * b));
    const auto prepare = [&](const fs::path& f) {
        fs::copy_file(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", f / "Blokaz3D.bmp");
        ProgramRun::WriteFile(f / "highscore.dat", empty);
    };
    // Past the intro, the game quit, a name for the table, and out of the outro.
    const ProgramRun::Session s =
        ProgramRun::RecordAndReplay(BLOKAZ3D_PROGRAM, folder, " qPim\r\x1b", prepare, 60s);
    ASSERT_NO_FATAL_FAILURE(ProgramRun::ExpectReplayedAlike(s));

    const std::string table = ReadFile(s.recordedFolder / "highscore.dat");
    ASSERT_EQ(table.size(), HighScore::FILE_SIZE);
    EXPECT_EQ(table.substr(0, 4), "Pim_") << "the name entered the table";
    EXPECT_TRUE(table == ReadFile(s.replayedFolder / "highscore.dat")) << "the replay saves another table";
    fs::remove_all(folder);
}

} // namespace
