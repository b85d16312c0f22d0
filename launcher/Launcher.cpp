// The launcher's parts that need no terminal.
#include "launcher/Launcher.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

constexpr std::string_view SESSION_PREFIX = "session-";
constexpr std::string_view SESSION_SUFFIX = ".rec";
constexpr std::string_view FILES_SUFFIX = ".files";
// Another launcher may take a number at the same moment; the next one is tried this often.
constexpr int SESSION_NAME_TRIES = 20;
// A kept line of a child's standard error is cut to this length.
constexpr std::size_t ERROR_LINE_LIMIT = 4096;

// What the kit and SDL write when no window can open for want of a display.
constexpr std::array<std::string_view, 4> NO_DISPLAY_LINES = {
    "No available video device", "no display to open a window on", "Couldn't create main window",
    "Win class was not registered"};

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

// The variable's name in a NAME=VALUE entry.
std::string_view VariableName(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}

// Copies everything from fd to standard error until its end, keeping its last lines in tail.
void PassErrors(int fd, ErrorTail& tail)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == -1 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        (void)!write(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        tail.Add(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

// Copies the regular files of from, but those skip names, into to, which it makes; false with the reason
// in error when that fails.
template <typename Skip>
bool CopyFiles(const fs::path& from, const fs::path& to, Skip skip, std::string& error)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        error = "cannot make the folder " + to.string() + ": " + ec.message();
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        std::error_code unknown; // A link to nothing is no file to copy, not a failure.
        if (!entry.is_regular_file(unknown) || skip(entry.path().filename().string()))
            continue;
        const fs::path target = to / entry.path().filename();
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + entry.path().string() + " to " + target.string() + ": " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = "cannot read the folder " + from.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool IsSessionName(const std::string& name)
{
    return SessionNumber(name).has_value();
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
    case 'w':
        return {Key::Watch};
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

void ErrorTail::Add(std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            EndLine();
        else if (((byte >= 0x20 && byte != 0x7f) || c == '\t') && partial_.size() < ERROR_LINE_LIMIT)
            partial_ += c;
    }
}

void ErrorTail::EndLine()
{
    if (partial_.empty())
        return;
    lines_.push_back(std::move(partial_));
    partial_.clear();
    while (lines_.size() > keep_)
        lines_.pop_front();
}

std::vector<std::string> ErrorTail::Lines() const
{
    std::vector<std::string> lines(lines_.begin(), lines_.end());
    if (!partial_.empty()) {
        lines.push_back(partial_);
        if (lines.size() > keep_)
            lines.erase(lines.begin());
    }
    return lines;
}

bool IsFailure(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus) != 0;
    return !(WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGINT);
}

std::string DescribeEnd(std::string_view name, int waitStatus)
{
    const std::string game(name);
    if (!IsFailure(waitStatus))
        return {};
    if (WIFEXITED(waitStatus))
        return game + " ended with status " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        const char* what = strsignal(signal);
        return game + " was ended by signal " + std::to_string(signal) + " (" + (what ? what : "?") + ")";
    }
    return game + " ended in an unknown way";
}

std::string Advice(std::span<const std::string> errorLines, std::string_view game, std::string_view command,
                   const char* videoDriver)
{
    const bool noDisplay = std::any_of(errorLines.begin(), errorLines.end(), [](const std::string& line) {
        return std::any_of(NO_DISPLAY_LINES.begin(), NO_DISPLAY_LINES.end(),
                           [&line](std::string_view known) { return line.find(known) != std::string::npos; });
    });
    // Already headless, the window failed for some other reason, which the lines themselves give.
    if (!noDisplay || (videoDriver != nullptr && std::string_view(videoDriver) == "dummy"))
        return {};
    return "No display for the window; to run " + std::string(game) + " headless: SDL_VIDEODRIVER=dummy " +
           std::string(command) + " " + std::string(game);
}

std::optional<std::uint64_t> SessionNumber(std::string_view fileName)
{
    if (!fileName.starts_with(SESSION_PREFIX) || !fileName.ends_with(SESSION_SUFFIX))
        return std::nullopt;
    const std::string_view rest = fileName.substr(SESSION_PREFIX.size());
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (ec != std::errc{} || end == rest.data() || (*end != '-' && *end != '.'))
        return std::nullopt;
    return number;
}

