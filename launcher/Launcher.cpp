// The launcher's parts that need no terminal.
#include "launcher/Launcher.h"

#include "games/games.h"

#include "gamekit/internal/charset.h"
#include "gamekit/internal/visible.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Launcher {
namespace {

constexpr auto& GAMES = Manifest::GAMES; // games.cmake's records, in their order.

// After a lone Esc the rest of an arrow's sequence would follow within this time.
constexpr int ESCAPE_PAUSE_MS = 50;

constexpr std::string_view SESSION_PREFIX = "session-";
constexpr std::string_view SESSION_SUFFIX = ".rec";
constexpr std::string_view FILES_SUFFIX = ".files";
constexpr std::string_view END_SUFFIX = ".end";
// ScratchFolder's names: this and six letters or digits, as mkdtemp fills them.
constexpr std::string_view SCRATCH_PREFIX = "gamekit-games-watch-";
constexpr std::size_t SCRATCH_LETTERS = 6;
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

void WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n == -1 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads fd until its end, keeping its last lines in tail and showing them through echo (when set) on to.
void PassErrors(int fd, ErrorTail& tail, ErrorEcho* echo, int to)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == -1 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const std::string_view piece(buffer, static_cast<std::size_t>(n));
        if (echo != nullptr)
            WriteAll(to, echo->Add(piece));
        tail.Add(piece);
    }
    if (echo != nullptr)
        WriteAll(to, echo->Finish());
}

// A file to copy: a regular file of the folder, or one a link in the folder names there.
struct Candidate {
    std::string name; // Its name in the folder, and of its copy.
    fs::path source;  // What is opened: the file itself, or the link's target.
    std::uintmax_t size = 0;
};

// Copies source into target (replaced) with its permissions, opened so that neither a link put in its
// place nor a pipe can make it follow or wait. 1 on success, 0 when source cannot be read or is no
// longer a regular file, -1 with the reason in error when writing fails.
int CopyOne(const Candidate& file, const fs::path& target, std::string& error)
{
    const int in = open(file.source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return 0;
    struct stat info {};
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return 0;
    }
    unlink(target.c_str());
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        error = "cannot create " + target.string() + ": " + std::strerror(errno);
        close(in);
        return -1;
    }
    // A file that grows meanwhile is copied as it was found: the budget holds.
    std::uintmax_t left = std::min<std::uintmax_t>(file.size, static_cast<std::uintmax_t>(info.st_size));
    char buffer[65536];
    int result = 1;
    while (left > 0) {
        const ssize_t n =
            read(in, buffer, static_cast<std::size_t>(std::min<std::uintmax_t>(left, sizeof buffer)));
        if (n == -1 && errno == EINTR)
            continue;
        if (n == -1) {
            result = 0; // Unreadable after all (EIO, a file system gone): left out like any other.
            break;
        }
        if (n == 0)
            break;
        const char* at = buffer;
        std::size_t rest = static_cast<std::size_t>(n);
        while (rest > 0) {
            const ssize_t w = write(out, at, rest);
            if (w == -1 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = "cannot write " + target.string() + ": " + std::strerror(w == -1 ? errno : ENOSPC);
                close(in);
                close(out);
                unlink(target.c_str());
                return -1;
            }
            at += w;
            rest -= static_cast<std::size_t>(w);
        }
        left -= static_cast<std::uintmax_t>(n);
    }
    close(in);
    if (result == 1)
        fchmod(out, info.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID));
    if (close(out) != 0 && result == 1) {
        error = "cannot write " + target.string() + ": " + std::strerror(errno);
        unlink(target.c_str());
        return -1;
    }
    if (result == 0)
        unlink(target.c_str());
    return result;
}

