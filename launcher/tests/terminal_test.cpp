// The launcher in a pseudo-terminal: the list, a game chosen from it and ended, and the list again.
#include "launcher/Launcher.h"
#include "launcher/tests/as_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view LIST_TITLE = "Five keyboard games";
constexpr std::string_view LIST_END = "q leaves.";
constexpr std::string_view FAILURE_END = "Press a key for the list of games.";
// Sanitizer builds start the games slowly.
constexpr auto PATIENCE = 60s;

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

// The recordings in folder, not the folders of files kept beside them.
std::vector<std::string> SessionNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("session-") && name.ends_with(".rec") && entry.is_regular_file())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file under folder by its path there, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? ReadFile(entry) : "/";
    return files;
}

// Starts game through the launcher, without a terminal, on the keys in input, with an argument when one is
// given; its exit status.
int PlayPiped(const fs::path& dataHome, const char* game, const std::string& input, const fs::path& output,
              const char* argument = nullptr)
{
    WriteFile(output.parent_path() / "keys", input);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open((output.parent_path() / "keys").c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0)
            _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(LAUNCHER_PROGRAM, LAUNCHER_PROGRAM, game, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

// The launcher on the far side of a pseudo-terminal, headless, with its own data folder; the
// variables named in unset are left out of its environment, those in set set. With as, it runs as that
// user.
class Session {
public:
    explicit Session(const fs::path& dataHome, const std::vector<const char*>& unset = {},
                     const std::vector<std::pair<const char*, const char*>>& set = {},
                     const AsPlayer::Who* as = nullptr)
    {
        winsize size{};
        size.ws_row = 30;
        size.ws_col = 100;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("TERM", "xterm", 1);
            // Watching makes its scratch folders there.
            setenv("TMPDIR", (dataHome / "tmp").c_str(), 1);
            unsetenv("GAMEKIT_RECORD");
            unsetenv("GAMEKIT_REPLAY");
            for (const char* name : unset)
                unsetenv(name);
            for (const auto& [name, value] : set)
                setenv(name, value, 1);
            if (as != nullptr && !AsPlayer::Become(*as))
                _exit(126);
            execl(LAUNCHER_PROGRAM, LAUNCHER_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }
    bool Started() const { return pid_ > 0; }

    void Send(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

    // Reads until text appears after position from, or the time is up; true when it did.
    bool WaitFor(std::string_view text, std::size_t from, std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (output_.find(text, from) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left <= 0ms || !ReadSome(static_cast<int>(left.count())))
                return output_.find(text, from) != std::string::npos;
        }
        return true;
    }

    // The launcher's exit status, or -1 when it does not end in time.
    int WaitForEnd(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return status;
            }
            ReadSome(50); // Keep the terminal drained so the launcher never blocks on output.
        }
        return -1;
    }

    // Reads until the terminal takes keys one by one, unechoed (a game's mode, or the launcher's while
    // it waits for a key), or the time is up; true when it does.
    bool WaitForRawKeys(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            termios mode{};
            // The master's settings are its terminal's.
            if (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) == 0)
                return true;
            ReadSome(5);
        }
        return false;
    }

    // Reads what has been written so far, without waiting for more.
    void Drain()
    {
        while (ReadSome(0)) {
        }
    }

    const std::string& Output() const { return output_; }

private:
    bool ReadSome(int timeoutMs)
    {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return timeoutMs > 0 && (p.revents & (POLLHUP | POLLERR)) == 0;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool ended_ = false;
    std::string output_;
};

// Ends blokaz3d on its title screen with Q, repeated in case one is lost between the launcher's
// terminal mode and the game's (upper case, which the list ignores); true when the list came back.
bool QuitBlokaz3d(Session& session)
{
    const std::size_t mark = session.Output().size();
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < end) {
        session.Send("Q");
        if (session.WaitFor(LIST_TITLE, mark, 500ms))
            return session.WaitFor(LIST_END, session.Output().find(LIST_TITLE, mark), PATIENCE);
    }
    return false;
}

class LauncherTerminal : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "launcher-pty-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top = pattern;
        fs::create_directories(top / "tmp");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    fs::path top;
};

