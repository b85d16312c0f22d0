// The launcher's parts that need no terminal: the list of games, where programs and data files are,
// the preparation of a game's working folder, the menu keys, and starting a game as a child.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Launcher {

// The folder under the player's data folder, and under share/ of an install, that holds the games.
constexpr std::string_view PROJECT_FOLDER = "gamekit-games";
// The player's own file in a working folder; preparing a folder never copies over it.
constexpr std::string_view HIGH_SCORE_FILE = "highscore.dat";

struct Game {
    std::string_view name;        // The program's file name, also the name of its working folder.
    std::string_view description; // One line for the list.
    // Folders of data files beside the working folder, each copied into the folder of the same name.
    // hivegrid opens "..\project\NAME.bmp", so its pictures live in a sibling folder.
    std::span<const std::string_view> dataFolders;
};

// The games in the order of the list: games.cmake's.
std::span<const Game> Games();

// The game called name, or nothing.
const Game* FindGame(std::string_view name);

// Where the programs are and where their data files come from.
struct Layout {
    std::filesystem::path programs; // programs / name, or programs / name / name in a build tree.
    std::filesystem::path data;     // data / folder holds the files of one data folder.
    bool buildTree = false;         // In a build tree each program sits in a folder of its own name.
};

// The layout around the launcher's own folder: an install (bin/ beside share/gamekit-games/) or a
// build tree (launcher/ beside run/ and the games' folders). Nothing when it is neither.
std::optional<Layout> FindLayout(const std::filesystem::path& launcherFolder);

std::filesystem::path ProgramPath(const Layout& layout, const Game& game);

// The folder that holds the games' working folders: $XDG_DATA_HOME/gamekit-games, or
// $HOME/.local/share/gamekit-games when XDG_DATA_HOME is unset, empty or not absolute (as the
// convention asks). Nothing when neither variable gives an absolute folder.
std::optional<std::filesystem::path> PlayerFolder(const char* xdgDataHome, const char* home);

// Creates root / game.name and copies the files of each data folder of the game from layout.data into
// root / folder, replacing earlier copies; a high-score file is never copied. Returns the working folder, or
// nothing with a message naming what failed in error.
std::optional<std::filesystem::path> PrepareGame(const Layout& layout, const Game& game,
                                                 const std::filesystem::path& root, std::string& error);

// ------------------------------------------------------------------------------------------------
// Menu keys

enum class Key { Up, Down, Enter, Quit, Digit, Watch, Other };

struct KeyPress {
    Key key = Key::Other;
    int digit = 0; // 0 to 9 for Key::Digit.
};

// Reads one key from fd: a digit, Enter (CR or LF), the Up and Down arrows (also as k/j), w as Watch, and q
// (lower case only: games end on Q), Esc or the end of input as Quit. An escape sequence is read whole; a
// lone Esc is known after a short pause.
KeyPress ReadKey(int fd);

// The list entry after a key: moves the highlight within [0, count), wrapping round.
int MoveHighlight(int highlight, int count, Key key);

// ------------------------------------------------------------------------------------------------
// Session recordings

// Recordings kept in a game's working folder; older ones go when a game starts, failed starts first.
constexpr std::size_t KEPT_SESSIONS = 5;

// A recording's file is session-NUMBER-YYYYMMDD-HHMMSS.rec: the number, one more than the newest one's,
// orders them whatever the clock did; the time is for the player. Its number, or nothing for any other
// name.
std::optional<std::uint64_t> SessionNumber(std::string_view fileName);

// The recordings (regular files with a session name) in folder, oldest first.
std::vector<std::filesystem::path> Sessions(const std::filesystem::path& folder);

// Creates a new, empty recording file in folder, named after the newest one and the local time now.
// Nothing, with the reason in error, when the folder cannot take it, or when the newest number is the
// highest there is: numbers never wrap round, which would put the new one first and lose it.
std::optional<std::filesystem::path> NewSession(const std::filesystem::path& folder, std::time_t now,
                                                std::string& error);

// How the game of a recording ended, kept beside it by the launcher that ran it. Unknown for a game
// started in place of the launcher, still running, or whose launcher was killed.
struct SessionEnd {
    enum class Kind { Unknown, Exited, Signalled };
    Kind kind = Kind::Unknown;
    int code = 0; // The exit status or the signal.
};

// The file beside a recording that holds how its game ended: its name with ".end".
std::filesystem::path SessionEndFile(const std::filesystem::path& recording);

