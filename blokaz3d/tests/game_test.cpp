// The real program, headless: piped keys for the switches and the screens, and one whole session in
// a pseudo-terminal with its console lines, pictures, high-score file and the terminal afterwards.
#include "blokaz3d/HighScore.h"
#include "gamekit/tests/program_run.h"
#include "blokaz3d/Util.h"
#include "blokaz3d/tests/screen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifndef BLOKAZ3D_PROGRAM
#error "BLOKAZ3D_PROGRAM must name the game"
#endif
#ifndef BLOKAZ3D_DATA_DIR
#error "BLOKAZ3D_DATA_DIR must name the committed data folder"
#endif

namespace {

using Kit::ProgramRun::ReadFile;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto WAIT = std::chrono::seconds(10);

// A fresh working directory with the title picture.
fs::path MakeFolder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("blokaz3d-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", folder / "Blokaz3D.bmp");
    return folder;
}

// In the forked child: only calls that are safe after fork.
[[noreturn]] void StartGame(const fs::path& folder, const std::vector<std::string>& args, const char* shots)
{
    if (chdir(folder.c_str()) != 0)
        _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("GAMEKIT_SNAPSHOT_DIR", shots, 1);
    std::vector<char*> argv{const_cast<char*>(BLOKAZ3D_PROGRAM)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(BLOKAZ3D_PROGRAM, argv.data());
    _exit(127);
}

// Waits for the child to end, at most WAIT; kills it (by its pid) when it does not.
std::optional<int> WaitForExit(pid_t child)
{
    const auto end = Clock::now() + WAIT;
    while (Clock::now() < end) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return std::nullopt;
}

TEST(Game, SwitchesAndTheIntroScreen)
{
    const fs::path folder = MakeFolder("switches");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string keys;
        std::vector<std::string> lines; // In this order, each a whole line.
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"verbose start and Q",
         {"-v"},
         "q",
         {"Verbosity activated!", "Initializing the Graphic window", "Graphics initialized.",
          "Testing clock readout", "Clock test succeded.", "Starting Intro",
          "Intro displayed, running Intro message handler", "IntroHandler() running, waiting for key.",
          "Key 'Q' detected: quit", "Quit command: quiting..."},
         {"DebugMode activated!"}},
        {"debug mode is announced without verbosity",
         {"-d"},
         "Q",
         {"DebugMode activated!"},
         {"Starting Intro"}},
        {"only two characters count", {"-dv"}, "q", {"DebugMode activated!"}, {"Verbosity activated!"}},
        {"unknown switches are ignored",
         {"-x", "-", "-v"},
         "\x1b",
         {"Verbosity activated!", "ESC key detected: quit"},
         {}},
        {"a word ends the switches", {"game", "-v"}, "q", {}, {"Verbosity activated!", "Starting Intro"}},
        {"unknown keys on the intro",
         {"-v"},
         "x5q",
         {"Unknown key 'x' (120) detected: ignoring", "Unknown key '5' (53) detected: ignoring",
          "Key 'Q' detected: quit"},
         {}},
        {"end of input at the intro", {"-v"}, "", {"IntroHandler() running, waiting for key."}, {}},
        {"a game without debug mode",
         {"-v"},
         " +.q",
         {"SPACE key detected: launch main game", "Initializing all vars...",
          "Done... activating main msgloop.", "Clock Tick.", "No current block, creating one...",
          "Key '+' detected: Moving up", "Key '.' detected: Deleting current block", "Key 'Q' detected: quit",
          "Quit command: quiting to outro...", "Main Game exited, ereasing screen...",
          "Flushing keyboard buffer", "Launching Outro", "Outro displayed, running key handler",
          "OutroHandler() running, waiting for key."},
         {"Block moved to (2, 2, 12).", "PROFICIAT!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The game with piped standard input and output; at the end of the input the game ends.
        const Kit::ProgramRun::Result run = Kit::ProgramRun::Finish(
            Kit::ProgramRun::Start(BLOKAZ3D_PROGRAM, folder, c.keys, {}, {}, c.args), WAIT);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = run.output.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.output;
            if (found != std::string::npos)
                at = found + line.size();
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    }
    EXPECT_FALSE(fs::exists(folder / "highscore.dat")) << "no high score, no file";
    fs::remove_all(folder);
}

// The game in a pseudo-terminal that leads its own session, as a shell would start it.
class Terminal {
public:
    bool Start(const fs::path& folder, const std::vector<std::string>& args, const fs::path& shots)
    {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return false;
        if (tcgetattr(master, &before) != 0)
            return false;
        const std::string shotsText = shots.string();
        child = fork();
        if (child < 0)
            return false;
        if (child == 0) {
            close(master);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            if (slave > STDERR_FILENO)
                close(slave);
            StartGame(folder, args, shotsText.c_str());
        }
        return true;
    }
    ~Terminal()
    {
        if (child > 0 && !ended) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
    void Send(std::string_view keys)
    {
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            ADD_FAILURE() << "keys not written";
    }
    // Waits until the output after the last wait holds a match of the pattern; returns the match and
    // its groups as texts of their own (a match would point into output that later reads move).
    std::optional<std::vector<std::string>> WaitFor(const std::string& pattern)
    {
        const std::regex re(pattern);
        const auto end = Clock::now() + WAIT;
        for (;;) {
            std::smatch m;
            if (std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(seen), text.cend(), m, re)) {
                seen = static_cast<std::size_t>(m[0].second - text.cbegin());
                return std::vector<std::string>(m.begin(), m.end());
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{master, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
                ADD_FAILURE() << "no \"" << pattern << "\" in:\n" << text.substr(seen);
                return std::nullopt;
            }
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                ADD_FAILURE() << "the game's output ended before \"" << pattern << "\"";
                return std::nullopt;
            }
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] != '\r')
                    text.push_back(buffer[i]);
        }
    }
    // The whole line, escaped for the pattern.
    bool WaitForLine(const std::string& line)
    {
        static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
        return WaitFor("(^|\n)" + std::regex_replace(line, special, R"(\$&)") + "\n").has_value();
    }
    std::optional<int> Exit()
    {
        const std::optional<int> status = WaitForExit(child);
        ended = true;
        return status;
    }
    bool TerminalRestored()
    {
        termios after{};
        return tcgetattr(master, &after) == 0 && after.c_lflag == before.c_lflag &&
               after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag &&
               std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) == 0;
    }
    pid_t child = -1;