TEST_F(LauncherTerminal, PicksAGameEndsItAndShowsTheListAgain)
{
    Session session(top);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    for (const Launcher::Game& game : Launcher::Games())
        EXPECT_NE(session.Output().find(game.name), std::string::npos) << game.name;

    // The arrows move the highlight (reverse video) down and back up.
    std::size_t mark = session.Output().size();
    session.Send("\x1b[B");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    EXPECT_NE(session.Output().find("\x1b[7m  2  hivegrid", mark), std::string::npos)
        << session.Output().substr(mark);
    mark = session.Output().size();
    session.Send("\x1b[A");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    EXPECT_NE(session.Output().find("\x1b[7m  1  blokaz3d", mark), std::string::npos)
        << session.Output().substr(mark);

    mark = session.Output().size();
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor("Starting blokaz3d", mark, PATIENCE)) << session.Output().substr(mark);
    mark = session.Output().size();
    // Q ends blokaz3d on its title screen. Repeated in case one is lost between the launcher's terminal
    // mode and the game's; upper case, which the list ignores, so a late one cannot end the launcher.
    bool listAgain = false;
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (!listAgain && std::chrono::steady_clock::now() < end) {
        session.Send("Q");
        listAgain = session.WaitFor(LIST_TITLE, mark, 500ms);
    }
    ASSERT_TRUE(listAgain) << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    EXPECT_EQ(session.Output().find("ended", mark), std::string::npos) << session.Output().substr(mark);

    // The game ran in its folder under the data folder, with its picture there.
    const fs::path work = top / "gamekit-games" / "blokaz3d";
    EXPECT_EQ(ReadFile(work / "Blokaz3D.bmp"), ReadFile(fs::path(LAUNCHER_BLOKAZ3D_DATA) / "Blokaz3D.bmp"));

    session.Send("q");
    const int status = session.WaitForEnd(PATIENCE);
    ASSERT_NE(status, -1) << "the launcher did not end on q";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(LauncherTerminal, AFailedGameKeepsItsErrorsAndAdviceOnTheScreenUntilAKey)
{
    // No display and no headless driver asked for: the window cannot open and the game ends at once.
    Session session(top, {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    std::size_t mark = session.Output().size();
    session.Send("1");
    ASSERT_TRUE(session.WaitFor(FAILURE_END, mark, PATIENCE)) << session.Output().substr(mark);
    const std::size_t report = session.Output().find("blokaz3d ended with status 1.", mark);
    ASSERT_NE(report, std::string::npos) << session.Output().substr(mark);
    // As it came, under a line that says whose it is.
    const std::size_t heading = session.Output().find("blokaz3d said on standard error:\r\n    ", mark);
    EXPECT_LT(heading, report) << session.Output().substr(mark);
    const std::string shown = session.Output().substr(report);
    for (const std::string_view text :
         {"Its last lines of standard error:\r\n", "    Win class was not registered\r\n",
          "No display for the window; to run blokaz3d headless: SDL_VIDEODRIVER=dummy ./play.sh "
          "blokaz3d\r\n"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << " in:\n" << shown;

    // It waits for a key (its keys mode) with the report still the last thing on the screen.
    ASSERT_TRUE(session.WaitForRawKeys(PATIENCE));
    session.Drain();
    mark = session.Output().find(FAILURE_END, report);
    EXPECT_EQ(session.Output().find(LIST_TITLE, mark), std::string::npos) << session.Output().substr(mark);

    // Any key brings the list back, with how the game ended and the advice under it; q there is no
    // choice of the list.
    session.Send("q");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE)) << session.Output().substr(mark);
    const std::size_t listed = session.Output().find(LIST_TITLE, mark);
    ASSERT_NE(listed, std::string::npos);
    ASSERT_TRUE(session.WaitFor("SDL_VIDEODRIVER=dummy", listed, PATIENCE))
        << session.Output().substr(listed);
    EXPECT_NE(session.Output().find("blokaz3d ended with status 1\r\nNo display for the window", listed),
              std::string::npos)
        << session.Output().substr(listed);

    session.Send("q");
    const int status = session.WaitForEnd(PATIENCE);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(LauncherTerminal, CtrlCEndsAGameWithoutAPauseOrAComplaint)
{
    Session session(top);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    std::size_t mark = session.Output().size();
    session.Send("1");
    ASSERT_TRUE(session.WaitFor("Starting blokaz3d", mark, PATIENCE)) << session.Output().substr(mark);
    // The launcher starts games with its terminal line by line: keys one by one mean the game runs.
    ASSERT_TRUE(session.WaitForRawKeys(PATIENCE)) << session.Output().substr(mark);
    mark = session.Output().size();
    session.Send("\x03");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE)) << session.Output().substr(mark);
    const std::size_t listed = session.Output().find(LIST_TITLE, mark);
    ASSERT_NE(listed, std::string::npos) << session.Output().substr(mark);
    EXPECT_EQ(session.Output().find(FAILURE_END, mark), std::string::npos) << session.Output().substr(mark);
    EXPECT_EQ(session.Output().find("signal", listed), std::string::npos) << session.Output().substr(listed);

    session.Send("q");
    const int status = session.WaitForEnd(PATIENCE);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(LauncherTerminal, RecordsEachGameAndKeepsItsLastSessions)
{
    const fs::path work = top / "gamekit-games" / "blokaz3d";
    for (int number = 1; number <= 5; ++number)
        WriteFile(work / ("session-00000" + std::to_string(number) + "-20200101-000000.rec"), "old");
    WriteFile(work / "notes.rec", "the player's own");

    Session session(top);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    std::size_t mark = session.Output().size();
    session.Send("1");
    ASSERT_TRUE(session.WaitFor("Starting blokaz3d", mark, PATIENCE)) << session.Output().substr(mark);
    mark = session.Output().size();
    bool listAgain = false;
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (!listAgain && std::chrono::steady_clock::now() < end) {
        session.Send("Q");
        listAgain = session.WaitFor(LIST_TITLE, mark, 500ms);
    }
    ASSERT_TRUE(listAgain) << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));

    const std::vector<std::string> names = SessionNames(work);
    ASSERT_EQ(names.size(), 5u) << testing::PrintToString(names);
    EXPECT_EQ(names.front(), "session-000002-20200101-000000.rec");
    ASSERT_TRUE(names.back().starts_with("session-000006-")) << names.back();
    // A whole recording of the session, begun with the format's magic.
    EXPECT_TRUE(ReadFile(work / names.back()).starts_with("GKREC\r\n\x1a")) << names.back();
    EXPECT_EQ(ReadFile(work / (names.back() + ".end")), "status 0\n") << "how it ended, beside it";
    EXPECT_EQ(ReadFile(work / "notes.rec"), "the player's own");

    session.Send("q");
    EXPECT_NE(session.WaitForEnd(PATIENCE), -1);
}