// Writes how the game of recording ended, from its wait status; false when the folder refuses.
bool WriteSessionEnd(const std::filesystem::path& recording, int waitStatus);

// How the game of recording ended: Unknown without a readable, well-formed file.
SessionEnd ReadSessionEnd(const std::filesystem::path& recording);

// Whether a session's game ran: any end but a status other than 0, which is how the kit ends a start
// that failed (no display, a missing file). Unknown counts as played.
bool Played(const SessionEnd& end);

// One recording as the chooser shows it.
struct SessionEntry {
    std::filesystem::path recording;
    std::string when; // "YYYY-MM-DD HH:MM:SS" from its name, or empty.
    SessionEnd end;
};

// The recordings in folder, newest first, with their times and ends.
std::vector<SessionEntry> SessionEntries(const std::filesystem::path& folder);

// The entry watching picks first: the newest that played, else the newest. 0 for none.
std::size_t FirstToWatch(std::span<const SessionEntry> entries);

// How a session ended, in a few words for the chooser: "ended normally", "ended with status 1"...
std::string DescribeSessionEnd(const SessionEnd& end);

// Removes all but the newest keep recordings in folder, each with the files kept beside it, and kept
// files whose recording is gone. Recordings of failed starts go before those of games that played.
void KeepNewestSessions(const std::filesystem::path& folder, std::size_t keep);

// A replay checks every file the game reads against the recording, and runs the game's own code, which
// may write them. So each recording has beside it a copy of its working folder's files as the session
// found them, and watching runs in a scratch folder made of those, never in the player's folder.

// At most this many bytes of a folder's files are copied for one session: a core file or a film left
// in the folder is not copied at every start.
constexpr std::uintmax_t SESSION_FILES_BUDGET = 4 * 1024 * 1024;

// The folder beside a recording that holds the copies: its name with ".files".
std::filesystem::path SessionFiles(const std::filesystem::path& recording);

// Removes a recording and the files kept beside it.
void RemoveSession(const std::filesystem::path& recording);

// The names of the game's data files that PrepareGame puts into its working folder itself.
std::vector<std::string> InstalledFiles(const Layout& layout, const Game& game);

// What a copy of a folder's files left out, by name: files over the budget, and files that cannot be
// read. Links out of the folder, folders, pipes and devices are never copied and not named.
struct LeftOut {
    std::vector<std::string> tooBig;
    std::vector<std::string> unreadable;
    bool Empty() const { return tooBig.empty() && unreadable.empty(); }
};

// Copies the regular files of folder (and links to regular files in folder itself) into
// SessionFiles(recording), except recordings and the names in installed (PrepareGame puts those back),
// the smallest first, within SESSION_FILES_BUDGET. False, with the reason in error and nothing kept,
// when writing a copy fails.
bool KeepSessionFiles(const std::filesystem::path& folder, const std::filesystem::path& recording,
                      std::span<const std::string> installed, LeftOut& leftOut, std::string& error);

// A new, empty folder under the system's temporary folder, removed with all in it when this ends.
// It is locked while it lives, and by the game started in it, so another launcher can tell it from
// one left by a launcher that was killed.
class ScratchFolder {
public:
    static std::optional<ScratchFolder> Make(std::string& error);
    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return path_; }

private:
    ScratchFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
    std::filesystem::path path_;
    int lock_ = -1;
};

// Removes the scratch folders in temporary that a killed launcher left: folders named as ScratchFolder
// names them, of this user, that no launcher or game holds. Nothing else there is touched.
void RemoveLeftScratchFolders(const std::filesystem::path& temporary);

// Fills scratch as PrepareGame fills the player's folder, then puts into the game's working folder
// there the files kept beside recording. A recording without them (made before they were kept) gets
// copies of the files now in folder, the game's real working folder, but its recordings, within the
// same budget. Returns the working folder in scratch, or nothing with a message in error.
std::optional<std::filesystem::path> PrepareWatch(const Layout& layout, const Game& game,
                                                  const std::filesystem::path& folder,
                                                  const std::filesystem::path& recording,
                                                  const std::filesystem::path& scratch, std::string& error);

// ------------------------------------------------------------------------------------------------
// Running a game

// Text from outside (a file name, a folder from the environment, a child's words) as the terminal is to
// show it: control characters escaped, decoded as the locale says (utf8), so letters stay letters.
std::string Shown(std::string_view text, bool utf8);

// Whether the terminal takes UTF-8, from LC_ALL, LC_CTYPE and LANG as the games decide it; read once.
bool TerminalIsUtf8();

