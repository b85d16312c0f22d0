// A whole session recorded and replayed: the replay, with no input of its own, writes the same
// console text and ends on the same picture.
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Replay, AMatchReplaysToTheSameTextAndPicture)
{
    const fs::path folder = fs::path(testing::TempDir()) / ("discdrop-replay-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // A match against the computer to a win, the rules page, and the end.
    const Kit::ProgramRun::Session s = Kit::ProgramRun::RecordAndReplay(
        DISCDROP_PROGRAM, folder, "\n2\n1\n1\n4\n4\n4\n5\n3\n2\n\n3\n\n4\n\n", [](const fs::path&) {}, 60s);
    ASSERT_NO_FATAL_FAILURE(Kit::ProgramRun::ExpectReplayedAlike(s));

    EXPECT_NE(s.recorded.output.find("U hebt tegen mij gewonnen."), std::string::npos) << s.recorded.output;
    fs::remove_all(folder);
}

} // namespace