TEST_F(LauncherTerminal, WatchesTheLastSessionAgainOrSaysWhyNot)
{
    // A discdrop match played to its end through the launcher, which records it.
    const fs::path work = top / "gamekit-games" / "discdrop";
    const int played =
        PlayPiped(top, "discdrop", "\n2\n1\n1\n4\n4\n4\n5\n3\n2\n\n3\n\n4\n\n", top / "played");
    ASSERT_TRUE(WIFEXITED(played) && WEXITSTATUS(played) == 0) << ReadFile(top / "played");
    constexpr std::string_view WON = "U hebt tegen mij gewonnen.";
    ASSERT_NE(ReadFile(top / "played").find(WON), std::string::npos) << ReadFile(top / "played");
    const std::vector<std::string> names = SessionNames(work);
    ASSERT_EQ(names.size(), 1u) << testing::PrintToString(names);

    Session session(top);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    EXPECT_NE(session.Output().find("w watches"), std::string::npos) << session.Output();

    // Nothing recorded for hivegrid: one line, and nothing starts.
    std::size_t mark = session.Output().size();
    session.Send("jw");
    ASSERT_TRUE(session.WaitFor("No session of hivegrid has been recorded yet.", mark, PATIENCE))
        << session.Output().substr(mark);
    EXPECT_EQ(session.Output().find("Watching", mark), std::string::npos);

    // discdrop's match again, on no keys of ours, and the list after it.
    mark = session.Output().size();
    session.Send("jjw");
    ASSERT_TRUE(session.WaitFor("Watching the session of discdrop from ", mark, PATIENCE))
        << session.Output().substr(mark);
    mark = session.Output().find("Watching the session of discdrop from ", mark);
    ASSERT_TRUE(session.WaitFor(WON, mark, PATIENCE)) << session.Output().substr(mark);
    mark = session.Output().find(WON, mark);
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE)) << session.Output().substr(mark);
    const std::size_t listed = session.Output().find(LIST_TITLE, mark);
    ASSERT_NE(listed, std::string::npos);
    EXPECT_EQ(session.Output().find("ended", listed), std::string::npos) << session.Output().substr(listed);
    EXPECT_EQ(SessionNames(work), names) << "watching recorded another session";

    // A damaged recording: the kit's reason is the line under the list.
    std::string bytes = ReadFile(work / names.front());
    ASSERT_GT(bytes.size(), 20u);
    bytes[20] = static_cast<char>(bytes[20] ^ 0x55);
    WriteFile(work / names.front(), bytes);
    mark = session.Output().size();
    session.Send("w");
    ASSERT_TRUE(session.WaitFor("damaged", mark, PATIENCE)) << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor(FAILURE_END, mark, PATIENCE)) << session.Output().substr(mark);
    session.Send("x");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    // The reason is written after the list: wait for it rather than look once.
    EXPECT_TRUE(session.WaitFor("GAMEKIT_REPLAY: ", session.Output().rfind(LIST_TITLE), PATIENCE))
        << session.Output().substr(mark);

    session.Send("q");
    const int status = session.WaitForEnd(PATIENCE);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(LauncherTerminal, WatchesASessionThatChangedItsFilesWithoutTouchingThem)
{
    // Ten empty entries and their check: the score 0 of a game quit at once enters the table, and the
    // name typed then is saved.
    const fs::path work = top / "gamekit-games" / "blokaz3d";
    const std::string empty = std::string(240, '\0') + std::string("\xDC\xFE\0\0", 4);
    WriteFile(work / "highscore.dat", empty);
    // -v has blokaz3d say what it does; a replay takes the recorded arguments.
    const int played = PlayPiped(top, "blokaz3d", " qTester\r", top / "played", "-v");
    ASSERT_TRUE(WIFEXITED(played) && WEXITSTATUS(played) == 0) << ReadFile(top / "played");
    ASSERT_NE(ReadFile(work / "highscore.dat").find("Tester"), std::string::npos) << ReadFile(top / "played");
    ASSERT_EQ(SessionNames(work).size(), 1u);
    const std::map<std::string, std::string> before = Snapshot(top / "gamekit-games");

    Session session(top);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    std::size_t mark = session.Output().size();
    session.Send("w");
    ASSERT_TRUE(session.WaitFor("Watching the session of blokaz3d from ", mark, PATIENCE))
        << session.Output().substr(mark);
    mark = session.Output().find("Watching the session of blokaz3d from ", mark);
    // The replay got as far as the name, so the high scores it read were the ones of its start.
    ASSERT_TRUE(session.WaitFor("Launching Outro", mark, PATIENCE)) << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE)) << session.Output().substr(mark);
    const std::size_t listed = session.Output().find(LIST_TITLE, mark);
    ASSERT_NE(listed, std::string::npos);
    EXPECT_EQ(session.Output().find("GAMEKIT_REPLAY", mark), std::string::npos)
        << session.Output().substr(mark);
    EXPECT_EQ(session.Output().find("ended", listed), std::string::npos) << session.Output().substr(listed);

    session.Send("q");
    EXPECT_NE(session.WaitForEnd(PATIENCE), -1);
    EXPECT_EQ(Snapshot(top / "gamekit-games"), before) << "watching changed the player's folder";
    EXPECT_TRUE(fs::is_empty(top / "tmp")) << "a scratch folder was left behind";
}