// Copies the regular files of from, but those skip names, into to, which it makes: the smallest first,
// at most budget bytes in all, never through a link out of from. What it leaves out of the regular
// files goes into leftOut. False with the reason in error when writing fails.
template <typename Skip>
bool CopyFiles(const fs::path& from, const fs::path& to, Skip skip, std::uintmax_t budget, LeftOut& leftOut,
               std::string& error)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        error = "cannot make the folder " + to.string() + ": " + ec.message();
        return false;
    }
    std::error_code noFolder;
    const fs::path inside = fs::canonical(from, noFolder);
    std::vector<Candidate> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        if (skip(name))
            continue;
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            files.push_back({name, entry.path(), static_cast<std::uintmax_t>(info.st_size)});
        } else if (S_ISLNK(info.st_mode) && !noFolder) {
            // A link is taken only to a regular file of this very folder: never /etc/passwd or a file of
            // the player's elsewhere.
            std::error_code gone;
            const fs::path target = fs::canonical(entry.path(), gone);
            struct stat named {};
            if (!gone && target.parent_path() == inside && lstat(target.c_str(), &named) == 0 &&
                S_ISREG(named.st_mode))
                files.push_back({name, target, static_cast<std::uintmax_t>(named.st_size)});
        }
    }
    if (ec) {
        error = "cannot read the folder " + from.string() + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) {
        return a.size != b.size ? a.size < b.size : a.name < b.name;
    });
    for (const Candidate& file : files) {
        if (file.size > budget) {
            leftOut.tooBig.push_back(file.name);
            continue;
        }
        const int copied = CopyOne(file, to / file.name, error);
        if (copied < 0)
            return false;
        if (copied == 0)
            leftOut.unreadable.push_back(file.name);
        else
            budget -= file.size;
    }
    return true;
}

// Makes every folder under path (not through links) the owner's to change, so it can be removed.
void MakeRemovable(const fs::path& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    chmod(path.c_str(), (info.st_mode & 07777) | S_IRWXU);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
        MakeRemovable(entry.path());
}

// Removes path and all in it, also folders the game made read-only.
void RemoveTree(const fs::path& path)
{
    std::error_code ec;
    if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec)
        return;
    MakeRemovable(path);
    fs::remove_all(path, ec);
}

