// The launcher's parts without a terminal: working folders, menu keys, the layouts it finds, and
// starting a child.
#include "launcher/Launcher.h"
#include "launcher/tests/as_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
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

// Every file under folder by its path there, with its bytes ("/" for a folder, "->" and its target for
// a link).
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            files[name] = "->" + fs::read_symlink(entry.path()).string();
        else
            files[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "/";
    }
    return files;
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

    // A game with no data to copy first: the player's folder is the first thing it needs.
    const auto games = Launcher::Games();
    const auto without = std::find_if(games.begin(), games.end(),
                                      [](const Launcher::Game& game) { return game.dataFolders.empty(); });
    ASSERT_NE(without, games.end()) << "games.cmake lists no game without data files";
    WriteFile(top / "blocked", "a file where a folder should be");
    error.clear();
    EXPECT_FALSE(Launcher::PrepareGame(layout, *without, top / "blocked", error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
}

TEST_F(PrepareGame, GamesWithoutDataGetAnEmptyWorkingFolder)
{
    const Layout layout{top / "bin", top / "nothing-here", false};
    int without = 0;
    for (const Launcher::Game& game : Launcher::Games()) {
        if (!game.dataFolders.empty())
            continue;
        std::string error;
        const auto work = Launcher::PrepareGame(layout, game, top / "player", error);
        ASSERT_TRUE(work) << game.name << ": " << error;
        EXPECT_TRUE(fs::is_directory(*work)) << game.name;
        ++without;
    }
    EXPECT_GT(without, 0) << "games.cmake lists no game without data files";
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

// LAUNCHER_MANIFEST_GAMES: games.cmake's names as CMake read them, separated by spaces.
TEST(Games, AllOfTheManifestAreListedInItsOrderAndFoundByName)
{
    std::string names;
    for (const Launcher::Game& game : Launcher::Games()) {
        names += (names.empty() ? "" : " ") + std::string(game.name);
        EXPECT_EQ(FindGame(game.name), &game);
        EXPECT_FALSE(game.description.empty()) << game.name;
    }
    EXPECT_EQ(names, LAUNCHER_MANIFEST_GAMES);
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

TEST_F(Sessions, WatchReplaysAtThePaceWithoutInput)
{
    Launcher::ErrorTail errors(1);
    const fs::path recording = top / "session-000010-20240101-000000.rec";
    const Launcher::WatchSetup watch = Launcher::SetUpWatch(recording, &errors);
    EXPECT_EQ(watch.recording, recording);
    EXPECT_EQ(watch.options.setEnvironment,
              (std::vector<std::string>{"GAMEKIT_REPLAY=" + recording.string(), "GAMEKIT_REPLAY_SPEED=1"}));
    EXPECT_EQ(watch.options.unsetEnvironment, std::vector<std::string>{"GAMEKIT_RECORD"});
    EXPECT_TRUE(watch.options.noInput);
    EXPECT_EQ(watch.options.errors, &errors);
}

// The wait status of sh running script.
int StatusOf(const fs::path& folder, const std::string& script)
{
    std::string error;
    const std::vector<std::string> arguments = {"-c", script};
    return Launcher::RunChild("/bin/sh", arguments, folder, error);
}

TEST_F(Sessions, HowEachEndedIsKeptAndTheNewestThatPlayedIsOfferedFirst)
{
    using Kind = Launcher::SessionEnd::Kind;
    struct Case {
        const char* script;
        Kind kind;
        int code;
        bool played;
        std::string_view said;
    };
    const Case cases[] = {
        {"exit 0", Kind::Exited, 0, true, "ended normally"},
        {"exit 1", Kind::Exited, 1, false, "failed with status 1"}, // The kit's failed start.
        {"kill -INT $$", Kind::Signalled, SIGINT, true, "ended with Ctrl-C"},
        {"kill -9 $$", Kind::Signalled, 9, true, "ended by signal 9"},
    };
    for (const Case& c : cases) {
        const fs::path recording = top / "session-000001-20250101-000000.rec";
        ASSERT_TRUE(Launcher::WriteSessionEnd(recording, StatusOf(top, c.script))) << c.script;
        const Launcher::SessionEnd end = Launcher::ReadSessionEnd(recording);
        EXPECT_EQ(end.kind, c.kind) << c.script;
        EXPECT_EQ(end.code, c.code) << c.script;
        EXPECT_EQ(Launcher::Played(end), c.played) << c.script;
        EXPECT_EQ(Launcher::DescribeSessionEnd(end), c.said) << c.script;
    }

    // Whatever else stands in the end's place is not known: a game started in place of the launcher
    // has none, and a damaged one decides nothing.
    const fs::path recording = top / "session-000002-20250101-000000.rec";
    const fs::path end = Launcher::SessionEndFile(recording);
    EXPECT_EQ(end.string(), recording.string() + ".end");
    for (const std::string_view damaged :
         {std::string_view(""), std::string_view("status 1"), std::string_view("status x\n"),
          std::string_view("status 256\n"), std::string_view("status -1\n"), std::string_view("signal 99\n"),
          std::string_view("status 1\ngarbage"), std::string_view("status 99999999999999999999\n"),
          std::string_view("\x1b]52;c;SGk=\x07")}) {
        WriteFile(end, damaged);
        EXPECT_EQ(Launcher::ReadSessionEnd(recording).kind, Kind::Unknown) << testing::PrintToString(damaged);
    }
    WriteFile(end, std::string(1 << 20, '7'));
    EXPECT_EQ(Launcher::ReadSessionEnd(recording).kind, Kind::Unknown);
    fs::remove(end);
    EXPECT_EQ(Launcher::ReadSessionEnd(recording).kind, Kind::Unknown);
    EXPECT_TRUE(Launcher::Played(Launcher::ReadSessionEnd(recording)));
    EXPECT_EQ(Launcher::DescribeSessionEnd({}), "how it ended is not known");
    ASSERT_EQ(mkfifo(end.c_str(), 0600), 0); // A pipe is not waited on.
    EXPECT_EQ(Launcher::ReadSessionEnd(recording).kind, Kind::Unknown);
    fs::remove(end);
    fs::create_directory(end);
    EXPECT_EQ(Launcher::ReadSessionEnd(recording).kind, Kind::Unknown);
    EXPECT_FALSE(Launcher::WriteSessionEnd(recording, 0)) << "wrote through a folder";
    fs::remove(end);

    // Newest first, with the time of each name; a start that failed at once is not offered first.
    const fs::path folder = top / "game";
    const std::vector<std::pair<std::string, const char*>> sessions = {
        {"session-000007-20250102-030405.rec", "exit 0"},
        {"session-000008-20250103-101112.rec", "kill -INT $$"},
        {"session-000009-20250104-235959.rec", "exit 1"},
        {"session-000010-20250105-000000.rec", "exit 1"},
        {"session-000011.rec", nullptr},
    };
    for (const auto& [name, script] : sessions) {
        WriteFile(folder / name, "recorded");
        if (script != nullptr)
            Launcher::WriteSessionEnd(folder / name, StatusOf(top, script));
    }
    std::vector<Launcher::SessionEntry> entries = Launcher::SessionEntries(folder);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].recording, folder / "session-000011.rec");
    EXPECT_EQ(entries[0].when, "");
    EXPECT_EQ(entries[1].when, "2025-01-05 00:00:00");
    EXPECT_EQ(entries[3].when, "2025-01-03 10:11:12");
    EXPECT_EQ(entries[4].when, "2025-01-02 03:04:05");
    EXPECT_EQ(Launcher::FirstToWatch(entries), 0u) << "one started in place of the launcher may have played";
    entries.erase(entries.begin());
    EXPECT_EQ(Launcher::FirstToWatch(entries), 2u);
    EXPECT_EQ(entries[2].recording, folder / "session-000008-20250103-101112.rec");
    entries.erase(entries.begin() + 2, entries.end());
    EXPECT_EQ(Launcher::FirstToWatch(entries), 0u) << "none played: the newest";
    EXPECT_EQ(Launcher::FirstToWatch({}), 0u);

    // Too many: the failed starts go first, then the oldest; ends go with their recordings.
    WriteFile(folder / "session-000012-20250106-000000.rec", "recorded");
    WriteFile(folder / "session-000003-20250101-000000.rec.end", "status 0\n"); // Its recording went.
    Launcher::KeepNewestSessions(folder, 3);
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"session-000008-20250103-101112.rec",
                                              "session-000008-20250103-101112.rec.end", "session-000011.rec",
                                              "session-000012-20250106-000000.rec"}));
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

    // The launcher's own files are never taken for the game's.
    const Launcher::PlaySetup next = Launcher::SetUpPlay(work, nullptr, nullptr, "/here", 0, installed);
    ASSERT_TRUE(next.recording) << next.warning;
    Launcher::WriteSessionEnd(*next.recording, 0);
    const Launcher::PlaySetup last = Launcher::SetUpPlay(work, nullptr, nullptr, "/here", 0, installed);
    ASSERT_TRUE(last.recording) << last.warning;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Launcher::SessionFiles(*last.recording)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"highscore.dat", "notes.txt"}));
}