TEST_F(LauncherTerminal, NamesFromOutsideReachTheTerminalEscaped)
{
    // A data folder and a file whose names would write the clipboard, recolour the terminal and forge
    // a line of their own, with letters that must stay letters; in either character set.
    const std::string forged = "Game saved, all is well";
    const std::string hostile = "d\xc3\xa9j\xc3\xa0 \x1b]52;c;SGk=\x07\x1b[38;5;99m\n" + forged +
                                " \xc2\x9b"
                                "1m\x9b"
                                "2m\x7f";
    struct Case {
        const char* lang;
        std::string shown; // The name as the terminal is to show it.
    };
    const Case cases[] = {
        {"C.UTF-8", "d\xc3\xa9j\xc3\xa0 \\e]52;c;SGk=\\x07\\e[38;5;99m\\n" + forged +
                        " \\u009b"
                        "1m\\x9b"
                        "2m\\x7f"},
        {"C", "d\xc3\xa9j\xc3\xa0 \\e]52;c;SGk=\\x07\\e[38;5;99m\\n" + forged +
                  " \xc2\\x9b"
                  "1m\\x9b"
                  "2m\\x7f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const fs::path dataHome = top / c.lang / hostile;
        fs::create_directories(dataHome / "tmp");
        const fs::path work = dataHome / "gamekit-games" / "blokaz3d";
        fs::create_directories(work);
        const std::string core = "core" + hostile;
        WriteFile(work / core, "");
        fs::resize_file(work / core, 100u << 20); // Takes no room: a sparse file.
        WriteFile(dataHome / "gamekit-games" / "armorclash", "a file where its folder should be");

        Session session(dataHome, {}, {{"LANG", c.lang}, {"LC_ALL", ""}, {"LC_CTYPE", ""}});
        ASSERT_TRUE(session.Started());
        ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
        const std::string shownHome = (top / c.lang).string() + "/" + c.shown;

        // The folder a game starts in, and the file its copy left out.
        std::size_t mark = session.Output().size();
        session.Send("1");
        ASSERT_TRUE(session.WaitFor("Starting blokaz3d in " + shownHome + "/gamekit-games/blokaz3d\r\n", mark,
                                    PATIENCE))
            << session.Output().substr(mark);
        ASSERT_TRUE(QuitBlokaz3d(session)) << session.Output().substr(mark);
        ASSERT_TRUE(session.WaitFor(
            "blokaz3d was recorded without a copy of core" + c.shown + " (over the 4 MiB", mark, PATIENCE))
            << session.Output().substr(mark);

        // A folder that cannot be made.
        mark = session.Output().size();
        session.Send("3");
        ASSERT_TRUE(session.WaitFor("Cannot start armorclash: cannot make the folder " + shownHome +
                                        "/gamekit-games/armorclash",
                                    mark, PATIENCE))
            << session.Output().substr(mark);

        // The kit's line about a damaged recording names it: passed on under the game's name, and as the
        // line under the list.
        const std::vector<std::string> names = SessionNames(work);
        ASSERT_EQ(names.size(), 1u);
        std::string bytes = ReadFile(work / names.front());
        ASSERT_GT(bytes.size(), 20u);
        bytes[20] = static_cast<char>(bytes[20] ^ 0x55);
        WriteFile(work / names.front(), bytes);
        mark = session.Output().size();
        session.Send("kkw"); // Up to blokaz3d, and watch.
        ASSERT_TRUE(session.WaitFor(FAILURE_END, mark, PATIENCE)) << session.Output().substr(mark);
        EXPECT_NE(session.Output().find("blokaz3d said on standard error:\r\n    GAMEKIT_REPLAY: ", mark),
                  std::string::npos)
            << session.Output().substr(mark);
        session.Send("x");
        ASSERT_TRUE(session.WaitFor(LIST_END, session.Output().find(FAILURE_END, mark), PATIENCE));
        session.Send("q");
        EXPECT_NE(session.WaitForEnd(PATIENCE), -1);

        const std::string& output = session.Output();
        for (const std::string_view raw : {std::string_view("\x1b]52"), std::string_view("\x1b[38;5;99m"),
                                           std::string_view("\x07"), std::string_view("\x7f")})
            EXPECT_EQ(output.find(raw), std::string::npos)
                << testing::PrintToString(raw) << " reached the terminal";
        EXPECT_EQ(output.find("\n" + forged), std::string::npos) << "a name started a line of its own";
        const std::string c1 = std::string_view(c.lang) == "C" ? "\x9b" : "\xc2\x9b";
        EXPECT_EQ(output.find(c1), std::string::npos) << "a C1 control reached the terminal";
    }

    // A game's name on the command line is outside text too.
    const std::string name = "\x1b]52;c;SGk=\x07\n" + forged;
    const int status = PlayPiped(top, name.c_str(), "", top / "named");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_TRUE(
        ReadFile(top / "named")
            .starts_with("gamekit-games: no game called \\e]52;c;SGk=\\x07\\n" + forged + " (blokaz3d, "))
        << ReadFile(top / "named");
}

TEST_F(LauncherTerminal, WatchOffersTheNewestSessionThatPlayedAndLetsThePlayerChoose)
{
    const fs::path work = top / "gamekit-games" / "blokaz3d";
    // A game played to its end.
    {
        Session session(top);
        ASSERT_TRUE(session.Started());
        ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
        session.Send("1");
        ASSERT_TRUE(QuitBlokaz3d(session)) << session.Output();
        session.Send("q");
        ASSERT_NE(session.WaitForEnd(PATIENCE), -1);
    }
    const std::vector<std::string> played = SessionNames(work);
    ASSERT_EQ(played.size(), 1u);
    // session-000001-YYYYMMDD-HHMMSS.rec, as the chooser shows it.
    const std::string& name = played.front();
    const std::string when = name.substr(15, 4) + "-" + name.substr(19, 2) + "-" + name.substr(21, 2) + " " +
                             name.substr(24, 2) + ":" + name.substr(26, 2) + ":" + name.substr(28, 2);

    // Then a start without a display, which fails at once: a newer session, but not the one to watch.
    {
        Session session(top, {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
        ASSERT_TRUE(session.Started());
        ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
        std::size_t mark = session.Output().size();
        session.Send("1");
        ASSERT_TRUE(session.WaitFor(FAILURE_END, mark, PATIENCE)) << session.Output().substr(mark);
        ASSERT_TRUE(session.WaitForRawKeys(PATIENCE));
        session.Send("x");
        ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
        ASSERT_EQ(SessionNames(work).size(), 2u);

        // Both are offered, newest first, the one that played marked; Esc goes back to the list.
        mark = session.Output().size();
        session.Send("w");
        ASSERT_TRUE(session.WaitFor("Esc goes back.", mark, PATIENCE)) << session.Output().substr(mark);
        const std::string chooser = session.Output().substr(mark);
        EXPECT_NE(chooser.find("Sessions of blokaz3d, newest first"), std::string::npos) << chooser;
        EXPECT_NE(chooser.find("failed with status 1"), std::string::npos) << chooser;
        EXPECT_NE(chooser.find("\x1b[7m  2  " + when), std::string::npos) << chooser;
        EXPECT_NE(chooser.find("ended normally"), std::string::npos) << chooser;
        EXPECT_EQ(chooser.find("\x1b[7m  1  "), std::string::npos) << chooser;
        mark = session.Output().size();
        session.Send("\x1b");
        ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE)) << session.Output().substr(mark);
        EXPECT_EQ(session.Output().find("Watching", mark), std::string::npos)
            << session.Output().substr(mark);
        session.Send("q");
        ASSERT_NE(session.WaitForEnd(PATIENCE), -1);
    }

    // With a display again, Enter watches the game that played, to its end.
    Session session(top);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    std::size_t mark = session.Output().size();
    session.Send("w");
    ASSERT_TRUE(session.WaitFor("Esc goes back.", mark, PATIENCE)) << session.Output().substr(mark);
    mark = session.Output().size();
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor("Watching the session of blokaz3d from " + when + " (Ctrl-C ends it)", mark,
                                PATIENCE))
        << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE)) << session.Output().substr(mark);
    const std::size_t listed = session.Output().find(LIST_TITLE, mark);
    ASSERT_NE(listed, std::string::npos);
    EXPECT_EQ(session.Output().find("ended", listed), std::string::npos) << session.Output().substr(listed);
    EXPECT_EQ(session.Output().find(FAILURE_END, mark), std::string::npos) << session.Output().substr(mark);

    // A number picks one too: the failed start, replayed as it failed.
    mark = session.Output().size();
    session.Send("w");
    ASSERT_TRUE(session.WaitFor("Esc goes back.", mark, PATIENCE)) << session.Output().substr(mark);
    mark = session.Output().size();
    session.Send("1");
    ASSERT_TRUE(session.WaitFor("Watching the session of blokaz3d from ", mark, PATIENCE))
        << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor(FAILURE_END, mark, PATIENCE)) << session.Output().substr(mark);
    session.Send("x");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    session.Send("q");
    EXPECT_NE(session.WaitForEnd(PATIENCE), -1);
    EXPECT_TRUE(fs::is_empty(top / "tmp")) << "a scratch folder was left behind";
}