bool IsScratchName(std::string_view name)
{
    if (!name.starts_with(SCRATCH_PREFIX) || name.size() != SCRATCH_PREFIX.size() + SCRATCH_LETTERS)
        return false;
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(SCRATCH_PREFIX.size()), name.end(),
        [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// A recording, or a file the launcher keeps beside one: never a game's own file.
bool IsSessionName(const std::string& name)
{
    if (SessionNumber(name))
        return true;
    for (const std::string_view suffix : {FILES_SUFFIX, END_SUFFIX}) {
        if (name.ends_with(suffix) &&
            SessionNumber(std::string_view(name).substr(0, name.size() - suffix.size())))
            return true;
    }
    return false;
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

std::string Shown(std::string_view text, bool utf8)
{
    return Kit::Visible::Escaped(text, utf8);
}

bool TerminalIsUtf8()
{
    static const bool utf8 =
        Kit::Charset::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    return utf8;
}

void ErrorTail::Add(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c == '\n')
            EndLine();
        else if (partial_.size() < ERROR_LINE_LIMIT)
            partial_ += c;
    }
}

void ErrorTail::EndLine()
{
    if (partial_.ends_with('\r'))
        partial_.pop_back();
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

std::string ErrorEcho::Line(std::string_view line)
{
    std::string text;
    if (!headed_) {
        text = heading_ + "\n";
        headed_ = true;
    }
    return text + "    " + Kit::Visible::EscapedLine(line, utf8_);
}

std::string ErrorEcho::Add(std::string_view bytes)
{
    std::string text;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t take = std::min(end == std::string_view::npos ? bytes.size() : end + 1,
                                          ERROR_LINE_LIMIT - partial_.size());
        partial_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        // A line longer than any screen is shown in pieces rather than kept whole.
        if (partial_.ends_with('\n') || partial_.size() >= ERROR_LINE_LIMIT) {
            if (!partial_.ends_with('\n'))
                partial_ += '\n';
            text += Line(partial_);
            partial_.clear();
        }
    }
    return text;
}

std::string ErrorEcho::Finish()
{
    if (partial_.empty())
        return {};
    std::string text = Line(partial_ + "\n");
    partial_.clear();
    return text;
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
    constexpr std::uint64_t HIGHEST = std::numeric_limits<std::uint64_t>::max();
    const std::vector<fs::path> old = Sessions(folder);
    const std::uint64_t newest = old.empty() ? 0 : *SessionNumber(old.back().filename().string());
    if (newest == HIGHEST) {
        error =
            "the session numbers ran out at " + old.back().string() + "; rename or remove it to record again";
        return std::nullopt;
    }
    std::uint64_t number = newest + 1;
    std::tm local{};
    char when[32] = "";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(when, sizeof when, "-%Y%m%d-%H%M%S", &local);
    for (int tries = 0; tries < SESSION_NAME_TRIES; ++tries, ++number) {
        if (tries > 0 && number == 0)
            break; // Past the highest number: wrapping round would put the new one first.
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

fs::path SessionEndFile(const fs::path& recording)
{
    fs::path end = recording;
    end += END_SUFFIX;
    return end;
}

bool WriteSessionEnd(const fs::path& recording, int waitStatus)
{
    std::string text;
    if (WIFEXITED(waitStatus))
        text = "status " + std::to_string(WEXITSTATUS(waitStatus)) + "\n";
    else if (WIFSIGNALED(waitStatus))
        text = "signal " + std::to_string(WTERMSIG(waitStatus)) + "\n";
    else
        return false;
    const fs::path path = SessionEndFile(recording);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

SessionEnd ReadSessionEnd(const fs::path& recording)
{
    const int fd = open(SessionEndFile(recording).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[32];
    struct stat info {};
    const ssize_t n = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? read(fd, buffer, sizeof buffer) : -1;
    close(fd);
    if (n <= 0)
        return {};
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    for (const auto& [word, kind, highest] :
         {std::tuple{std::string_view("status "), SessionEnd::Kind::Exited, 255},
          std::tuple{std::string_view("signal "), SessionEnd::Kind::Signalled, 64}}) {
        if (!text.starts_with(word))
            continue;
        int code = 0;
        const char* first = text.data() + word.size();
        const auto [end, ec] = std::from_chars(first, text.data() + text.size(), code);
        if (ec != std::errc{} || end == first || code < 0 || code > highest ||
            std::string_view(end, static_cast<std::size_t>(text.data() + text.size() - end)) != "\n")
            return {};
        return {kind, code};
    }
    return {};
}

bool Played(const SessionEnd& end)
{
    return !(end.kind == SessionEnd::Kind::Exited && end.code != 0);
}

std::vector<SessionEntry> SessionEntries(const fs::path& folder)
{
    std::vector<fs::path> sessions = Sessions(folder);
    std::vector<SessionEntry> entries;
    for (auto at = sessions.rbegin(); at != sessions.rend(); ++at) {
        SessionEntry entry{*at, {}, ReadSessionEnd(*at)};
        // session-NUMBER-YYYYMMDD-HHMMSS.rec
        const std::string name = at->filename().string();
        const std::size_t dash = name.find('-', SESSION_PREFIX.size());
        const std::string_view when =
            dash == std::string::npos ? std::string_view() : std::string_view(name).substr(dash + 1);
        if (when.size() == 15 + SESSION_SUFFIX.size() && when[8] == '-' &&
            std::all_of(when.begin(), when.begin() + 15,
                        [](char c) { return c == '-' || (c >= '0' && c <= '9'); }))
            entry.when = std::string(when.substr(0, 4)) + "-" + std::string(when.substr(4, 2)) + "-" +
                         std::string(when.substr(6, 2)) + " " + std::string(when.substr(9, 2)) + ":" +
                         std::string(when.substr(11, 2)) + ":" + std::string(when.substr(13, 2));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::size_t FirstToWatch(std::span<const SessionEntry> entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Played(entries[i].end))
            return i;
    }
    return 0;
}

std::string DescribeSessionEnd(const SessionEnd& end)
{
    switch (end.kind) {
    case SessionEnd::Kind::Exited:
        return end.code == 0 ? "ended normally" : "failed with status " + std::to_string(end.code);
    case SessionEnd::Kind::Signalled:
        if (end.code == SIGINT)
            return "ended with Ctrl-C";
        return "ended by signal " + std::to_string(end.code);
    case SessionEnd::Kind::Unknown:
        break;
    }
    return "how it ended is not known";
}

void KeepNewestSessions(const fs::path& folder, std::size_t keep)
{
    std::vector<fs::path> all = Sessions(folder);
    // Failed starts go first, oldest first, so a run of them cannot push out the games that played.
    std::stable_partition(all.begin(), all.end(),
                          [](const fs::path& recording) { return !Played(ReadSessionEnd(recording)); });
    for (std::size_t i = 0; i + keep < all.size(); ++i)
        RemoveSession(all[i]);
    // Kept files left behind when their recording went by hand, or the launcher ended in between.
    std::vector<fs::path> orphans;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string_view suffix : {FILES_SUFFIX, END_SUFFIX}) {
            if (!name.ends_with(suffix))
                continue;
            const fs::path recording = folder / name.substr(0, name.size() - suffix.size());
            std::error_code missing;
            if (SessionNumber(recording.filename().string()) && !fs::is_regular_file(recording, missing))
                orphans.push_back(entry.path());
        }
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
    fs::remove(SessionEndFile(recording), ec);
    RemoveTree(SessionFiles(recording));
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
                      std::span<const std::string> installed, LeftOut& leftOut, std::string& error)
{
    const fs::path kept = SessionFiles(recording);
    const auto skip = [installed](const std::string& name) {
        return IsSessionName(name) || std::find(installed.begin(), installed.end(), name) != installed.end();
    };
    if (CopyFiles(folder, kept, skip, SESSION_FILES_BUDGET, leftOut, error))
        return true;
    // Half a copy would pass for the whole; without one, watching falls back to the folder's files.
    RemoveTree(kept);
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
    for (int tries = 0; tries < SESSION_NAME_TRIES; ++tries) {
        std::string pattern = (temporary / (std::string(SCRATCH_PREFIX) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            error = "cannot make a folder in " + temporary.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        // Not closed on exec: the game watched holds the lock too, should this launcher be killed.
        const int lock = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (lock < 0) {
            error = "cannot open the folder " + pattern + ": " + std::strerror(errno);
            rmdir(pattern.c_str());
            return std::nullopt;
        }
        // Another launcher's clean-up may take it before the lock does; then it is gone, and another is made.
        struct stat held {};
        struct stat named {};
        if (flock(lock, LOCK_EX) == 0 && fstat(lock, &held) == 0 && held.st_nlink > 0 &&
            lstat(pattern.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            return ScratchFolder(fs::path(pattern), lock);
        close(lock);
    }
    error = "cannot keep a folder in " + temporary.string();
    return std::nullopt;
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_(other.lock_)
{
    other.path_.clear();
    other.lock_ = -1;
}

ScratchFolder::~ScratchFolder()
{
    if (!path_.empty())
        RemoveTree(path_);
    if (lock_ >= 0)
        close(lock_);
}

void RemoveLeftScratchFolders(const fs::path& temporary)
{
    std::error_code ec;
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary, ec)) {
        if (IsScratchName(entry.path().filename().string()))
            left.push_back(entry.path());
    }
    for (const fs::path& path : left) {
        struct stat named {};
        if (lstat(path.c_str(), &named) != 0 || !S_ISDIR(named.st_mode) || named.st_uid != geteuid())
            continue;
        const int lock = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0)
            continue;
        struct stat held {};
        // Held: a launcher watching in it, or the game it started, still running.
        if (fstat(lock, &held) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev &&
            flock(lock, LOCK_EX | LOCK_NB) == 0)
            RemoveTree(path);
        close(lock);
    }
}

std::optional<fs::path> PrepareWatch(const Layout& layout, const Game& game, const fs::path& folder,
                                     const fs::path& recording, const fs::path& scratch, std::string& error)
{
    std::optional<fs::path> work = PrepareGame(layout, game, scratch, error);
    if (!work)
        return std::nullopt;
    const fs::path kept = SessionFiles(recording);
    std::error_code ec;
    LeftOut leftOut; // The replay itself names a file it lacks.
    const bool copied =
        fs::is_directory(fs::symlink_status(kept, ec))
            ? CopyFiles(
                  kept, *work, [](const std::string&) { return false; }, SESSION_FILES_BUDGET, leftOut, error)
            : CopyFiles(folder, *work, IsSessionName, SESSION_FILES_BUDGET, leftOut, error);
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
    LeftOut leftOut;
    if (!KeepSessionFiles(folder, *setup.recording, installed, leftOut, error)) {
        setup.warning = "recorded without a copy of its files (" + error + "), so watching it may be refused";
    } else if (!leftOut.Empty()) {
        const auto names = [](const std::vector<std::string>& list) {
            std::string text;
            for (std::size_t i = 0; i < list.size(); ++i)
                text += (i == 0 ? "" : i + 1 == list.size() ? " and " : ", ") + list[i];
            return text;
        };
        std::string which;
        if (!leftOut.tooBig.empty())
            which = names(leftOut.tooBig) + " (over the " + std::to_string(SESSION_FILES_BUDGET >> 20) +
                    " MiB kept a session)";
        if (!leftOut.unreadable.empty())
            which += (which.empty() ? "" : " and ") + names(leftOut.unreadable) + " (unreadable)";
        setup.warning = "recorded without a copy of " + which + ", so watching it will name what it lacks";
    }
    KeepNewestSessions(folder, KEPT_SESSIONS);
    return setup;
}

WatchSetup SetUpWatch(const fs::path& recording, ErrorTail* errors)
{
    WatchSetup setup;
    setup.recording = recording;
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
            PassErrors(errors[0], *options.errors, options.echo, options.errorsTo);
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
