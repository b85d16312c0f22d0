// A replay saves high scores as the recorded session did and reads them back, yet leaves every file
// of the player's folder as it was, and nothing behind anywhere.
#include "blokaz3d/HighScore.h"
#include "blokaz3d/tests/game_folder.h"
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using Kit::ProgramRun::ReadFile;
using namespace std::chrono_literals;

using GameFolder::EmptyTable;

// The game's files, and a save's temporary file left over from an earlier crash.
void Prepare(const fs::path& folder)
{
    GameFolder::Prepare(folder);
    Kit::ProgramRun::WriteFile(folder / HighScore::TEMP_FILE_NAME, "left over");
}

// Every entry below folder with its bytes (or "<folder>").
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "<folder>" : ReadFile(entry.path());
    return found;
}

TEST(ReplayFiles, ASaveReadBackReplaysWithoutWritingThePlayersFolder)
{
    const fs::path root =
        fs::path(testing::TempDir()) / ("blokaz3d-replay-files-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path recording = root / "session.rec";
    Prepare(root / "recorded");
    fs::create_directories(root / "recorded-shots");
    // Two games, each entering the table under a name; the second loads the table the first saved.
    const Kit::ProgramRun::Result recorded = Kit::ProgramRun::Finish(
        Kit::ProgramRun::Start(BLOKAZ3D_PROGRAM, root / "recorded", " qPim\r  qAns\r\x1b",
                               root / "recorded-shots", {"GAMEKIT_RECORD=" + recording.string()}),
        60s);
    const std::string table = ReadFile(root / "recorded" / "highscore.dat");
    ASSERT_EQ(table.size(), HighScore::FILE_SIZE);
    ASSERT_EQ(table.substr(0, 4), "Ans_") << "the second game saved above the first";
    ASSERT_EQ(table.substr(HighScore::RECORD_SIZE, 4), "Pim_");

    // Two replays at once in the player's folder, each with a temporary folder of its own to watch.
    const fs::path player = root / "player";
    Prepare(player);
    const auto before = Contents(player);
    Kit::ProgramRun::Started replays[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path own = root / ("replay-" + std::to_string(i));
        fs::create_directories(own / "shots");
        fs::create_directories(own / "tmp");
        replays[i] = Kit::ProgramRun::Start(
            BLOKAZ3D_PROGRAM, player, "", own / "shots",
            {"GAMEKIT_REPLAY=" + recording.string(), "TMPDIR=" + (own / "tmp").string()});
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("replay " + std::to_string(i));
        const fs::path own = root / ("replay-" + std::to_string(i));
        const Kit::ProgramRun::Session s{recorded, Kit::ProgramRun::Finish(replays[i], 60s),
                                         root / "recorded", own / "shots",
                                         root / "recorded-shots" / "snapshot-001.png"};
        ASSERT_NO_FATAL_FAILURE(Kit::ProgramRun::ExpectReplayedAlike(s));
        EXPECT_TRUE(fs::is_empty(own / "tmp")) << "the replay left files behind in its TMPDIR";
    }
    EXPECT_EQ(Contents(player), before) << "a replay changed the player's folder";
    fs::remove_all(root);
}

// The benchmark's five minutes, kept under bench/sessions/: games whose scores enter the table under
// typed names, each new game loading the table the last one saved.
TEST(ReplayFiles, TheKeptSessionOfManyGamesLeavesThePlayersFolderAsItWas)
{
    const fs::path root = fs::path(testing::TempDir()) / ("blokaz3d-replay-kept-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path player = root / "player";
    fs::create_directories(player);
    fs::copy_file(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", player / "Blokaz3D.bmp");
    Kit::ProgramRun::WriteFile(player / "highscore.dat", EmptyTable());
    fs::create_directories(root / "tmp");
    const auto before = Contents(player);
    const fs::path kept = fs::path(BLOKAZ3D_BENCH_SESSIONS) / "blokaz3d-five-minutes.rec";
    const Kit::ProgramRun::Result r = Kit::ProgramRun::Finish(
        Kit::ProgramRun::Start(BLOKAZ3D_PROGRAM, player, "", {},
                               {"GAMEKIT_REPLAY=" + kept.string(), "TMPDIR=" + (root / "tmp").string()}),
        120s);
    ASSERT_TRUE(Kit::ProgramRun::EndedCleanly(r)) << "the replay was refused or failed:\n" << r.output;
    EXPECT_EQ(Contents(player), before) << "the replay changed the player's folder";
    EXPECT_TRUE(fs::is_empty(root / "tmp")) << "the replay left files behind in its TMPDIR";
    fs::remove_all(root);
}

} // namespace
