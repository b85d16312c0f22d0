// The launcher's parts without a terminal: working folders, menu keys, the layouts it finds, and
// starting a child.
#include "launcher/Launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using Launcher::FindGame;
using Launcher::Key;
using Launcher::Layout;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder per test, removed at its end.
class Folder : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "launcher-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    fs::path top;
};

// ------------------------------------------------------------------------------------------------
// Working folders

using PrepareGame = Folder;

TEST_F(PrepareGame, CopiesDataIntoSiblingFolderAndMakesTheWorkingFolder)
{
    const Layout layout{top / "bin", top / "share", false};
    WriteFile(top / "share" / "project" / "titel.bmp", "title");
    WriteFile(top / "share" / "project" / "bee4.bmp", "bee");
    std::string error;
    const auto work = Launcher::PrepareGame(layout, *FindGame("hivegrid"), top / "player", error);
    ASSERT_TRUE(work) << error;
    EXPECT_EQ(*work, top / "player" / "hivegrid");
    EXPECT_TRUE(fs::is_directory(*work));
    EXPECT_EQ(ReadFile(top / "player" / "project" / "titel.bmp"), "title");
    EXPECT_EQ(ReadFile(top / "player" / "project" / "bee4.bmp"), "bee");
}

TEST_F(PrepareGame, RefreshesDataButNeverTouchesTheHighScores)
{
    const Layout layout{top / "bin", top / "share", false};
    WriteFile(top / "share" / "blokaz3d" / "Blokaz3D.bmp", "new picture");
    WriteFile(top / "share" / "blokaz3d" / "highscore.dat", "shipped scores");
    WriteFile(top / "player" / "blokaz3d" / "Blokaz3D.bmp", "old picture");
    WriteFile(top / "player" / "blokaz3d" / "highscore.dat", "my scores");
    std::string error;
    ASSERT_TRUE(Launcher::PrepareGame(layout, *FindGame("blokaz3d"), top / "player", error)) << error;
    EXPECT_EQ(ReadFile(top / "player" / "blokaz3d" / "Blokaz3D.bmp"), "new picture");
    EXPECT_EQ(ReadFile(top / "player" / "blokaz3d" / "highscore.dat"), "my scores");

    // A first run gets no shipped table either: the scores are the player's own.
    fs::remove(top / "player" / "blokaz3d" / "highscore.dat");
    ASSERT_TRUE(Launcher::PrepareGame(layout, *FindGame("blokaz3d"), top / "player", error)) << error;
    EXPECT_FALSE(fs::exists(top / "player" / "blokaz3d" / "highscore.dat"));
}

