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
    const Kit::ProgramRun::Session s = Kit::ProgramRun::ReplayKept(SKYRAID_PROGRAM, dir / "game", kept,
                                                                   "xeqq", again, dir / "replayed", 60s);
    ASSERT_NO_FATAL_FAILURE(Kit::ProgramRun::ExpectReplayedAlike(s));

    EXPECT_EQ(s.recorded.output, "\n ");
    fs::remove_all(dir);
}

} // namespace