TEST_F(LauncherTerminal, ScratchFoldersOfAKilledLauncherGoAtTheNextStart)
{
    const fs::path temporary = top / "tmp";
    WriteFile(temporary / "gamekit-games-watch-Kild01" / "blokaz3d" / "highscore.dat", "left");
    fs::create_directories(temporary / "gamekit-games-watch-Kild01" / "shut");
    fs::permissions(temporary / "gamekit-games-watch-Kild01" / "shut", fs::perms::none);
    // One in use by another launcher (its lock), and others that are not the launcher's to remove.
    WriteFile(temporary / "gamekit-games-watch-InUse1" / "x", "in use");
    const int lock =
        open((temporary / "gamekit-games-watch-InUse1").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    WriteFile(top / "outside" / "mine", "the player's");
    fs::create_directory_symlink(top / "outside", temporary / "gamekit-games-watch-Link01");
    for (const char* name : {"gamekit-games-watch-Kild01x", "gamekit-games-watch-Kil", "mytool-Kild01"})
        WriteFile(temporary / name / "x", "x");
    WriteFile(temporary / "gamekit-games-watch-File01", "a file");

    Session session(top);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"gamekit-games-watch-File01", "gamekit-games-watch-InUse1",
                                               "gamekit-games-watch-Kil", "gamekit-games-watch-Kild01x",
                                               "gamekit-games-watch-Link01", "mytool-Kild01"}));
    EXPECT_EQ(ReadFile(top / "outside" / "mine"), "the player's");
    close(lock);
    session.Send("q");
    EXPECT_NE(session.WaitForEnd(PATIENCE), -1);
}