std::vector<fs::path> Sessions(const fs::path& folder)
{
    std::vector<std::pair<std::uint64_t, fs::path>> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::optional<std::uint64_t> number = SessionNumber(entry.path().filename().string());
        if (number && entry.is_regular_file(ec))
            found.emplace_back(*number, entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

std::optional<fs::path> NewSession(const fs::path& folder, std::time_t now, std::string& error)
{
    const std::vector<fs::path> old = Sessions(folder);
    std::uint64_t number = old.empty() ? 1 : *SessionNumber(old.back().filename().string()) + 1;
    std::tm local{};
    char when[32] = "";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(when, sizeof when, "-%Y%m%d-%H%M%S", &local);
    for (int tries = 0; tries < SESSION_NAME_TRIES; ++tries, ++number) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(number));
        const fs::path path =
            folder / (std::string(SESSION_PREFIX) + digits + when + std::string(SESSION_SUFFIX));
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST && errno != EINTR) {
            error = "cannot create " + path.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    error = "cannot find a free name for a recording in " + folder.string();
    return std::nullopt;
}

void KeepNewestSessions(const fs::path& folder, std::size_t keep)
{
    const std::vector<fs::path> all = Sessions(folder);
    for (std::size_t i = 0; i + keep < all.size(); ++i)
        RemoveSession(all[i]);
    // Kept files left behind when their recording went by hand, or the launcher ended in between.
    std::vector<fs::path> orphans;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(FILES_SUFFIX))
            continue;
        const fs::path recording = folder / name.substr(0, name.size() - FILES_SUFFIX.size());
        std::error_code missing;
        if (IsSessionName(recording.filename().string()) && !fs::is_regular_file(recording, missing))
            orphans.push_back(entry.path());
    }
    for (const fs::path& orphan : orphans)
        fs::remove_all(orphan, ec);
}

fs::path SessionFiles(const fs::path& recording)
{
    fs::path files = recording;
    files += FILES_SUFFIX;
    return files;
}

void RemoveSession(const fs::path& recording)
{
    std::error_code ec;
    fs::remove(recording, ec);
    fs::remove_all(SessionFiles(recording), ec);
}

std::vector<std::string> InstalledFiles(const Layout& layout, const Game& game)
{
    std::vector<std::string> names;
    for (const std::string_view folder : game.dataFolders) {
        if (folder != game.name)
            continue; // A sibling folder: not the working folder's own files.
        std::error_code ec;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(layout.data / std::string(folder), ec)) {
            const std::string name = entry.path().filename().string();
            // PrepareGame never copies a high-score file, so the working folder's one is the player's.
            if (entry.is_regular_file(ec) && name != HIGH_SCORE_FILE)
                names.push_back(name);
        }
    }
    return names;
}

bool KeepSessionFiles(const fs::path& folder, const fs::path& recording,
                      std::span<const std::string> installed, std::string& error)
{
    const fs::path kept = SessionFiles(recording);
    const auto skip = [installed](const std::string& name) {
        return IsSessionName(name) || std::find(installed.begin(), installed.end(), name) != installed.end();
    };
    if (CopyFiles(folder, kept, skip, error))
        return true;
    // Half a copy would pass for the whole; without one, watching falls back to the folder's files.
    std::error_code ec;
    fs::remove_all(kept, ec);
    return false;
}

std::optional<ScratchFolder> ScratchFolder::Make(std::string& error)
{
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return std::nullopt;
    }
    std::string pattern = (temporary / "gamekit-games-watch-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder in " + temporary.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return ScratchFolder(fs::path(pattern));
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_))
{
    other.path_.clear();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    if (!path_.empty())
        fs::remove_all(path_, ec);
}

std::optional<fs::path> PrepareWatch(const Layout& layout, const Game& game, const fs::path& folder,
                                     const fs::path& recording, const fs::path& scratch, std::string& error)
{
    std::optional<fs::path> work = PrepareGame(layout, game, scratch, error);
    if (!work)
        return std::nullopt;
    const fs::path kept = SessionFiles(recording);
    const bool copied = IsFolder(kept) ? CopyFiles(
                                             kept, *work, [](const std::string&) { return false; }, error)
                                       : CopyFiles(folder, *work, IsSessionName, error);
    if (!copied)
        return std::nullopt;
    return work;
}

