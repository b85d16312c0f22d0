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

constexpr auto RUN_LIMIT = 60s;

TEST(Replay, AMatchReplaysToTheSameTextAndPicture)
{
    const fs::path folder = fs::path(testing::TempDir()) / ("discdrop-replay-" + std::to_string(getpid()));
    fs::remove_all(folder);
    for (const char* sub : {"recorded", "replayed"})
        fs::create_directories(folder / sub);
    const std::string recording = (folder / "match.rec").string();

    // A match against the computer to a win, the rules page, and the end.
    const ProgramRun::Result recorded = ProgramRun::Finish(
        ProgramRun::Start(DISCDROP_PROGRAM, folder, "\n2\n1\n1\n4\n4\n4\n5\n3\n2\n\n3\n\n4\n\n",
                          folder / "recorded", {"GAMEKIT_RECORD=" + recording}),
        RUN_LIMIT);
    ASSERT_TRUE(ProgramRun::EndedCleanly(recorded)) << recorded.output;
    const ProgramRun::Result replayed = ProgramRun::Finish(
        ProgramRun::Start(DISCDROP_PROGRAM, folder, "", folder / "replayed", {"GAMEKIT_REPLAY=" + recording}),
        RUN_LIMIT);
    ASSERT_TRUE(ProgramRun::EndedCleanly(replayed)) << replayed.output;

    EXPECT_NE(recorded.output.find("U hebt tegen mij gewonnen."), std::string::npos) << recorded.output;
    EXPECT_EQ(replayed.output, recorded.output);
    const std::string picture = ProgramRun::ReadFile(folder / "recorded" / "snapshot-001.png");
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(picture == ProgramRun::ReadFile(folder / "replayed" / "snapshot-001.png"))
        << "the replay ends on another picture";
    RecordProperty("recorded_seconds", std::to_string(recorded.seconds));
    RecordProperty("replay_seconds", std::to_string(replayed.seconds));
    fs::remove_all(folder);
}

} // namespace
