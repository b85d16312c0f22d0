// Whole sessions replayed: one recorded here, a game quit at once whose score enters the table under a
// typed name, and the benchmark's five minutes of play. The replay, with no input of its own, writes
// the same text and ends on the same picture; the table it saves stays its own.
#include "blokaz3d/HighScore.h"
#include "blokaz3d/tests/game_folder.h"
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Kit::ProgramRun::ReadFile;
using namespace std::chrono_literals;

using GameFolder::EmptyTable;
using GameFolder::Prepare;

TEST(Replay, AGameThatEntersTheTableReplaysToTheSameTextPictureAndTable)
{
    const fs::path folder = fs::path(testing::TempDir()) / ("blokaz3d-replay-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // Past the intro, the game quit, a name for the table, and out of the outro.
    const Kit::ProgramRun::Session s =
        Kit::ProgramRun::RecordAndReplay(BLOKAZ3D_PROGRAM, folder, " qPim\r\x1b", Prepare, 60s);
    ASSERT_NO_FATAL_FAILURE(Kit::ProgramRun::ExpectReplayedAlike(s));

    const std::string table = ReadFile(s.recordedFolder / "highscore.dat");
    ASSERT_EQ(table.size(), HighScore::FILE_SIZE);
    EXPECT_EQ(table.substr(0, 4), "Pim_") << "the name entered the table";
    EXPECT_TRUE(ReadFile(s.replayedFolder / "highscore.dat") == EmptyTable())
        << "the replay wrote the folder's table";
    fs::remove_all(folder);
}

// The five minutes of play that the replay benchmark measures, kept under bench/sessions/: games that
// fill the pit, names typed on the score page and new games. A refused or other replay means the
// game changed under it; bench/record_session.py plays it again (five minutes of real time).
TEST(Replay, TheBenchmarksFiveMinuteSessionStillReplays)
{
    const fs::path folder = fs::path(testing::TempDir()) / ("blokaz3d-long-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "run");
    Prepare(folder / "run");
    const fs::path kept = fs::path(BLOKAZ3D_BENCH_SESSIONS) / "blokaz3d-five-minutes";
    const Kit::ProgramRun::Session s = Kit::ProgramRun::ReplayKept(BLOKAZ3D_PROGRAM, folder / "run", kept, "",
                                                                   false, folder / "replayed", 120s);
    ASSERT_NO_FATAL_FAILURE(Kit::ProgramRun::ExpectReplayedAlike(s));
    EXPECT_GE(s.recorded.seconds, 300.0);
    fs::remove_all(folder);
}

} // namespace