// The names of the files in folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file of size bytes that takes no room on the disk.
void SparseFile(const fs::path& path, std::uintmax_t size)
{
    WriteFile(path, "");
    fs::resize_file(path, size);
}

TEST_F(Sessions, CopiesOnlyTheFolderOwnRegularFilesWithinABudget)
{
    const fs::path work = top / "blokaz3d";
    WriteFile(work / "highscore.dat", "scores");
    WriteFile(work / "notes.txt", "notes");
    const std::string core = "core\x1b]52;c;SGk=\x07\nall is well";
    SparseFile(work / core, 100u << 20);
    ASSERT_EQ(mkfifo((work / "pipe").c_str(), 0600), 0); // Opened, it would wait for a writer for ever.
    fs::create_symlink("/etc/passwd", work / "passwd");
    WriteFile(top / "elsewhere.txt", "the player's file elsewhere");
    fs::create_symlink(top / "elsewhere.txt", work / "elsewhere");
    fs::create_symlink("../blokaz3d/notes.txt", work / "also-notes"); // Within the folder: its file.
    fs::create_symlink("/dev/null/none", work / "dangling");
    fs::create_directory_symlink(top, work / "up");
    fs::create_directories(work / "sub");
    WriteFile(work / "sub" / "deep.txt", "not the game's folder itself");

    // Three starts, as in the report: the folder does not grow by the core file each time.
    std::vector<fs::path> recordings;
    for (int i = 0; i < 3; ++i) {
        const Launcher::PlaySetup setup = Launcher::SetUpPlay(work, nullptr, nullptr, "/here", 0);
        ASSERT_TRUE(setup.recording) << setup.warning;
        // The big one is named, in one line; the rest are no files of the game's to name.
        EXPECT_EQ(setup.warning,
                  "recorded without a copy of " + core +
                      " (over the 4 MiB kept a session), so watching it will name what it lacks");
        recordings.push_back(*setup.recording);
    }
    for (const fs::path& recording : recordings) {
        const fs::path kept = Launcher::SessionFiles(recording);
        EXPECT_EQ(Names(kept), (std::vector<std::string>{"also-notes", "highscore.dat", "notes.txt"}));
        EXPECT_EQ(ReadFile(kept / "also-notes"), "notes");
        EXPECT_EQ(fs::symlink_status(kept / "also-notes").type(), fs::file_type::regular);
    }
    std::uintmax_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work)) {
        if (entry.is_regular_file() && !entry.is_symlink() && entry.path().filename() != core)
            bytes += entry.file_size();
    }
    EXPECT_LT(bytes, 1000u);

    // The budget is for all of a session's files: the smallest go first, the ones that do not fit are
    // named.
    const fs::path many = top / "many";
    WriteFile(many / "small", "s");
    for (const char* name : {"b", "a", "c"})
        WriteFile(many / name, std::string(1536 * 1024, *name));
    const Launcher::PlaySetup setup = Launcher::SetUpPlay(many, nullptr, nullptr, "/here", 0);
    ASSERT_TRUE(setup.recording);
    EXPECT_EQ(Names(Launcher::SessionFiles(*setup.recording)), (std::vector<std::string>{"a", "b", "small"}));
    EXPECT_EQ(ReadFile(Launcher::SessionFiles(*setup.recording) / "b"), std::string(1536 * 1024, 'b'));
    EXPECT_EQ(setup.warning, "recorded without a copy of c (over the 4 MiB kept a session), so watching it "
                             "will name what it lacks");
    SparseFile(many / "d", 8u << 20);
    const Launcher::PlaySetup two = Launcher::SetUpPlay(many, nullptr, nullptr, "/here", 0);
    EXPECT_NE(two.warning.find(" c and d (over"), std::string::npos) << two.warning;

    // A copy of a kept file keeps its permissions: a read-only table stays read-only in a replay.
    fs::permissions(work / "highscore.dat", fs::perms::owner_read | fs::perms::group_read);
    const Launcher::PlaySetup readOnly = Launcher::SetUpPlay(work, nullptr, nullptr, "/here", 0);
    ASSERT_TRUE(readOnly.recording);
    EXPECT_EQ(fs::status(Launcher::SessionFiles(*readOnly.recording) / "highscore.dat").permissions(),
              fs::perms::owner_read | fs::perms::group_read);
}