private:
    int master = -1;
    int slave = -1;
    bool ended = false;
    termios before{};
    std::string text;
    std::size_t seen = 0;
};

bool WaitForFile(const fs::path& path)
{
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path) && Screen::ReadPng(path.string()).width > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Game, SessionInATerminal)
{
    const fs::path folder = MakeFolder("session");
    const fs::path shots = folder / "shots";
    fs::create_directories(shots);
    // Ten empty entries, so that the game's score enters the table.
    std::ofstream(folder / "highscore.dat", std::ios::binary)
        << std::string(240, '\0') << std::string("\xDC\xFE\x00\x00", 4);
    Terminal t;
    ASSERT_TRUE(t.Start(folder, {"-d", "-v"}, shots));
    ASSERT_TRUE(t.WaitForLine("DebugMode activated!"));
    ASSERT_TRUE(t.WaitForLine("Verbosity activated!"));
    ASSERT_TRUE(t.WaitForLine("IntroHandler() running, waiting for key."));
    kill(t.child, SIGUSR1);
    ASSERT_TRUE(WaitForFile(shots / "snapshot-001.png"));
    Screen::ExpectGolden(Screen::ReadPng((shots / "snapshot-001.png").string()), "intro");

    t.Send("x");
    ASSERT_TRUE(t.WaitForLine("Unknown key 'x' (120) detected: ignoring"));
    t.Send(" ");
    ASSERT_TRUE(t.WaitForLine("SPACE key detected: launch main game"));
    ASSERT_TRUE(t.WaitForLine("Done... activating main msgloop."));
    ASSERT_TRUE(t.WaitForLine("Clock Tick."));
    ASSERT_TRUE(t.WaitForLine("No current block, creating one..."));
    auto chosen = t.WaitFor(R"(Random\(\) returned (\d+) , belonging to block (\d)\n)");
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(t.WaitFor(R"(Block created @ \(2, 2, (8|9|10|11)\)\.\n)"));
    // Debug mode's delete key draws blocks until the upright bar comes, whose turns are known.
    for (int tries = 0; (*chosen)[2] != "0"; ++tries) {
        ASSERT_LT(tries, 200) << "the bar never came";
        t.Send(".");
        ASSERT_TRUE(t.WaitForLine("Key '.' detected: Deleting current block"));
        chosen = t.WaitFor(R"(Random\(\) returned (\d+) , belonging to block (\d)\n)");
        ASSERT_TRUE(chosen);
        EXPECT_LE(std::stoi((*chosen)[1]), 29);
    }
    t.Send("4");
    ASSERT_TRUE(t.WaitForLine("Trying rotate X Cw:Allowed, redrawing..."));
    t.Send("7");
    ASSERT_TRUE(t.WaitForLine("Trying rotate X Ccw:Allowed, redrawing..."));
    // Against the wall y = 0 the bar cannot lie down along y.
    for (const char* y : {"1", "0", "-1"}) {
        t.Send("\x1b[A");
        ASSERT_TRUE(t.WaitFor(std::string("Key NULL detected: Arrow Up\n(.*\n)*Block moved to \\(2, ") + y +
                              ", \\d+\\)\\.\n"));
    }
    t.Send("4");
    ASSERT_TRUE(t.WaitForLine("Trying rotate X Cw:Denied"));
    t.Send("p");
    ASSERT_TRUE(t.WaitForLine("Key 'P' detected: Pause"));
    ASSERT_TRUE(t.WaitForLine("Pause set to ON"));
    t.Send("p");
    ASSERT_TRUE(t.WaitForLine("Pause set to OFF"));
    t.Send("00000000000");
    ASSERT_TRUE(t.WaitForLine("Key '0' detected: Moving down"));
    ASSERT_TRUE(t.WaitFor(R"(Block moved to \(2, -1, 0\)\.\n)"));
    ASSERT_TRUE(t.WaitForLine("Block fixed."));
    ASSERT_TRUE(t.WaitForLine("0 planes found and removed!"));
    ASSERT_TRUE(t.WaitFor(R"(Block created @ \(2, 2, \d+\)\.\n)"));
    t.Send("q");
    ASSERT_TRUE(t.WaitForLine("Key 'Q' detected: quit"));
    ASSERT_TRUE(t.WaitForLine("Quit command: quiting to outro..."));
    ASSERT_TRUE(t.WaitForLine("Main Game exited, ereasing screen..."));
    ASSERT_TRUE(t.WaitForLine("Flushing keyboard buffer"));
    ASSERT_TRUE(t.WaitForLine("Launching Outro"));
    t.Send("Ann\r");
    ASSERT_TRUE(t.WaitForLine("Outro displayed, running key handler"));
    ASSERT_TRUE(t.WaitForLine("OutroHandler() running, waiting for key."));
    t.Send("z");
    ASSERT_TRUE(t.WaitForLine("Unknown key 'z' (122) detected: ignoring"));
    t.Send("q");
    ASSERT_TRUE(t.WaitForLine("Key 'Q' detected: quit"));
    ASSERT_TRUE(t.WaitForLine("Quit command: quiting the game..."));
    ASSERT_TRUE(t.WaitFor(R"(^Program terminated normaly, quitting\.\.\.\n\n)"));
    const std::optional<int> status = t.Exit();
    ASSERT_TRUE(status.has_value()) << "the game did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(t.TerminalRestored());

    // One fixed block: 10 points, and Ann's name with the cursor stored in front of nine empty entries.
    const std::string bytes = ReadFile(folder / "highscore.dat");
    ASSERT_EQ(bytes.size(), 244u);
    std::string records = std::string("Ann_") + std::string(16, '\0') + std::string("\x0A\x00\x00\x00", 4);
    records += std::string(216, '\0');
    EXPECT_EQ(bytes.substr(0, 240), records);
    const Util::Le4 sum = Util::CardToStrLe(HighScore::Checksum16(records));
    EXPECT_EQ(bytes.substr(240), std::string(sum.begin(), sum.end()));
    ASSERT_TRUE(WaitForFile(shots / "snapshot-002.png")) << "the picture at the end";
    Screen::ExpectGolden(Screen::ReadPng((shots / "snapshot-002.png").string()), "outro");
    fs::remove_all(folder);
}

} // namespace