// The last lines a child wrote to its standard error, fed in pieces as they come, as it wrote them but
// for their line ends (a carriage return before one included). Empty lines are skipped, a line cut at
// a length no screen shows. Shown() makes them fit for the terminal.
class ErrorTail {
public:
    explicit ErrorTail(std::size_t keep) : keep_(keep) {}
    void Add(std::string_view bytes);
    // The kept lines, oldest first; a last line without its line end counts too.
    std::vector<std::string> Lines() const;

private:
    void EndLine();
    std::size_t keep_;
    std::deque<std::string> lines_;
    std::string partial_;
};

// A child's standard error as the launcher passes it on: under a heading naming the child, written
// before its first line, each line indented and escaped with its line end kept, so that no byte of it
// acts on the terminal or passes for the launcher's own words. Fed in pieces; gives the text to write.
class ErrorEcho {
public:
    ErrorEcho(std::string heading, bool utf8) : heading_(std::move(heading)), utf8_(utf8) {}
    std::string Add(std::string_view bytes);
    // The last line when it had no line end, ended.
    std::string Finish();

private:
    std::string Line(std::string_view line);
    std::string heading_;
    bool utf8_;
    bool headed_ = false;
    std::string partial_;
};

// Lines of a failed game's standard error kept on the screen after it.
constexpr std::size_t KEPT_ERROR_LINES = 8;

// How a child starts beyond its program, arguments and folder.
struct ChildOptions {
    std::vector<std::string> setEnvironment;   // NAME=VALUE, replacing any NAME of the launcher's own.
    std::vector<std::string> unsetEnvironment; // Names left out of the child's environment.
    bool noInput = false;                      // Standard input from /dev/null, not the terminal.
    // When set, the child's standard error passes through the launcher, which keeps its last lines
    // here and shows them on errorsTo through echo. Only standard error: the game keeps the terminal
    // for its keys and its text.
    ErrorTail* errors = nullptr;
    ErrorEcho* echo = nullptr;
    int errorsTo = 2;
};

// The environment current (NAME=VALUE entries, ending in a null) with the options' changes.
std::vector<std::string> ChildEnvironment(const char* const* current, const ChildOptions& options);

// What a game played from the launcher is started with: a new recording in its working folder, unless
// the player set GAMEKIT_RECORD or GAMEKIT_REPLAY (record, replay; null when unset). Then those stay, a
// relative file name made absolute against the launcher's folder cwd, since the game runs elsewhere.
// Keeps the newest KEPT_SESSIONS recordings, and beside the new one the folder's files but installed
// (KeepSessionFiles). When no recording can be made the game still starts, and warning says why; it
// also names in one line the files left out of the copy. Its names are raw: Shown() them.
struct PlaySetup {
    ChildOptions options;
    std::optional<std::filesystem::path> recording; // The new recording, when there is one.
    std::string warning;
};
PlaySetup SetUpPlay(const std::filesystem::path& folder, const char* record, const char* replay,
                    const std::filesystem::path& cwd, std::time_t now,
                    std::span<const std::string> installed = {});

// What watching recording again is started with: replayed at the recorded pace, with no input, its
// standard error's last lines in errors.
struct WatchSetup {
    ChildOptions options;
    std::filesystem::path recording;
};
WatchSetup SetUpWatch(const std::filesystem::path& recording, ErrorTail* errors);

// Whether a child's end is a failure worth a pause: a status other than 0, or any signal but SIGINT.
// Ctrl-C is the player's own way out of a game, or of watching one.
bool IsFailure(int waitStatus);

// How a child ended, for the line above the list: empty when it was no failure.
std::string DescribeEnd(std::string_view name, int waitStatus);

// One line of advice for a game whose standard error ended in errorLines, or empty where none is
// known. A window that cannot open for want of a display gets how to run game headless, with
// command (how the player starts the launcher) as the example, unless videoDriver (the launcher's
// SDL_VIDEODRIVER, or null) already asked for that.
std::string Advice(std::span<const std::string> errorLines, std::string_view game, std::string_view command,
                   const char* videoDriver);

// Starts program with arguments in folder as a child and waits for it; returns the wait status, or -1
// with a message in error when it could not be started. SIGINT and SIGQUIT are ignored meanwhile, so
// Ctrl-C reaches the game, not the launcher.
int RunChild(const std::filesystem::path& program, std::span<const std::string> arguments,
             const std::filesystem::path& folder, std::string& error, const ChildOptions& options = {});

} // namespace Launcher
