// The launcher in a pseudo-terminal: the list, a game chosen from it and ended, and the list again.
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
// variables named in unset are left out of its environment.
class Session {
public:
    explicit Session(const fs::path& dataHome, const std::vector<const char*>& unset = {})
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
    for (std::string_view name : {"blokaz3d", "hivegrid", "armorclash", "discdrop", "skyraid"})
        EXPECT_NE(session.Output().find(name), std::string::npos) << name;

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
    const std::size_t again = session.Output().rfind(LIST_TITLE);
    EXPECT_NE(session.Output().find("GAMEKIT_REPLAY: ", again), std::string::npos)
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

} // namespace
