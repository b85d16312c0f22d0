// A whole session recorded and replayed: a name, a few moves and a shot, the battle quit and the
// final page. The replay, with no input of its own, writes the same text and ends on the same
// picture.
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Replay, ABattleReplaysToTheSameTextAndPicture)
{
    const fs::path folder = fs::path(testing::TempDir()) / ("armorclash-replay-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const Kit::ProgramRun::Session s = Kit::ProgramRun::RecordAndReplay(
        ARMORCLASH_PROGRAM, folder, "Pim\n8888 9 q", [](const fs::path&) {}, 60s);
    ASSERT_NO_FATAL_FAILURE(Kit::ProgramRun::ExpectReplayedAlike(s));

    EXPECT_NE(s.recorded.output.find("To Exit the Window, press Q"), std::string::npos) << s.recorded.output;
    fs::remove_all(folder);
}

} // namespace