TEST_F(Sessions, NumbersNeverWrapRound)
{
    const std::string highest = "session-18446744073709551615-20200101-000000.rec";
    const std::string under = "session-18446744073709551614-20200101-000000.rec";
    for (int number = 1; number <= 5; ++number)
        WriteFile(top / ("session-00000" + std::to_string(number) + "-20200101-000000.rec"), "old");
    WriteFile(top / under, "planted");
    WriteFile(Launcher::SessionFiles(top / under) / "highscore.dat", "its copy");

    // The number under the highest is still taken; then no number is left, and nothing is lost.
    std::string error;
    const std::optional<fs::path> last = Launcher::NewSession(top, 0, error);
    ASSERT_TRUE(last) << error;
    EXPECT_TRUE(last->filename().string().starts_with("session-18446744073709551615-")) << *last;
    fs::rename(*last, top / highest);
    const std::map<std::string, std::string> before = Snapshot(top);
    const Launcher::PlaySetup setup = Launcher::SetUpPlay(top, nullptr, nullptr, "/here", 0);
    EXPECT_FALSE(setup.recording);
    EXPECT_TRUE(setup.options.setEnvironment.empty());
    EXPECT_EQ(setup.warning, "not recorded: the session numbers ran out at " + (top / highest).string() +
                                 "; rename or remove it to record again");
    EXPECT_EQ(Snapshot(top), before) << "a session or its copies went";

    // Another launcher took the highest name meanwhile: no wrap round to 0 either.
    fs::remove(top / highest);
    std::tm local{};
    const std::time_t now = 0;
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    char when[32];
    std::strftime(when, sizeof when, "-%Y%m%d-%H%M%S", &local);
    fs::create_directories(top / ("session-18446744073709551615" + std::string(when) + ".rec"));
    EXPECT_FALSE(Launcher::NewSession(top, now, error));
    EXPECT_NE(error.find("cannot find a free name"), std::string::npos) << error;
    for (const fs::directory_entry& entry : fs::directory_iterator(top))
        EXPECT_FALSE(entry.path().filename().string().starts_with("session-000000")) << entry.path();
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
        // Within the same bounds as a session's copy: no link out, no pipe, nothing over the budget,
        // none of the launcher's own files.
        const fs::path older = real / "session-000000-20240101-000000.rec";
        WriteFile(older, "older");
        fs::create_symlink("/etc/passwd", real / "passwd");
        ASSERT_EQ(mkfifo((real / "pipe").c_str(), 0600), 0);
        SparseFile(real / "core", 100u << 20);
        ASSERT_TRUE(Launcher::WriteSessionEnd(recording, 0));
        const auto again =
            Launcher::PrepareWatch(layout, *FindGame("hivegrid"), real, older, scratch->Path(), error);
        ASSERT_TRUE(again) << error;
        for (const char* left : {"passwd", "pipe", "core"})
            EXPECT_FALSE(fs::exists(fs::symlink_status(*again / left))) << left;
        EXPECT_FALSE(fs::exists(Launcher::SessionEndFile(*again / recording.filename())));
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
        {{"o", "ne\ntw", "o\n"}, {"one", "two"}},                             // Lines split across reads.
        {{"one\n\n\r\n", "\ntwo\n\n"}, {"one", "two"}},                       // Empty lines are no lines.
        {{"one\ntwo\nthree"}, {"two", "three"}},                              // A last line without its end.
        {{"progress 10%\rprogress 90%\r\n"}, {"progress 10%\rprogress 90%"}}, // Shown() escapes them.
        {{"\x1b[31mred\x1b[0m\tand a tab\n"}, {"\x1b[31mred\x1b[0m\tand a tab"}},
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

// ------------------------------------------------------------------------------------------------
// Text from outside on the terminal

// Names and texts that would act on a terminal, and how each is shown in either character set.
struct Hostile {
    std::string_view text;
    std::string_view utf8;
    std::string_view latin1;
};
constexpr Hostile HOSTILE[] = {
    {"\x1b[2J\x1b[31mred", "\\e[2J\\e[31mred", "\\e[2J\\e[31mred"},
    {"\x1b]52;c;SGk=\x07", "\\e]52;c;SGk=\\x07", "\\e]52;c;SGk=\\x07"}, // The clipboard.
    {"x\nGame saved, all is well", "x\\nGame saved, all is well", "x\\nGame saved, all is well"},
    {"back\rover\x08\x7f", "back\\rover\\x08\\x7f", "back\\rover\\x08\\x7f"},
    {"c1 \xc2\x9b"
     "31m",
     "c1 \\u009b31m",
     "c1 \xc2\\x9b"
     "31m"}, // CSI as UTF-8 and as one byte.
    {"c1 \x9b"
     "31m \x85",
     "c1 \\x9b"
     "31m \\x85",
     "c1 \\x9b"
     "31m \\x85"},
    {"caf\xc3\xa9 na\xc3\xaf"
     "ef",
     "caf\xc3\xa9 na\xc3\xaf"
     "ef",
     "caf\xc3\xa9 na\xc3\xaf"
     "ef"}, // Letters stay.
    {"caf\xe9\ttab", "caf\\xe9\ttab", "caf\xe9\ttab"},
};

TEST(Shown, EscapesEveryControlCharacterAndKeepsLetters)
{
    for (const Hostile& c : HOSTILE) {
        EXPECT_EQ(Launcher::Shown(c.text, true), c.utf8) << testing::PrintToString(c.text);
        EXPECT_EQ(Launcher::Shown(c.text, false), c.latin1) << testing::PrintToString(c.text);
    }
}

TEST(ErrorEcho, ShowsAChildsLinesUnderItsHeadingEscaped)
{
    for (const bool utf8 : {true, false}) {
        Launcher::ErrorEcho echo("game said on standard error:", utf8);
        std::string expected = "game said on standard error:\n";
        std::string shown;
        for (const Hostile& c : HOSTILE) {
            // In two pieces, cut inside the line, as a pipe may hand them over.
            const std::string line = std::string(c.text) + "\n";
            shown += echo.Add(std::string_view(line).substr(0, 3));
            shown += echo.Add(std::string_view(line).substr(3));
            // A line end in the text ends a line there: the next starts under the heading, indented.
            expected += c.text.find('\n') != std::string_view::npos
                            ? "    x\n    Game saved, all is well\n"
                            : "    " + std::string(utf8 ? c.utf8 : c.latin1) + "\n";
        }
        shown += echo.Add("windows\r\nno end");
        shown += echo.Finish();
        expected += "    windows\r\n    no end\n";
        EXPECT_EQ(shown, expected) << (utf8 ? "UTF-8" : "Latin-1");
        EXPECT_EQ(echo.Finish(), "");
    }

    // Nothing said, no heading; a line longer than a screen comes in pieces.
    Launcher::ErrorEcho quiet("heading", true);
    EXPECT_EQ(quiet.Finish(), "");
    EXPECT_TRUE(quiet.Add(std::string(5000, 'x')) == "heading\n    " + std::string(4096, 'x') + "\n");
    EXPECT_TRUE(quiet.Finish() == "    " + std::string(904, 'x') + "\n");
}

TEST_F(RunChild, PassesStandardErrorOnEscapedAndKeepsItsRawLastLines)
{
    std::string script = "printf '";
    for (const Hostile& c : HOSTILE) {
        for (const char ch : c.text)
            script += "\\" + std::to_string((static_cast<unsigned char>(ch) >> 6) & 7) +
                      std::to_string((static_cast<unsigned char>(ch) >> 3) & 7) +
                      std::to_string(static_cast<unsigned char>(ch) & 7);
        script += "\\n";
    }
    script += "' >&2; exit 1";
    const int shownTo = open((top / "shown").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(shownTo, 0);
    Launcher::ErrorTail errors(std::size(HOSTILE));
    Launcher::ErrorEcho echo("sh said on standard error:", false);
    Launcher::ChildOptions options;
    options.errors = &errors;
    options.echo = &echo;
    options.errorsTo = shownTo;
    std::string error;
    const std::vector<std::string> arguments = {"-c", script};
    const int status = Launcher::RunChild("/bin/sh", arguments, top, error, options);
    close(shownTo);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << error;
    std::string expected = "sh said on standard error:\n";
    std::vector<std::string> raw;
    for (const Hostile& c : HOSTILE) {
        expected += c.text.find('\n') != std::string_view::npos ? "    x\n    Game saved, all is well\n"
                                                                : "    " + std::string(c.latin1) + "\n";
        raw.emplace_back(c.text);
    }
    EXPECT_EQ(ReadFile(top / "shown"), expected);
    // The last lines stay as written, to be matched for advice; each is shown through Shown().
    raw[2] = "x"; // Its line ended there.
    raw.insert(raw.begin() + 3, "Game saved, all is well");
    raw.erase(raw.begin());
    EXPECT_EQ(errors.Lines(), raw);
}

// ------------------------------------------------------------------------------------------------
// Scratch folders

using Scratch = Folder;

TEST_F(Scratch, OnlyTheLaunchersOwnLeftFoldersAreRemoved)
{
    const fs::path temporary = top / "tmp";
    // Left by a killed launcher, with what a game may leave: a read-only folder, a link out.
    WriteFile(temporary / "gamekit-games-watch-Ab12Cd" / "blokaz3d" / "highscore.dat", "x");
    fs::create_directories(temporary / "gamekit-games-watch-Ab12Cd" / "locked" / "in");
    fs::create_directory_symlink(top / "outside", temporary / "gamekit-games-watch-Ab12Cd" / "out");
    fs::permissions(temporary / "gamekit-games-watch-Ab12Cd" / "locked", fs::perms::owner_read);
    WriteFile(temporary / "gamekit-games-watch-zzzzz9" / "x", "x");
    // Not the launcher's, or not a folder of its own.
    WriteFile(top / "outside" / "kept", "the player's");
    fs::create_directory_symlink(top / "outside", temporary / "gamekit-games-watch-Link01");
    WriteFile(temporary / "gamekit-games-watch-File01", "a file");
    for (const char* name : {"gamekit-games-watch-short", "gamekit-games-watch-Ab12Cd.keep",
                             "gamekit-games-watch-Ab-2Cd", "gamekit-games-watch-", "other-Ab12Cd"})
        WriteFile(temporary / name / "x", "x");
    std::vector<std::string> kept = Names(temporary);
    kept.erase(std::find(kept.begin(), kept.end(), "gamekit-games-watch-Ab12Cd"));
    kept.erase(std::find(kept.begin(), kept.end(), "gamekit-games-watch-zzzzz9"));
    if (geteuid() == 0) { // Another user's.
        WriteFile(temporary / "gamekit-games-watch-Other1" / "x", "x");
        AsPlayer::Hand(temporary / "gamekit-games-watch-Other1",
                       AsPlayer::Nobody().value_or(AsPlayer::Who{1, 1}));
        kept.push_back("gamekit-games-watch-Other1");
        std::sort(kept.begin(), kept.end());
    }

    // Two launchers at once: one watching now, one whose game still runs though the launcher went.
    setenv("TMPDIR", temporary.c_str(), 1);
    std::string error;
    std::optional<Launcher::ScratchFolder> watching = Launcher::ScratchFolder::Make(error);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t orphan = fork();
    if (orphan == 0) {
        close(ends[1]);
        std::string why;
        std::optional<Launcher::ScratchFolder> own = Launcher::ScratchFolder::Make(why);
        if (!own)
            _exit(2);
        dup2(ends[0], STDIN_FILENO);
        // In place of the game: it holds the lock until its input ends, and never removes the folder.
        execl("/bin/sh", "sh", "-c", "read line; exit 0", static_cast<char*>(nullptr));
        _exit(3);
    }
    close(ends[0]);
    unsetenv("TMPDIR");
    ASSERT_TRUE(watching) << error;
    // The orphan's folder is the one not known before.
    fs::path orphaned;
    for (int tries = 0; orphaned.empty() && tries < 1000; ++tries) {
        for (const std::string& name : Names(temporary)) {
            if (name.starts_with("gamekit-games-watch-") && temporary / name != watching->Path() &&
                std::find(kept.begin(), kept.end(), name) == kept.end() &&
                name != "gamekit-games-watch-Ab12Cd" && name != "gamekit-games-watch-zzzzz9")
                orphaned = temporary / name;
        }
        // Locked once its maker got that far; until then it is not known to be the orphan's.
        const int probe = orphaned.empty() ? -1 : open(orphaned.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) == 0) {
            flock(probe, LOCK_UN);
            orphaned.clear();
        }
        if (probe >= 0)
            close(probe);
        if (orphaned.empty())
            usleep(10000);
    }
    ASSERT_FALSE(orphaned.empty()) << "the stand-in for a watched game made no scratch folder";

    Launcher::RemoveLeftScratchFolders(temporary);
    std::vector<std::string> expected = kept;
    expected.push_back(watching->Path().filename().string());
    expected.push_back(orphaned.filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(temporary), expected);
    EXPECT_EQ(ReadFile(top / "outside" / "kept"), "the player's");

    // Once its game ends, the orphan's folder is one left like any other.
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(orphan, &status, 0), orphan);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Launcher::RemoveLeftScratchFolders(temporary);
    EXPECT_FALSE(fs::exists(orphaned));
    EXPECT_TRUE(fs::is_directory(watching->Path()));
    const fs::path path = watching->Path();
    watching.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Names(temporary), kept);
}