TEST_F(PrepareGame, FailuresNameWhatIsWrong)
{
    const Layout layout{top / "bin", top / "share", false};
    std::string error;
    EXPECT_FALSE(Launcher::PrepareGame(layout, *FindGame("skyraid"), top / "player", error));
    EXPECT_NE(error.find((top / "share" / "skyraid").string()), std::string::npos) << error;

    WriteFile(top / "blocked", "a file where a folder should be");
    error.clear();
    EXPECT_FALSE(Launcher::PrepareGame(layout, *FindGame("discdrop"), top / "blocked", error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
}

TEST_F(PrepareGame, GamesWithoutDataGetAnEmptyWorkingFolder)
{
    const Layout layout{top / "bin", top / "nothing-here", false};
    for (const char* name : {"armorclash", "discdrop"}) {
        std::string error;
        const auto work = Launcher::PrepareGame(layout, *FindGame(name), top / "player", error);
        ASSERT_TRUE(work) << name << ": " << error;
        EXPECT_TRUE(fs::is_directory(*work)) << name;
    }
}

// ------------------------------------------------------------------------------------------------
// Where things are

TEST(PlayerFolder, FollowsTheDataHomeConvention)
{
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<fs::path> folder;
    };
    const Case cases[] = {
        {"/data", "/home/u", fs::path("/data/gamekit-games")},
        {nullptr, "/home/u", fs::path("/home/u/.local/share/gamekit-games")},
        {"", "/home/u", fs::path("/home/u/.local/share/gamekit-games")},
        {"relative/data", "/home/u", fs::path("/home/u/.local/share/gamekit-games")},
        {nullptr, nullptr, std::nullopt},
        {"", "relative", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Launcher::PlayerFolder(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

using FindLayout = Folder;

TEST_F(FindLayout, TellsAnInstallFromABuildTree)
{
    EXPECT_FALSE(Launcher::FindLayout(top / "bin"));

    fs::create_directories(top / "build" / "run");
    const auto build = Launcher::FindLayout(top / "build" / "launcher");
    ASSERT_TRUE(build);
    EXPECT_EQ(build->data, top / "build" / "run");
    EXPECT_EQ(Launcher::ProgramPath(*build, *FindGame("skyraid")), top / "build" / "skyraid" / "skyraid");

    fs::create_directories(top / "prefix" / "share" / "gamekit-games");
    const auto install = Launcher::FindLayout(top / "prefix" / "bin");
    ASSERT_TRUE(install);
    EXPECT_EQ(install->data, top / "prefix" / "share" / "gamekit-games");
    EXPECT_EQ(Launcher::ProgramPath(*install, *FindGame("skyraid")), top / "prefix" / "bin" / "skyraid");
}

TEST(Games, AllFiveAreListedAndFoundByName)
{
    std::vector<std::string_view> names;
    for (const Launcher::Game& game : Launcher::Games()) {
        names.push_back(game.name);
        EXPECT_EQ(FindGame(game.name), &game);
        EXPECT_FALSE(game.description.empty()) << game.name;
    }
    EXPECT_EQ(names,
              (std::vector<std::string_view>{"blokaz3d", "hivegrid", "armorclash", "discdrop", "skyraid"}));
    EXPECT_EQ(FindGame("kitdemo"), nullptr);
    EXPECT_EQ(FindGame(""), nullptr);
}

// ------------------------------------------------------------------------------------------------
// Menu keys

// Feeds bytes through a pipe; the writing end stays open unless closeAfter, so a lone Esc is only
// known by the pause after it.
class Keys {
public:
    Keys(std::string_view bytes, bool closeAfter)
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        read_ = ends[0];
        write_ = ends[1];
        EXPECT_EQ(write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        if (closeAfter) {
            close(write_);
            write_ = -1;
        }
    }
    ~Keys()
    {
        close(read_);
        if (write_ != -1)
            close(write_);
    }
    int fd() const { return read_; }

private:
    int read_ = -1;
    int write_ = -1;
};

TEST(ReadKey, DecodesMenuKeys)
{
    struct Case {
        std::string_view bytes;
        std::vector<Launcher::KeyPress> presses;
    };
    using P = Launcher::KeyPress;
    const Case cases[] = {
        {"1", {P{Key::Digit, 1}}},
        {"50", {P{Key::Digit, 5}, P{Key::Digit, 0}}},
        {"\r\n", {P{Key::Enter}, P{Key::Enter}}},
        {"\x1b[A\x1b[B", {P{Key::Up}, P{Key::Down}}},
        {"\x1bOA\x1bOB", {P{Key::Up}, P{Key::Down}}},
        {"kj", {P{Key::Up}, P{Key::Down}}},
        {"\x1b[1;5A", {P{Key::Up}}},
        // A whole sequence is one other key: its tail is no digit.
        {"\x1b[6~2", {P{Key::Other}, P{Key::Digit, 2}}},
        {"\x1b[C", {P{Key::Other}}},
        {"xQq", {P{Key::Other}, P{Key::Other}, P{Key::Quit}}},
        {"wW", {P{Key::Watch}, P{Key::Other}}},
        {"\x1b", {P{Key::Quit}}},
    };
    for (const Case& c : cases) {
        const Keys keys(c.bytes, false);
        for (const P& expected : c.presses) {
            const P got = Launcher::ReadKey(keys.fd());
            EXPECT_EQ(got.key, expected.key) << testing::PrintToString(c.bytes);
            EXPECT_EQ(got.digit, expected.digit) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(ReadKey, EndOfInputLeaves)
{
    const Keys keys("3", true);
    EXPECT_EQ(Launcher::ReadKey(keys.fd()).key, Key::Digit);
    EXPECT_EQ(Launcher::ReadKey(keys.fd()).key, Key::Quit);
}

TEST(MoveHighlight, WrapsRoundTheList)
{
    struct Case {
        int from;
        Key key;
        int to;
    };
    const Case cases[] = {
        {0, Key::Down, 1}, {4, Key::Down, 0}, {0, Key::Up, 4}, {3, Key::Up, 2}, {2, Key::Other, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Launcher::MoveHighlight(c.from, 5, c.key), c.to) << c.from;
}

// ------------------------------------------------------------------------------------------------
// Session recordings

TEST(SessionNumber, OnlySessionNamesCount)
{
    EXPECT_EQ(Launcher::SessionNumber("session-000042-20250101-120000.rec"), 42u);
    EXPECT_EQ(Launcher::SessionNumber("session-1234567.rec"), 1234567u);
    for (const char* other : {"session-.rec", "session-x1.rec", "session-12x.rec", "session-000042-1.txt",
                              "my-session-1.rec", "session-99999999999999999999999.rec", "highscore.dat"})
        EXPECT_FALSE(Launcher::SessionNumber(other)) << other;
}

using Sessions = Folder;

TEST_F(Sessions, ANewOneFollowsTheNewestAndOnlyTheLastAreKept)
{
    // Numbers order them, not the text or the times: 10 is newer than 9 and than a later clock.
    for (const char* name : {"session-000009-20300101-000000.rec", "session-000010-20200101-000000.rec",
                             "session-000003-20250101-000000.rec", "session-000007-20250101-000000.rec",
                             "session-000001-20250101-000000.rec", "session-000004-20250101-000000.rec"})
        WriteFile(top / name, "old");
    WriteFile(top / "mine.rec", "the player's own");
    fs::create_directories(top / "session-000099-folder.rec");

    std::string error;
    const std::optional<fs::path> made = Launcher::NewSession(top, 0, error);
    ASSERT_TRUE(made) << error;
    EXPECT_TRUE(made->filename().string().starts_with("session-000011-")) << *made;
    EXPECT_EQ(fs::file_size(*made), 0u);

    Launcher::KeepNewestSessions(top, 5);
    std::vector<std::string> left;
    for (const fs::path& path : Launcher::Sessions(top))
        left.push_back(path.filename().string().substr(0, 14));
    EXPECT_EQ(left, (std::vector<std::string>{"session-000004", "session-000007", "session-000009",
                                              "session-000010", "session-000011"}));
    EXPECT_EQ(ReadFile(top / "mine.rec"), "the player's own");
    EXPECT_TRUE(fs::is_directory(top / "session-000099-folder.rec"));

    // Two in the same second still get names of their own.
    const std::optional<fs::path> next = Launcher::NewSession(top, 0, error);
    ASSERT_TRUE(next) << error;
    EXPECT_NE(*next, *made);
    EXPECT_EQ(Launcher::Sessions(top).back(), *next);
}

TEST_F(Sessions, PlayRecordsUnlessThePlayerChoseAndStartsEvenWithoutARecording)
{
    const auto environment = [](const Launcher::PlaySetup& setup) { return setup.options.setEnvironment; };
    for (int i = 0; i < 7; ++i) {
        const Launcher::PlaySetup setup = Launcher::SetUpPlay(top, nullptr, nullptr, "/elsewhere", 0);
        ASSERT_TRUE(setup.recording) << setup.warning;
        EXPECT_EQ(environment(setup),
                  std::vector<std::string>{"GAMEKIT_RECORD=" + setup.recording->string()});
    }
    EXPECT_EQ(Launcher::Sessions(top).size(), Launcher::KEPT_SESSIONS);

    // The player's own choice stays, made absolute, since the game runs in its folder; nothing is made.
    const Launcher::PlaySetup own = Launcher::SetUpPlay(top / "none", "mine.rec", nullptr, "/here", 0);
    EXPECT_FALSE(own.recording);
    EXPECT_EQ(environment(own), std::vector<std::string>{"GAMEKIT_RECORD=/here/mine.rec"});
    EXPECT_TRUE(environment(Launcher::SetUpPlay(top, "/abs.rec", nullptr, "/here", 0)).empty());
    EXPECT_EQ(environment(Launcher::SetUpPlay(top, nullptr, "old.rec", "/here", 0)),
              std::vector<std::string>{"GAMEKIT_REPLAY=/here/old.rec"});
    // Set but empty: the player turned recording off.
    EXPECT_TRUE(environment(Launcher::SetUpPlay(top, "", nullptr, "/here", 0)).empty());
    EXPECT_FALSE(fs::exists(top / "none"));

    // A folder that cannot take the file: no recording, a reason, and the game still starts.
    WriteFile(top / "blocked", "a file where the folder should be");
    const Launcher::PlaySetup blocked = Launcher::SetUpPlay(top / "blocked", nullptr, nullptr, "/here", 0);
    EXPECT_FALSE(blocked.recording);
    EXPECT_TRUE(environment(blocked).empty());
    EXPECT_NE(blocked.warning.find("blocked"), std::string::npos) << blocked.warning;
}

TEST_F(Sessions, WatchReplaysTheNewestWithoutInput)
{
    Launcher::ErrorTail errors(1);
    EXPECT_FALSE(Launcher::SetUpWatch(top, &errors));
    WriteFile(top / "session-000002-20250101-000000.rec", "");
    WriteFile(top / "session-000010-20240101-000000.rec", "");
    const std::optional<Launcher::WatchSetup> watch = Launcher::SetUpWatch(top, &errors);
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->recording, top / "session-000010-20240101-000000.rec");
    EXPECT_EQ(
        watch->options.setEnvironment,
        (std::vector<std::string>{"GAMEKIT_REPLAY=" + watch->recording.string(), "GAMEKIT_REPLAY_SPEED=1"}));
    EXPECT_EQ(watch->options.unsetEnvironment, std::vector<std::string>{"GAMEKIT_RECORD"});
    EXPECT_TRUE(watch->options.noInput);
    EXPECT_EQ(watch->options.errors, &errors);
}

TEST_F(Sessions, EachKeepsTheFilesItStartedWithAndLosesThemWithIt)
{
    const fs::path work = top / "blokaz3d";
    WriteFile(work / "highscore.dat", "scores 1");
    WriteFile(work / "notes.txt", "the player's own");
    WriteFile(work / "Blokaz3D.bmp", "installed");
    fs::create_directories(work / "sub");
    const std::vector<std::string> installed{"Blokaz3D.bmp"};
    std::error_code ec;
    std::vector<fs::path> recordings;
    for (int i = 1; i <= 7; ++i) {
        WriteFile(work / "highscore.dat", "scores " + std::to_string(i));
        const Launcher::PlaySetup setup = Launcher::SetUpPlay(work, nullptr, nullptr, "/here", 0, installed);
        ASSERT_TRUE(setup.recording) << setup.warning;
        EXPECT_EQ(setup.warning, "");
        WriteFile(*setup.recording, "recorded " + std::to_string(i));
        recordings.push_back(*setup.recording);
    }
    // Each recording's copy is its folder as it started; the older ones went with their recordings.
    for (int i = 0; i < 7; ++i) {
        const fs::path kept = Launcher::SessionFiles(recordings[static_cast<std::size_t>(i)]);
        EXPECT_EQ(kept.string(), recordings[static_cast<std::size_t>(i)].string() + ".files");
        if (i < 2) {
            EXPECT_FALSE(fs::exists(kept)) << kept;
            continue;
        }
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(kept))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"highscore.dat", "notes.txt"})) << kept;
        EXPECT_EQ(ReadFile(kept / "highscore.dat"), "scores " + std::to_string(i + 1));
    }

    // Removing one takes its copies; copies whose recording went some other way go at the next start.
    Launcher::RemoveSession(recordings[2]);
    EXPECT_FALSE(fs::exists(recordings[2]));
    EXPECT_FALSE(fs::exists(Launcher::SessionFiles(recordings[2])));
    fs::remove(recordings[3]);
    fs::create_directories(work / "mine.files");
    Launcher::KeepNewestSessions(work, Launcher::KEPT_SESSIONS);
    EXPECT_FALSE(fs::exists(Launcher::SessionFiles(recordings[3])));
    EXPECT_TRUE(fs::exists(Launcher::SessionFiles(recordings[4])));
    EXPECT_TRUE(fs::is_directory(work / "mine.files"));
    EXPECT_EQ(ReadFile(work / "notes.txt"), "the player's own");

    // Links to nothing or to a folder are no files to keep; a file that cannot be read leaves the game
    // recorded, with a warning naming it, and no half copy.
    const fs::path odd = top / "odd";
    fs::create_directories(odd);
    fs::create_symlink("/dev/null/none", odd / "dangling");
    fs::create_directory_symlink(odd, odd / "loop");
    WriteFile(odd / "unreadable", "x");
    fs::permissions(odd / "unreadable", fs::perms::none);
    const Launcher::PlaySetup setup = Launcher::SetUpPlay(odd, nullptr, nullptr, "/here", 0);
    ASSERT_TRUE(setup.recording) << setup.warning;
    const fs::path kept = Launcher::SessionFiles(*setup.recording);
    if (geteuid() == 0) { // Permissions do not hold back root.
        EXPECT_EQ(setup.warning, "");
        EXPECT_EQ(ReadFile(kept / "unreadable"), "x");
        EXPECT_FALSE(fs::exists(kept / "dangling", ec));
        EXPECT_FALSE(fs::exists(kept / "loop", ec));
    } else {
        EXPECT_NE(setup.warning.find("unreadable"), std::string::npos) << setup.warning;
        EXPECT_FALSE(fs::exists(kept));
    }
}

TEST_F(Sessions, WatchingFillsAScratchFolderLikeTheSessionsStart)
{
    const Layout layout{top / "bin", top / "share", false};
    WriteFile(top / "share" / "blokaz3d" / "Blokaz3D.bmp", "picture");
    WriteFile(top / "share" / "project" / "titel.bmp", "title");
    const fs::path real = top / "player" / "blokaz3d";
    WriteFile(real / "highscore.dat", "scores now");
    WriteFile(real / "other.txt", "other now");
    const fs::path recording = real / "session-000001-20250101-000000.rec";
    WriteFile(recording, "recorded");
    WriteFile(Launcher::SessionFiles(recording) / "highscore.dat", "scores then");

    fs::path kept;
    {
        std::string error;
        const std::optional<Launcher::ScratchFolder> scratch = Launcher::ScratchFolder::Make(error);
        ASSERT_TRUE(scratch) << error;
        kept = scratch->Path();
        ASSERT_TRUE(fs::is_directory(kept));
        EXPECT_TRUE(fs::is_empty(kept));
        const auto work =
            Launcher::PrepareWatch(layout, *FindGame("blokaz3d"), real, recording, scratch->Path(), error);
        ASSERT_TRUE(work) << error;
        EXPECT_EQ(*work, scratch->Path() / "blokaz3d");
        EXPECT_EQ(ReadFile(*work / "Blokaz3D.bmp"), "picture");
        EXPECT_EQ(ReadFile(*work / "highscore.dat"), "scores then");
        EXPECT_FALSE(fs::exists(*work / "other.txt")) << "a file made after the session's start";
        EXPECT_FALSE(fs::exists(*work / recording.filename()));

        // A recording without kept files: the folder's files as they are now, but its recordings.
        const fs::path older = real / "session-000000-20240101-000000.rec";
        WriteFile(older, "older");
        const auto again =
            Launcher::PrepareWatch(layout, *FindGame("hivegrid"), real, older, scratch->Path(), error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(ReadFile(scratch->Path() / "project" / "titel.bmp"), "title");
        EXPECT_EQ(ReadFile(*again / "highscore.dat"), "scores now");
        EXPECT_EQ(ReadFile(*again / "other.txt"), "other now");
        EXPECT_FALSE(fs::exists(*again / older.filename()));
        EXPECT_FALSE(fs::exists(*again / recording.filename()));

        // Data that is missing is named.
        fs::remove_all(top / "share" / "blokaz3d");
        EXPECT_FALSE(Launcher::PrepareWatch(layout, *FindGame("blokaz3d"), real, recording, kept, error));
        EXPECT_NE(error.find("blokaz3d"), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(kept)) << "the scratch folder outlived its watching";
    EXPECT_EQ(ReadFile(real / "highscore.dat"), "scores now");
}

TEST(ChildEnvironment, SetsReplacesAndRemoves)
{
    const char* current[] = {"HOME=/h", "GAMEKIT_RECORD=/mine.rec", "GAMEKIT_REPLAY_SPEEDY=x", "PATH=/bin",
                             nullptr};
    Launcher::ChildOptions options;
    options.setEnvironment = {"GAMEKIT_REPLAY=/last.rec", "HOME=/other", "GAMEKIT_REPLAY_SPEED=1"};
    options.unsetEnvironment = {"GAMEKIT_RECORD", "GAMEKIT_REPLAY_SPEED"};
    EXPECT_EQ(Launcher::ChildEnvironment(current, options),
              (std::vector<std::string>{"GAMEKIT_REPLAY_SPEEDY=x", "PATH=/bin", "GAMEKIT_REPLAY=/last.rec",
                                        "HOME=/other"}));
    EXPECT_TRUE(Launcher::ChildEnvironment(nullptr, {}).empty());
}

// ------------------------------------------------------------------------------------------------
// Children

using RunChild = Folder;

TEST_F(RunChild, RunsInTheWorkingFolderAndReportsHowItEnded)
{
    std::string error;
    const std::vector<std::string> pwd = {"-c", "pwd -P > where; exit 3"};
    const int status = Launcher::RunChild("/bin/sh", pwd, top, error);
    ASSERT_TRUE(WIFEXITED(status)) << error;
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ReadFile(top / "where"), fs::canonical(top).string() + "\n");
    EXPECT_EQ(Launcher::DescribeEnd("sh", status), "sh ended with status 3");

    const std::vector<std::string> fine = {"-c", "exit 0"};
    EXPECT_EQ(Launcher::DescribeEnd("sh", Launcher::RunChild("/bin/sh", fine, top, error)), "");

    const std::vector<std::string> killed = {"-c", "kill -9 $$"};
    const int killedStatus = Launcher::RunChild("/bin/sh", killed, top, error);
    EXPECT_TRUE(Launcher::IsFailure(killedStatus));
    const std::string end = Launcher::DescribeEnd("sh", killedStatus);
    EXPECT_NE(end.find("signal 9"), std::string::npos) << end;

    // Ctrl-C is the player's way out: no failure, nothing to say.
    const std::vector<std::string> interrupted = {"-c", "kill -INT $$"};
    const int interruptedStatus = Launcher::RunChild("/bin/sh", interrupted, top, error);
    ASSERT_TRUE(WIFSIGNALED(interruptedStatus) && WTERMSIG(interruptedStatus) == SIGINT) << interruptedStatus;
    EXPECT_FALSE(Launcher::IsFailure(interruptedStatus));
    EXPECT_EQ(Launcher::DescribeEnd("sh", interruptedStatus), "");
    EXPECT_TRUE(Launcher::IsFailure(status));

    const int missing = Launcher::RunChild(top / "no-such-program", {}, top, error);
    EXPECT_TRUE(WIFEXITED(missing) && WEXITSTATUS(missing) == 127);
}

TEST_F(RunChild, TakesItsEnvironmentNoInputAndHandsBackItsLastErrorLines)
{
    setenv("LAUNCHER_TEST_GONE", "still here", 1);
    Launcher::ErrorTail errors(2);
    Launcher::ChildOptions options;
    options.setEnvironment = {"LAUNCHER_TEST_SET=a value; with $(no shell)"};
    options.unsetEnvironment = {"LAUNCHER_TEST_GONE"};
    options.noInput = true;
    options.errors = &errors;
    const std::vector<std::string> script = {
        "-c", "printf '%s|%s' \"$LAUNCHER_TEST_SET\" \"${LAUNCHER_TEST_GONE-unset}\" > seen; cat > input; "
              "echo gone >&2; echo first >&2; printf 'the reason\\n\\n' >&2; exit 1"};
    std::string error;
    const int status = Launcher::RunChild("/bin/sh", script, top, error, options);
    unsetenv("LAUNCHER_TEST_GONE");
    ASSERT_TRUE(WIFEXITED(status)) << error;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(top / "seen"), "a value; with $(no shell)|unset");
    EXPECT_EQ(ReadFile(top / "input"), "");
    EXPECT_EQ(errors.Lines(), (std::vector<std::string>{"first", "the reason"}));
}

TEST(ErrorTail, KeepsTheLastLinesHoweverTheyArrive)
{
    struct Case {
        std::vector<std::string_view> pieces;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, {}},
        {{"one\ntwo\nthree\n"}, {"two", "three"}},
        {{"o", "ne\ntw", "o\n"}, {"one", "two"}},       // Lines split across reads.
        {{"one\n\n\r\n", "\ntwo\n\n"}, {"one", "two"}}, // Empty lines are no lines.
        {{"one\ntwo\nthree"}, {"two", "three"}},        // A last line without its end.
        {{"progress 10%\rprogress 90%\r\n"}, {"progress 10%progress 90%"}},
        {{"\x1b[31mred\x1b[0m\tand a tab\n"}, {"[31mred[0m\tand a tab"}},
        {{"caf\xc3\xa9\n"}, {"caf\xc3\xa9"}}, // UTF-8 stays.
    };
    for (const Case& c : cases) {
        Launcher::ErrorTail tail(2);
        for (const std::string_view piece : c.pieces)
            tail.Add(piece);
        EXPECT_EQ(tail.Lines(), c.lines) << testing::PrintToString(c.pieces);
    }
    Launcher::ErrorTail longLine(3);
    longLine.Add(std::string(100000, 'x') + "\nafter\n");
    const std::vector<std::string> lines = longLine.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(4096, 'x'));
    EXPECT_EQ(lines[1], "after");
}

TEST(Advice, NoDisplayGetsTheHeadlessStartOthersNothing)
{
    constexpr std::string_view HEADLESS =
        "No display for the window; to run armorclash headless: SDL_VIDEODRIVER=dummy ./play.sh armorclash";
    struct Case {
        std::vector<std::string> lines;
        const char* videoDriver;
        std::string_view advice;
    };
    const Case cases[] = {
        {{"Win class was not registered",
          "Graph: no display to open a window on: DISPLAY and WAYLAND_DISPLAY are not set"},
         nullptr,
         HEADLESS},
        {{"Couldn't create main window", "Graph: cannot open the window: x11 refused"}, "x11", HEADLESS},
        {{"Graph: cannot start SDL video: No available video device", "Win class was not registered"},
         nullptr,
         HEADLESS},
        {{"Win class was not registered", "Graph: no display to open a window on (SDL fell back to its "
                                          "\"offscreen\" driver)"},
         "",
         HEADLESS},
        // Headless already: the window failed for a reason the lines give.
        {{"Graph: a drawing area of 99999 x 1 pixels cannot be made", "Couldn't create main window"},
         "dummy",
         ""},
        // A refused replay says why itself.
        {{"GAMEKIT_REPLAY: session.rec: the recording is damaged"}, nullptr, ""},
        {{}, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Launcher::Advice(c.lines, "armorclash", "./play.sh", c.videoDriver), c.advice)
            << testing::PrintToString(c.lines);
    const std::vector<std::string> installed = {"Couldn't create main window"};
    EXPECT_EQ(
        Launcher::Advice(installed, "hivegrid", "gamekit-games", nullptr),
        "No display for the window; to run hivegrid headless: SDL_VIDEODRIVER=dummy gamekit-games hivegrid");
}

} // namespace
