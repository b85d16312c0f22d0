// gamekit-games: without a name, a list of the five games in the terminal that starts the chosen one
// and comes back when it ends; with a name, that game at once. Each game runs in its own working
// folder under the player's data folder, prepared with the game's data files, and records its session
// there, so the list can show its sessions again.
#include "launcher/Launcher.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using Launcher::FindGame;
using Launcher::Game;
using Launcher::Games;
using Launcher::Key;
using Launcher::KeyPress;
using Launcher::Layout;

namespace {

constexpr const char* USAGE = "Usage: gamekit-games [GAME [ARGUMENTS...]]\n"
                              "Without a game: a list of the games; choose one by its number, or with\n"
                              "the Up and Down arrows and Enter; w watches a kept session of the\n"
                              "marked game again; q or Esc leaves. The list comes back when the game\n"
                              "ends.\n"
                              "With a game: starts it at once with the arguments.\n"
                              "Each game runs in its own folder under $XDG_DATA_HOME/gamekit-games\n"
                              "(default ~/.local/share/gamekit-games), where its high scores stay and\n"
                              "its last 5 sessions are recorded (unless GAMEKIT_RECORD or\n"
                              "GAMEKIT_REPLAY is set).\n";

constexpr const char* CLEAR_SCREEN = "\x1b[H\x1b[2J";
constexpr const char* REVERSE = "\x1b[7m";
constexpr const char* NORMAL = "\x1b[0m";

struct State {
    bool terminal = false; // Standard input and output are a terminal: raw keys, a drawn list.
    bool utf8 = false;     // The terminal's character set, for text from outside.
    termios original{};    // The terminal's settings at start, put back for games and at the end.
    volatile std::sig_atomic_t ending = 0; // Set by the signal handler; the menu loop then leaves.
};
State g;

void OnEndingSignal(int)
{
    g.ending = 1;
}

void Say(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// Text from outside (a path, a name, a child's line) fit for the terminal.
std::string Shown(std::string_view text)
{
    return Launcher::Shown(text, g.utf8);
}

std::string ShownPath(const fs::path& path)
{
    return Shown(path.string());
}

// text is the launcher's own words with anything from outside already Shown().
void Complain(const std::string& text)
{
    std::fputs(("gamekit-games: " + text + "\n").c_str(), stderr);
}

// While it lives, keys come one at a time unechoed (for the list, and so that keys typed during a
// replay are not echoed over it); Ctrl-C still makes its signal.
class UnechoedKeys {
public:
    UnechoedKeys()
    {
        if (!g.terminal)
            return;
        termios keys = g.original;
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        keys.c_lflag |= ISIG;
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &keys);
    }
    ~UnechoedKeys()
    {
        if (g.terminal)
            tcsetattr(STDIN_FILENO, TCSANOW, &g.original);
    }
    UnechoedKeys(const UnechoedKeys&) = delete;
    UnechoedKeys& operator=(const UnechoedKeys&) = delete;
};

// A key read from the terminal, unechoed.
KeyPress ReadOneKey()
{
    const UnechoedKeys keys;
    return Launcher::ReadKey(STDIN_FILENO);
}

std::string GameNames()
{
    std::string names;
    for (const Game& game : Games())
        names += (names.empty() ? "" : ", ") + std::string(game.name);
    return names;
}

void DrawList(int highlight, const std::string& note)
{
    std::string text = g.terminal ? CLEAR_SCREEN : "";
    text += "Five keyboard games\n\n";
    int number = 1;
    for (const Game& game : Games()) {
        std::string line = "  " + std::to_string(number) + "  " + std::string(game.name);
        line.resize(18, ' ');
        line += std::string(game.description);
        const bool marked = g.terminal && number - 1 == highlight;
        text += marked ? REVERSE + line + NORMAL + "\n" : line + "\n";
        ++number;
    }
    text += "\nA number, or the arrows and Enter, starts a game;\n"
            "w watches a session of the marked game again; q leaves.\n";
    if (!note.empty())
        text += "\n" + note + "\n";
    Say(text);
}

// Prepares the game's working folder under root; nothing with a message in error when that fails.
std::optional<fs::path> Prepare(const Layout& layout, const Game& game, const fs::path& root,
                                std::string& error)
{
    const fs::path program = Launcher::ProgramPath(layout, game);
    if (access(program.c_str(), X_OK) != 0) {
        error = "cannot find the program " + program.string();
        return std::nullopt;
    }
    return Launcher::PrepareGame(layout, game, root, error);
}

fs::path CurrentFolder()
{
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return ec ? fs::path("/") : cwd;
}

// The settings for playing a game in folder: its session recorded there, unless the player chose.
Launcher::PlaySetup SetUpPlay(const Layout& layout, const Game& game, const fs::path& folder)
{
    return Launcher::SetUpPlay(folder, std::getenv("GAMEKIT_RECORD"), std::getenv("GAMEKIT_REPLAY"),
                               CurrentFolder(), std::time(nullptr), Launcher::InstalledFiles(layout, game));
}

// How a game started from the list went: the line under the list, and after a failure what stays on
// the screen before the list comes back.
struct Outcome {
    std::string note;
    std::string failure; // Empty unless the game failed.
};

// How the player starts the launcher, for advice that names it.
std::string_view LauncherCommand(const Layout& layout)
{
    return layout.buildTree ? "./play.sh" : "gamekit-games";
}

// What stays on the screen after a failed game, under whatever it wrote: how it ended, its last lines
// of standard error (already passed on as they came, but maybe scrolled away since), and advice where
// some is known. advice gets that line, or nothing.
std::string FailureReport(const Layout& layout, const Game& game, int status,
                          const Launcher::ErrorTail& errors, std::string& advice)
{
    const std::vector<std::string> lines = errors.Lines();
    advice = Launcher::Advice(lines, game.name, LauncherCommand(layout), std::getenv("SDL_VIDEODRIVER"));
    // The game's output may end in the middle of a line, or in colours of its own.
    std::string text =
        std::string(g.terminal ? NORMAL : "") + "\n" + Launcher::DescribeEnd(game.name, status);
    if (lines.empty()) {
        text += ".\n";
    } else {
        text += ". Its last lines of standard error:\n";
        for (const std::string& line : lines)
            text += "    " + Shown(line) + "\n";
    }
    if (!advice.empty())
        text += advice + "\n";
    return text;
}

// The line above a child's standard error, shown as it comes, so it cannot pass for the launcher's.
std::string ErrorHeading(const Game& game)
{
    // The game's colours would otherwise carry on into it.
    const bool colours = g.terminal && isatty(STDERR_FILENO) == 1;
    return std::string(colours ? NORMAL : "") + std::string(game.name) + " said on standard error:";
}

// A game played from the list, and how it went.
Outcome Play(const Layout& layout, const Game& game, const fs::path& folder)
{
    Launcher::PlaySetup setup = SetUpPlay(layout, game, folder);
    Launcher::ErrorTail errors(Launcher::KEPT_ERROR_LINES);
    Launcher::ErrorEcho echo(ErrorHeading(game), g.utf8);
    setup.options.errors = &errors;
    setup.options.echo = &echo;
    Say((g.terminal ? std::string(CLEAR_SCREEN) : std::string()) + "Starting " + std::string(game.name) +
        " in " + ShownPath(folder) + "\n");
    std::string error;
    const int status =
        Launcher::RunChild(Launcher::ProgramPath(layout, game), {}, folder, error, setup.options);
    // A game that never started leaves an empty recording, which could not be watched.
    std::error_code ec;
    if (setup.recording && fs::file_size(*setup.recording, ec) == 0 && !ec)
        Launcher::RemoveSession(*setup.recording);
    else if (setup.recording && status != -1)
        Launcher::WriteSessionEnd(*setup.recording, status); // So a failed start is not watched first.
    Outcome outcome;
    if (status == -1) {
        outcome.note = "Cannot start " + std::string(game.name) + ": " + Shown(error);
    } else if (Launcher::IsFailure(status)) {
        std::string advice;
        outcome.failure = FailureReport(layout, game, status, errors, advice);
        outcome.note = Launcher::DescribeEnd(game.name, status) + (advice.empty() ? "" : "\n" + advice);
    }
    if (!setup.warning.empty())
        outcome.note +=
            (outcome.note.empty() ? "" : "; ") + std::string(game.name) + " was " + Shown(setup.warning);
    return outcome;
}

// The kept sessions of game, newest first with when they started and how they ended, the one watching
// should pick marked; the chosen one, or nothing when the player goes back (Esc, q) or the launcher ends.
std::optional<fs::path> ChooseSession(const Game& game, const std::vector<Launcher::SessionEntry>& entries)
{
    const int count = static_cast<int>(entries.size());
    int highlight = static_cast<int>(Launcher::FirstToWatch(entries));
    bool shown = false;
    while (!g.ending) {
        if (g.terminal || !shown) {
            std::string text = g.terminal ? CLEAR_SCREEN : "";
            text += "Sessions of " + std::string(game.name) + ", newest first\n\n";
            for (int i = 0; i < count; ++i) {
                const Launcher::SessionEntry& entry = entries[static_cast<std::size_t>(i)];
                std::string line = "  " + std::to_string(i + 1) + "  " +
                                   (entry.when.empty() ? std::string("time not known") : entry.when);
                line.resize(std::max<std::size_t>(line.size(), 26), ' ');
                line += "  " + Launcher::DescribeSessionEnd(entry.end);
                const bool marked = g.terminal && i == highlight;
                text += marked ? REVERSE + line + NORMAL + "\n" : line + "\n";
            }
            text += "\nA number, or the arrows and Enter, watches that session; Esc goes back.\n";
            Say(text);
        }
        shown = true;
        const KeyPress press = ReadOneKey();
        if (g.ending || press.key == Key::Quit)
            break;
        if (press.key == Key::Enter)
            return entries[static_cast<std::size_t>(highlight)].recording;
        if (press.key == Key::Digit && press.digit >= 1 && press.digit <= count)
            return entries[static_cast<std::size_t>(press.digit - 1)].recording;
        highlight = Launcher::MoveHighlight(highlight, count, press.key);
    }
    return std::nullopt;
}

// A kept session of the game replayed at its pace, and how it went: with more than one kept, the
// player chooses which. It runs in a scratch folder made like the game's folder at the session's
// start: the player's folder is not touched.
Outcome Watch(const Layout& layout, const Game& game, const fs::path& root)
{
    const std::string name(game.name);
    const fs::path real = root / name;
    const std::vector<Launcher::SessionEntry> entries = Launcher::SessionEntries(real);
    if (entries.empty())
        return {"No session of " + name + " has been recorded yet.", {}};
    const fs::path program = Launcher::ProgramPath(layout, game);
    if (access(program.c_str(), X_OK) != 0)
        return {"Cannot start " + name + ": cannot find the program " + ShownPath(program), {}};
    std::optional<fs::path> recording = entries.front().recording;
    if (entries.size() > 1)
        recording = ChooseSession(game, entries);
    if (!recording)
        return {};
    std::string when;
    for (const Launcher::SessionEntry& entry : entries) {
        if (entry.recording == *recording && !entry.when.empty())
            when = " from " + entry.when;
    }
    Launcher::ErrorTail errors(Launcher::KEPT_ERROR_LINES);
    Launcher::WatchSetup watch = Launcher::SetUpWatch(*recording, &errors);
    Launcher::ErrorEcho echo(ErrorHeading(game), g.utf8);
    watch.options.echo = &echo;
    std::string error;
    const std::optional<Launcher::ScratchFolder> scratch = Launcher::ScratchFolder::Make(error);
    if (!scratch)
        return {"Cannot watch " + name + ": " + Shown(error), {}};
    const std::optional<fs::path> folder =
        Launcher::PrepareWatch(layout, game, real, watch.recording, scratch->Path(), error);
    if (!folder)
        return {"Cannot watch " + name + ": " + Shown(error), {}};
    Say((g.terminal ? std::string(CLEAR_SCREEN) : std::string()) + "Watching the session of " + name + when +
        " (Ctrl-C ends it)\n");
    const int status = [&] {
        const UnechoedKeys keys;
        return Launcher::RunChild(program, {}, *folder, error, watch.options);
    }();
    if (status == -1)
        return {"Cannot start " + name + ": " + Shown(error), {}};
    if (!Launcher::IsFailure(status))
        return {};
    std::string advice;
    Outcome outcome{Launcher::DescribeEnd(game.name, status),
                    FailureReport(layout, game, status, errors, advice)};
    // A refused or cut recording ends with the kit's one line about why, which says more.
    const std::vector<std::string> lines = errors.Lines();
    if (WIFEXITED(status) && !lines.empty())
        outcome.note = Shown(lines.back());
    if (!advice.empty())
        outcome.note += "\n" + advice;
    return outcome;
}

// After a failure its report stays on the screen until a key, which brings the list back.
void ShowFailure(const std::string& report)
{
    if (report.empty())
        return;
    if (!g.terminal) {
        Say(report);
        return;
    }
    // Keys typed for the game that it never read are no answer to this.
    tcflush(STDIN_FILENO, TCIFLUSH);
    if (g.ending)
        return;
    Say(report + "Press a key for the list of games.\n");
    ReadOneKey();
}

int Menu(const Layout& layout, const fs::path& root)
{
    struct sigaction ending {};
    ending.sa_handler = OnEndingSignal;
    sigemptyset(&ending.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &ending, nullptr);

    const int count = static_cast<int>(Games().size());
    int highlight = 0;
    std::string note;
    bool shown = false; // Without a terminal the list is written again only when something changed.
    while (!g.ending) {
        if (g.terminal || !shown)
            DrawList(highlight, note);
        shown = true;
        const KeyPress press = ReadOneKey();
        if (g.ending || press.key == Key::Quit)
            break;
        if (press.key == Key::Watch) {
            shown = false;
            const Outcome outcome = Watch(layout, Games()[static_cast<std::size_t>(highlight)], root);
            ShowFailure(outcome.failure);
            note = outcome.note;
            if (g.terminal)
                tcflush(STDIN_FILENO, TCIFLUSH);
            continue;
        }
        int chosen = -1;
        if (press.key == Key::Enter)
            chosen = highlight;
        else if (press.key == Key::Digit && press.digit >= 1 && press.digit <= count)
            chosen = press.digit - 1;
        highlight = chosen >= 0 ? chosen : Launcher::MoveHighlight(highlight, count, press.key);
        note.clear();
        if (chosen < 0)
            continue;

        const Game& game = Games()[static_cast<std::size_t>(chosen)];
        shown = false;
        std::string error;
        const std::optional<fs::path> folder = Prepare(layout, game, root, error);
        if (!folder) {
            note = "Cannot start " + std::string(game.name) + ": " + Shown(error);
            continue;
        }
        const Outcome outcome = Play(layout, game, *folder);
        ShowFailure(outcome.failure);
        note = outcome.note;
        // Keys typed for the game that it never read are not choices in the list.
        if (g.terminal)
            tcflush(STDIN_FILENO, TCIFLUSH);
    }
    if (g.terminal)
        Say("\n");
    return 0;
}

// Starts the game in place of the launcher, so its exit status is the launcher's.
int StartDirectly(const Layout& layout, const fs::path& root, const Game& game,
                  std::vector<std::string> arguments)
{
    std::string error;
    const std::optional<fs::path> folder = Prepare(layout, game, root, error);
    if (!folder) {
        Complain(Shown(error));
        return 1;
    }
    const Launcher::PlaySetup setup = SetUpPlay(layout, game, *folder);
    if (!setup.warning.empty())
        Complain(std::string(game.name) + " is " + Shown(setup.warning));
    for (const std::string& entry : setup.options.setEnvironment) {
        const std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    if (chdir(folder->c_str()) != 0) {
        Complain("cannot enter " + ShownPath(*folder));
        return 1;
    }
    const std::string program = Launcher::ProgramPath(layout, game).string();
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    Complain("cannot start " + ShownPath(program));
    return 127;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        std::fputs(USAGE, stdout);
        // The help's last line comes from the list (launcher/Package.cmake gives the manual page it too).
        std::string names = "Games:";
        for (const Game& game : Games())
            names.append(" ").append(game.name);
        std::puts(names.c_str());
        return 0;
    }
    g.utf8 = Launcher::TerminalIsUtf8();
    std::error_code ec;
    // Scratch folders of a launcher killed while it showed a session.
    if (const fs::path temporary = fs::temp_directory_path(ec); !ec)
        Launcher::RemoveLeftScratchFolders(temporary);
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const std::optional<Layout> layout = ec ? std::nullopt : Launcher::FindLayout(self.parent_path());
    if (!layout) {
        Complain("cannot find the games beside " +
                 (ec ? std::string("this program") : ShownPath(self.parent_path())));
        return 1;
    }
    const std::optional<fs::path> root =
        Launcher::PlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!root) {
        Complain("neither XDG_DATA_HOME nor HOME names a folder for the games' files");
        return 1;
    }
    if (!words.empty()) {
        const Game* game = FindGame(words[0]);
        if (game == nullptr) {
            Complain("no game called " + Shown(words[0]) + " (" + GameNames() + ")");
            return 2;
        }
        return StartDirectly(*layout, *root, *game, {words.begin() + 1, words.end()});
    }
    g.terminal =
        isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && tcgetattr(STDIN_FILENO, &g.original) == 0;
    return Menu(*layout, *root);
}