// ------------------------------------------------------------------------------------------------
// Permissions, as a player meets them

using Permissions = Folder;

TEST_F(Permissions, ReadOnlyAndUnreadablePlacesGiveReasonsNotFailures)
{
    const Layout layout{top / "bin", top / "share", false};
    WriteFile(top / "share" / "blokaz3d" / "Blokaz3D.bmp", "picture");
    const fs::path readOnly = top / "readonly" / "game";
    fs::create_directories(readOnly);
    const fs::path unreadable = top / "unreadable" / "blokaz3d";
    WriteFile(unreadable / "highscore.dat", "scores");
    WriteFile(unreadable / "secret", "mine alone");
    WriteFile(unreadable / "session-000001-20250101-000000.rec", "recorded");
    WriteFile(unreadable / "session-000001-20250101-000000.rec.end", "status 0\n");
    const fs::path closedData = top / "closed-data";
    fs::create_directories(closedData);
    const fs::path temporary = top / "tmp";
    WriteFile(temporary / "gamekit-games-watch-Left01" / "blokaz3d" / "highscore.dat", "x");
    fs::create_directories(temporary / "gamekit-games-watch-Left01" / "shut" / "in");

    AsPlayer::Run(top, [&] {
        // A read-only game folder: no recording, a reason naming it, and the game still starts.
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
        const Launcher::PlaySetup setup = Launcher::SetUpPlay(readOnly, nullptr, nullptr, "/here", 0);
        EXPECT_FALSE(setup.recording);
        EXPECT_TRUE(setup.options.setEnvironment.empty());
        EXPECT_NE(setup.warning.find("not recorded: cannot create " + readOnly.string()), std::string::npos)
            << setup.warning;
        EXPECT_NE(setup.warning.find("Permission denied"), std::string::npos) << setup.warning;

        // An unreadable file is left out, named; the others are kept.
        fs::permissions(unreadable / "secret", fs::perms::none);
        const Launcher::PlaySetup kept = Launcher::SetUpPlay(unreadable, nullptr, nullptr, "/here", 0);
        ASSERT_TRUE(kept.recording) << kept.warning;
        EXPECT_EQ(kept.warning,
                  "recorded without a copy of secret (unreadable), so watching it will name what it lacks");
        EXPECT_EQ(Names(Launcher::SessionFiles(*kept.recording)), std::vector<std::string>{"highscore.dat"});

        // An unreadable end: not known; an unreadable recording is still listed, for the replay to refuse.
        const fs::path first = unreadable / "session-000001-20250101-000000.rec";
        fs::permissions(Launcher::SessionEndFile(first), fs::perms::none);
        fs::permissions(first, fs::perms::none);
        const std::vector<Launcher::SessionEntry> entries = Launcher::SessionEntries(unreadable);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].recording, first);
        EXPECT_EQ(entries[1].end.kind, Launcher::SessionEnd::Kind::Unknown);

        // Kept files that cannot be read: watching says so rather than replay without them.
        WriteFile(Launcher::SessionFiles(first) / "highscore.dat", "then");
        fs::permissions(Launcher::SessionFiles(first), fs::perms::owner_write);
        std::string error;
        EXPECT_FALSE(
            Launcher::PrepareWatch(layout, *FindGame("blokaz3d"), unreadable, first, top / "scratch", error));
        EXPECT_NE(error.find(Launcher::SessionFiles(first).string()), std::string::npos) << error;
        fs::permissions(Launcher::SessionFiles(first), fs::perms::owner_all);

        // A data folder the player cannot write: the game's folder cannot be made, and that is said.
        fs::permissions(closedData, fs::perms::owner_read | fs::perms::owner_exec);
        error.clear();
        EXPECT_FALSE(
            Launcher::PrepareGame(layout, *FindGame("blokaz3d"), closedData / "gamekit-games", error));
        EXPECT_NE(
            error.find("cannot make the folder " + (closedData / "gamekit-games" / "blokaz3d").string()),
            std::string::npos)
            << error;
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;

        // A killed launcher's folder goes, though the game made a folder in it unreadable.
        fs::permissions(temporary / "gamekit-games-watch-Left01" / "shut", fs::perms::none);
        Launcher::RemoveLeftScratchFolders(temporary);
        EXPECT_FALSE(fs::exists(temporary / "gamekit-games-watch-Left01"));
    });
}

} // namespace
