// A beginner game, recorded once and kept under tests/sessions/: the title, a rejected level key, the
// beginner level, a sweep of the field that gets stung, and no more games. Its replay, with no input
// of its own, must write the recording run's console text and end on its last picture; a replay
// that is refused means the game or its pictures no longer match the recording.
//
// The title alone takes 11 s, too long for every test run, so the recording is test data. To make
// it again (after a change to the game, its pictures or the recording format), run
//     GAMEKIT_RECORD_AGAIN=1 hivegrid/tests/hivegrid_tests --gtest_filter='Replay.*'
// in the build folder: it plays the session with piped keys and replaces beginner.rec, beginner.txt
// (the console text), beginner.png (the last picture) and beginner.seconds; commit the four.
#include "hivegrid_testing.h"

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

TEST(Replay, AKeptBeginnerGameReplaysToItsTextAndPicture)
{
    const fs::path kept = fs::path(GAMEKIT_HIVEGRID_SOURCE) / "tests" / "sessions" / "beginner";
    const fs::path shots = fs::path(testing::TempDir()) / ("hivegrid-replay-" + std::to_string(getpid()));
    fs::remove_all(shots);
    fs::create_directories(GAMEKIT_HIVEGRID_RUN_DIR);
    const bool again = std::getenv("GAMEKIT_RECORD_AGAIN") != nullptr;
    const Kit::ProgramRun::Session s = Kit::ProgramRun::ReplayKept(
        GAMEKIT_HIVEGRID_PROGRAM, GAMEKIT_HIVEGRID_RUN_DIR, kept,
        "xqb\r" + HivegridTesting::SweepBeginnerField() + "n", again, shots / "replayed", 60s);
    ASSERT_NO_FATAL_FAILURE(Kit::ProgramRun::ExpectReplayedAlike(s));

    EXPECT_EQ(s.recorded.output, std::string(1 + 30, '\n') + "boe") << "every picture was found";
    fs::remove_all(shots);
}

} // namespace
