// The launcher's parts that need no terminal.
#include "launcher/Launcher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Launcher {
namespace {

constexpr std::array<std::string_view, 1> BLOKAZ3D_DATA = {"blokaz3d"};
constexpr std::array<std::string_view, 1> HIVEGRID_DATA = {"project"};
constexpr std::array<std::string_view, 1> SKYRAID_DATA = {"skyraid"};

constexpr std::array GAMES = {
    Game{"blokaz3d", "blocks falling into a 3D pit: fill whole planes", BLOKAZ3D_DATA},
    Game{"hivegrid", "hidden bees on a board of hexagons", HIVEGRID_DATA},
    Game{"armorclash", "a wire-frame tank battle against five enemies", {}},
    Game{"discdrop", "four in a row, against a friend or the computer", {}},
    Game{"skyraid", "a side-view plane raid, then a bunker to bomb", SKYRAID_DATA},
};

// After a lone Esc the rest of an arrow's sequence would follow within this time.
constexpr int ESCAPE_PAUSE_MS = 50;

bool IsFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// One byte from fd, waiting at most timeoutMs (-1: for ever); nothing at a timeout or the end.
std::optional<unsigned char> ReadByte(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&p, 1, timeoutMs);
        if (ready == -1 && errno == EINTR)
            return std::nullopt; // A signal: the caller looks at why.
        if (ready <= 0)
            return std::nullopt;
        unsigned char byte = 0;
        const ssize_t n = read(fd, &byte, 1);
        if (n == 1)
            return byte;
        if (n == -1 && errno == EAGAIN)
            continue;
        return std::nullopt;
    }
}

} // namespace

std::span<const Game> Games()
{
    return GAMES;
}

const Game* FindGame(std::string_view name)
{
    for (const Game& game : GAMES) {
        if (game.name == name)
            return &game;
    }
    return nullptr;
}

std::optional<Layout> FindLayout(const fs::path& launcherFolder)
{
    const fs::path parent = launcherFolder.parent_path();
    const fs::path shared = parent / "share" / PROJECT_FOLDER;
    if (IsFolder(shared))
        return Layout{launcherFolder, shared, false};
    if (IsFolder(parent / "run"))
        return Layout{parent, parent / "run", true};
    return std::nullopt;
}

fs::path ProgramPath(const Layout& layout, const Game& game)
{
    const fs::path name{std::string(game.name)};
    return layout.buildTree ? layout.programs / name / name : layout.programs / name;
}

std::optional<fs::path> PlayerFolder(const char* xdgDataHome, const char* home)
{
    if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute())
        return fs::path(xdgDataHome) / PROJECT_FOLDER;
    if (home != nullptr && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share" / PROJECT_FOLDER;
    return std::nullopt;
}

std::optional<fs::path> PrepareGame(const Layout& layout, const Game& game, const fs::path& root,
                                    std::string& error)
{
    std::error_code ec;
    const fs::path work = root / std::string(game.name);
    fs::create_directories(work, ec);
    if (ec || !IsFolder(work)) {
        error = "cannot make the folder " + work.string() + ": " + (ec ? ec.message() : "not a folder");
        return std::nullopt;
    }
    for (const std::string_view folder : game.dataFolders) {
        const fs::path from = layout.data / std::string(folder);
        const fs::path to = root / std::string(folder);
        if (!IsFolder(from)) {
            error = "the data folder " + from.string() + " is missing";
            return std::nullopt;
        }
        fs::create_directories(to, ec);
        if (ec) {
            error = "cannot make the folder " + to.string() + ": " + ec.message();
            return std::nullopt;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
            if (!entry.is_regular_file(ec) || entry.path().filename() == HIGH_SCORE_FILE)
                continue;
            const fs::path target = to / entry.path().filename();
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                error =
                    "cannot copy " + entry.path().string() + " to " + target.string() + ": " + ec.message();
                return std::nullopt;
            }
        }
        if (ec) {
            error = "cannot read the data folder " + from.string() + ": " + ec.message();
            return std::nullopt;
        }
    }
    return work;
}

KeyPress ReadKey(int fd)
{
    const std::optional<unsigned char> byte = ReadByte(fd, -1);
    if (!byte)
        return {Key::Quit};
    switch (*byte) {
    case '\r':
    case '\n':
        return {Key::Enter};
    case 'q':
        return {Key::Quit};
    case 'k':
        return {Key::Up};
    case 'j':
        return {Key::Down};
    case 0x1b:
        break;
    default:
        if (*byte >= '0' && *byte <= '9')
            return {Key::Digit, *byte - '0'};
        return {Key::Other};
    }
    // Esc [ A or Esc O A (the application cursor form); anything else after Esc is some other key,
    // read up to its final byte so its tail is not taken for keys of its own.
    const std::optional<unsigned char> second = ReadByte(fd, ESCAPE_PAUSE_MS);
    if (!second)
        return {Key::Quit};
    if (*second != '[' && *second != 'O')
        return {Key::Other};
    for (;;) {
        const std::optional<unsigned char> last = ReadByte(fd, ESCAPE_PAUSE_MS);
        if (!last)
            return {Key::Other};
        if (*last >= 0x40 && *last <= 0x7e) {
            if (*last == 'A')
                return {Key::Up};
            if (*last == 'B')
                return {Key::Down};
            return {Key::Other};
        }
    }
}

int MoveHighlight(int highlight, int count, Key key)
{
    if (count <= 0)
        return 0;
    if (key == Key::Up)
        return (highlight + count - 1) % count;
    if (key == Key::Down)
        return (highlight + 1) % count;
    return highlight;
}

std::string DescribeEnd(std::string_view name, int waitStatus)
{
    const std::string game(name);
    if (WIFEXITED(waitStatus)) {
        const int status = WEXITSTATUS(waitStatus);
        if (status == 0)
            return {};
        return game + " ended with status " + std::to_string(status);
    }
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        const char* what = strsignal(signal);
        return game + " was ended by signal " + std::to_string(signal) + " (" + (what ? what : "?") + ")";
    }
    return game + " ended in an unknown way";
}

int RunChild(const fs::path& program, std::span<const std::string> arguments, const fs::path& folder,
             std::string& error)
{
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt {};
    struct sigaction oldQuit {};
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    const pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        if (chdir(folder.c_str()) != 0) {
            const std::string line = "cannot enter " + folder.string() + ": " + std::strerror(errno) + "\n";
            (void)!write(STDERR_FILENO, line.data(), line.size());
            _exit(127);
        }
        execv(argv[0], argv.data());
        const std::string line = "cannot start " + program.string() + ": " + std::strerror(errno) + "\n";
        (void)!write(STDERR_FILENO, line.data(), line.size());
        _exit(127);
    }
    int status = -1;
    if (child == -1) {
        error = std::string("cannot start a process: ") + std::strerror(errno);
    } else {
        while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return status;
}

} // namespace Launcher