std::vector<std::string> ChildEnvironment(const char* const* current, const ChildOptions& options)
{
    const auto changed = [&options](std::string_view name) {
        for (const std::string& entry : options.setEnvironment) {
            if (VariableName(entry) == name)
                return true;
        }
        return std::find(options.unsetEnvironment.begin(), options.unsetEnvironment.end(), name) !=
               options.unsetEnvironment.end();
    };
    std::vector<std::string> entries;
    for (const char* const* entry = current; entry != nullptr && *entry != nullptr; ++entry) {
        if (!changed(VariableName(*entry)))
            entries.emplace_back(*entry);
    }
    for (const std::string& entry : options.setEnvironment) {
        if (std::find(options.unsetEnvironment.begin(), options.unsetEnvironment.end(),
                      VariableName(entry)) == options.unsetEnvironment.end())
            entries.push_back(entry);
    }
    return entries;
}

PlaySetup SetUpPlay(const fs::path& folder, const char* record, const char* replay, const fs::path& cwd,
                    std::time_t now, std::span<const std::string> installed)
{
    PlaySetup setup;
    if (record != nullptr || replay != nullptr) {
        for (const auto& [name, value] :
             {std::pair{"GAMEKIT_RECORD", record}, std::pair{"GAMEKIT_REPLAY", replay}}) {
            if (value != nullptr && *value != '\0' && fs::path(value).is_relative())
                setup.options.setEnvironment.push_back(std::string(name) + "=" + (cwd / value).string());
        }
        return setup;
    }
    std::string error;
    setup.recording = NewSession(folder, now, error);
    if (!setup.recording) {
        setup.warning = "not recorded: " + error;
        return setup;
    }
    setup.options.setEnvironment.push_back("GAMEKIT_RECORD=" + setup.recording->string());
    if (!KeepSessionFiles(folder, *setup.recording, installed, error))
        setup.warning = "recorded without a copy of its files (" + error + "), so watching it may be refused";
    KeepNewestSessions(folder, KEPT_SESSIONS);
    return setup;
}

std::optional<WatchSetup> SetUpWatch(const fs::path& folder, ErrorTail* errors)
{
    const std::vector<fs::path> sessions = Sessions(folder);
    if (sessions.empty())
        return std::nullopt;
    WatchSetup setup;
    setup.recording = sessions.back();
    setup.options.setEnvironment = {"GAMEKIT_REPLAY=" + setup.recording.string(), "GAMEKIT_REPLAY_SPEED=1"};
    setup.options.unsetEnvironment = {"GAMEKIT_RECORD"};
    setup.options.noInput = true;
    setup.options.errors = errors;
    return setup;
}

int RunChild(const fs::path& program, std::span<const std::string> arguments, const fs::path& folder,
             std::string& error, const ChildOptions& options)
{
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment(environ, options);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int errors[2] = {-1, -1};
    if (options.errors != nullptr && pipe2(errors, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }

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
        if (errors[1] >= 0)
            dup2(errors[1], STDERR_FILENO);
        if (options.noInput) {
            const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (none >= 0)
                dup2(none, STDIN_FILENO);
        }
        if (chdir(folder.c_str()) != 0) {
            const std::string line = "cannot enter " + folder.string() + ": " + std::strerror(errno) + "\n";
            (void)!write(STDERR_FILENO, line.data(), line.size());
            _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        const std::string line = "cannot start " + program.string() + ": " + std::strerror(errno) + "\n";
        (void)!write(STDERR_FILENO, line.data(), line.size());
        _exit(127);
    }
    int status = -1;
    if (errors[1] >= 0)
        close(errors[1]);
    if (child == -1) {
        error = std::string("cannot start a process: ") + std::strerror(errno);
    } else {
        if (errors[0] >= 0)
            PassErrors(errors[0], *options.errors);
        while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
    }
    if (errors[0] >= 0)
        close(errors[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return status;
}

} // namespace Launcher
