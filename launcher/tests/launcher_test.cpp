// The launcher's parts without a terminal: working folders, menu keys, the layouts it finds, and
// starting a child.
#include "launcher/Launcher.h"

#include <gtest/gtest.h>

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
    const std::string end = Launcher::DescribeEnd("sh", Launcher::RunChild("/bin/sh", killed, top, error));
    EXPECT_NE(end.find("signal 9"), std::string::npos) << end;

    const int missing = Launcher::RunChild(top / "no-such-program", {}, top, error);
    EXPECT_TRUE(WIFEXITED(missing) && WEXITSTATUS(missing) == 127);
}

} // namespace
