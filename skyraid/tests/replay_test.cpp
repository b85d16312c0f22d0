// A mission, recorded once and kept under tests/sessions/: the intro's fanfare, a rejected key, a
// mission on easy quit at once, and the closing screen. Its replay, with no input of its own and no
// sound device, must write the recording run's console text and end on its last picture, the
// sounds' results taken from the recording; a replay that is refused means the game or its sounds
// no longer match the recording.
//
// The intro and the mission's ending take some 20 s in real time, too long for every test run, so
// the recording is test data. To make it again (after a change to the game, its sounds or the
// recording format), run
//     GAMEKIT_RECORD_AGAIN=1 skyraid/tests/skyraid_tests --gtest_filter='Replay.*'
// in the build folder: it plays the session with piped keys and replaces mission.rec, mission.txt
// (the console text), mission.png (the last picture) and mission.seconds; commit the four.
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using ProgramRun::ReadFile;
using namespace std::chrono_literals;

TEST(Replay, AKeptMissionReplaysToItsTextAndPicture)
{
    const fs::path kept = fs::path(SKYRAID_SOURCE_DIR) / "tests" / "sessions" / "mission";
    const fs::path dir = fs::path(testing::TempDir()) / ("skyraid-replay-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "game");
    for (const char* name : {"Trompa.wav", "Thx.wav", "boom.wav"})
        fs::copy_file(fs::path(SKYRAID_SOURCE_DIR) / "data" / name, dir / "game" / name);
    const bool again = std::getenv("GAMEKIT_RECORD_AGAIN") != nullptr;
    const ProgramRun::Session s =
        ProgramRun::ReplayKept(SKYRAID_PROGRAM, dir / "game", kept, "xeqq", again, dir / "replayed", 60s);
    ASSERT_TRUE(ProgramRun::EndedCleanly(s.recorded)) << s.recorded.output;
    ASSERT_TRUE(ProgramRun::EndedCleanly(s.replayed)) << s.replayed.output;

    EXPECT_EQ(s.recorded.output, "\n ");
    EXPECT_EQ(s.replayed.output, s.recorded.output);
    const std::string picture = ReadFile(fs::path(kept.string() + ".png"));
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(picture == ReadFile(s.replayedFolder / "snapshot-001.png"))
        << "the replay ends on another picture";
    RecordProperty("recorded_seconds", std::to_string(s.recorded.seconds));
    RecordProperty("replay_seconds", std::to_string(s.replayed.seconds));
    fs::remove_all(dir);
}

} // namespace
