// The real program, headless, in the working directory the game is started in, with its keys piped
// in. Each run waits for the title animation (about ten seconds), so the runs are few.
#include "hivegrid_testing.h"

#include "gamekit/tests/program_run.h"
#include "gamekit/tests/testing_pictures.h"

#include <sys/wait.h>

#include <chrono>

namespace {

using namespace HivegridTesting;
using Platform::Picture;

constexpr auto RUN_LIMIT = std::chrono::seconds(90);

struct GameRun {
    std::string output;
    bool exited = false;
    int status = -1; // The exit status; -1 when the game did not exit by itself.
    std::filesystem::path snapshots;
};

// Starts the game with the keys as its whole standard input and collects its standard output until
// it ends; a run past the limit is killed and fails.
GameRun Play(std::string_view keys)
{
    GameRun run;
    char pattern[] = "/tmp/hivegrid_e2e_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        ADD_FAILURE() << "no temporary folder";
        return run;
    }
    run.snapshots = pattern;
    const std::filesystem::path workDir = GAMEKIT_HIVEGRID_RUN_DIR;
    std::filesystem::create_directories(workDir);
    const Kit::ProgramRun::Result result = Kit::ProgramRun::Finish(
        Kit::ProgramRun::Start(GAMEKIT_HIVEGRID_PROGRAM, workDir, std::string(keys), run.snapshots),
        RUN_LIMIT);
    run.output = result.output;
    run.exited = result.ended;
    if (!result.ended)
        ADD_FAILURE() << "the game did not end within the limit";
    run.status = result.ended && WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
    return run;
}

// The last snapshot of the run: the picture at program end.
Picture LastSnapshot(const GameRun& run)
{
    std::filesystem::path last;
    for (const auto& entry : std::filesystem::directory_iterator(run.snapshots))
        if (last.empty() || entry.path().filename() > last.filename())
            last = entry.path();
    Picture p;
    EXPECT_FALSE(last.empty()) << "no snapshot written";
    if (!last.empty()) {
        EXPECT_TRUE(ReadPng(last, p));
    }
    return p;
}

TEST(EndToEnd, TitleLevelGameAndNoMoreGames)
{
    // Any key for the title, a rejected level key, the beginner level, the first ENTER, moves and a
    // mark, the sweep that gets stung, then "n".
    const GameRun run = Play("x"
                             "q"
                             "b"
                             "\r"
                             "99"
                             "3"
                             "0" +
                             SweepBeginnerField() + "n");
    EXPECT_EQ(run.output, std::string(1 + 30, '\n') + "boe"); // Every picture was found.
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    const Picture end = LastSnapshot(run);
    ASSERT_EQ(end.width, 1024);
    EXPECT_GT(Kit::Testing::CountOf(end, 0xFFFF00), 1000u); // The end dialog's bee.
    std::filesystem::remove_all(run.snapshots);
}

TEST(EndToEnd, BoardAfterTheFirstEnterShowsUncoveredCells)
{
    // The input ends after the first ENTER and one move: the program ends there, and its last
    // snapshot is the board with the first cell uncovered and the cursor beside it.
    const GameRun run = Play("x"
                             "p"
                             "\r"
                             "9");
    EXPECT_EQ(run.output, std::string(30, '\n'));
    EXPECT_EQ(run.status, 0);
    const Picture board = LastSnapshot(run);
    ASSERT_EQ(board.width, 1024);
    EXPECT_EQ(board.At(508 - 10, 370), OPEN);  // The first cell (10, 10) of the professional board.
    EXPECT_EQ(board.At(535 - 10, 354), GREEN); // The cursor on (11, 10).
    EXPECT_GT(Kit::Testing::CountOf(board, OPEN), 500u);
    EXPECT_GT(Kit::Testing::CountOf(Kit::Testing::Crop(board, {0, 0, 300, 150}), PANEL), 0u);
    std::filesystem::remove_all(run.snapshots);
}

TEST(EndToEnd, TitleScreenMatchesItsGoldenPicture)
{
    const GameRun run = Play(""); // The input ends at the title's key.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    const Picture title = LastSnapshot(run);
    ExpectGolden(title, "title");
    std::filesystem::remove_all(run.snapshots);
}

} // namespace