TEST_F(LauncherTerminal, AsAPlayerFoldersThatRefuseGiveReasonsAndTheGamesStillRun)
{
    // The games' folder read-only: a new game's folder cannot be made, one there cannot take a
    // recording; and an unreadable recording.
    const fs::path games = top / "gamekit-games";
    fs::create_directories(games / "discdrop");
    WriteFile(games / "blokaz3d" / "session-000001-20250101-000000.rec", "GKREC");
    std::optional<AsPlayer::Who> as;
    if (geteuid() == 0) {
        as = AsPlayer::Nobody();
        if (!as)
            GTEST_SKIP() << "no user nobody to run the permission cases as: they mean nothing as root";
        AsPlayer::Hand(top, *as);
        if (const std::string why = AsPlayer::Obstacle(*as, top, LAUNCHER_PROGRAM); !why.empty())
            GTEST_SKIP() << why << ", and as root permissions hold nothing back: the case is not run";
    }
    fs::permissions(games / "blokaz3d" / "session-000001-20250101-000000.rec", fs::perms::none);
    fs::permissions(games / "discdrop", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(games, fs::perms::owner_read | fs::perms::owner_exec);

    Session session(top, {}, {}, as ? &*as : nullptr);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();

    // The unreadable recording: the kit's reason under the list, the player's folder as it was.
    std::size_t mark = session.Output().size();
    session.Send("w");
    ASSERT_TRUE(session.WaitFor("Watching the session of blokaz3d from 2025-01-01 00:00:00", mark, PATIENCE))
        << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor(FAILURE_END, mark, PATIENCE)) << session.Output().substr(mark);
    session.Send("x");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    EXPECT_TRUE(session.WaitFor("GAMEKIT_REPLAY: ", session.Output().rfind(LIST_TITLE), PATIENCE))
        << session.Output().substr(mark);

    mark = session.Output().size();
    session.Send("3");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE)) << session.Output().substr(mark);
    EXPECT_TRUE(session.WaitFor("Cannot start armorclash: cannot make the folder " +
                                    (games / "armorclash").string() + ": Permission denied",
                                mark, PATIENCE))
        << session.Output().substr(mark);

    // discdrop's title page, menu 4 (leave), Enter: played, though not recorded.
    mark = session.Output().size();
    session.Send("4");
    ASSERT_TRUE(session.WaitFor("Starting discdrop", mark, PATIENCE)) << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitForRawKeys(PATIENCE));
    session.Send("\r4\r\r");
    ASSERT_TRUE(session.WaitFor(LIST_TITLE, mark, PATIENCE)) << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor("Permission denied", session.Output().rfind(LIST_TITLE), PATIENCE))
        << session.Output().substr(mark);
    EXPECT_NE(
        session.Output().find("discdrop was not recorded: cannot create " + (games / "discdrop").string(),
                              session.Output().rfind(LIST_TITLE)),
        std::string::npos)
        << session.Output().substr(mark);
    mark = session.Output().size();
    session.Send("w");
    ASSERT_TRUE(session.WaitFor("No session of discdrop has been recorded yet.", mark, PATIENCE))
        << session.Output().substr(mark);
    session.Send("q");
    const int status = session.WaitForEnd(PATIENCE);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::permissions(games, fs::perms::owner_all);
    fs::permissions(games / "discdrop", fs::perms::owner_all);
}

} // namespace
