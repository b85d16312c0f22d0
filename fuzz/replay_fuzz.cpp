// Session recordings replayed through the real games. Each input is a recording; the mutator reads
// it, changes its records (fields, drops, copies, swaps, cuts, the header) and writes it again, so
// that the blocks' checks hold and the replay gets past the reader into the game. The input then
// replays in a game program of this build (address and UB sanitizers), headless, in a folder made
// of the game's data files, under a time limit.
//
// A replay passes when it ends with status 0 and nothing on standard error, or with status 1 and
// exactly one line there: the replay's own verdict ("GAMEKIT_REPLAY: <file>: ...") or the kit's line
// of a failed open ("FIO.<call>: cannot open file ..."), which a whole recording of that ending
// replays to. Anything else (a signal, a sanitizer's report, another status, more lines, a run past
// the limit, a change to the folder it ran in) is a fault.
#include "fuzz_games.h"
#include "gamekit/internal/recording.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Kit::Recording::Record;

struct Game {
    const char* name;
    const char* program;
};
constexpr Game GAMES[] = {GAMEKIT_FUZZ_GAMES};
constexpr std::size_t GAME_COUNT = std::size(GAMES);

// A replay takes well under a second here; one that runs this long hangs.
constexpr auto RUN_LIMIT = std::chrono::seconds(15);
// Statuses the sanitizers end a child with, apart from the games' own 0 and 1.
constexpr int ADDRESS_STATUS = 86;
constexpr int UNDEFINED_STATUS = 87;

// libFuzzer sees no coverage of the child. How each replay ended (its status and the shape of its
// line, numbers by their magnitude) is fed back instead, so inputs that end in new ways are kept.
[[gnu::used, gnu::section("__libfuzzer_extra_counters")]] std::uint8_t gOutcomes[1 << 14];

using Listing = std::map<std::string, std::string>;

struct Scratch {
    fs::path root;
    fs::path recording;
    fs::path errors;
    std::vector<std::string> environment;
    std::map<std::string, Listing> before; // Each game folder's files as made.
};
Scratch* gScratch = nullptr;

// The table of ten empty entries blokaz3d's seeds were recorded with (fuzz/corpus/make_recordings.py).
std::string EmptyHighScores()
{
    std::string table(240, '\0');
    table += std::string("\xDC\xFE\0\0", 4);
    return table;
}

fs::path FolderOf(const Game& game)
{
    return gScratch->root / game.name;
}

// Each file under a folder with its size and change time.
Listing ListingOf(const fs::path& folder)
{
    Listing files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0)
            files[fs::relative(entry.path(), gScratch->root).string()] =
                std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                std::to_string(info.st_mtim.tv_nsec);
    }
    return files;
}

void PutHighScores()
{
    std::ofstream(gScratch->root / "blokaz3d" / "highscore.dat", std::ios::binary | std::ios::trunc)
        << EmptyHighScores();
}

void Prepare()
{
    static Scratch scratch;
    gScratch = &scratch;
    scratch.root = fs::absolute("replay-scratch");
    fs::remove_all(scratch.root);
    // The build's run folder: each game's data files, and hivegrid's pictures in project/ beside it.
    const fs::path run = GAMEKIT_FUZZ_RUN_DIR;
    fs::create_directories(scratch.root);
    for (const Game& game : GAMES) {
        fs::create_directories(scratch.root / game.name);
        for (const auto& entry : fs::directory_iterator(run / game.name))
            if (entry.is_regular_file() && entry.path().filename() != "highscore.dat")
                fs::copy_file(entry.path(), scratch.root / game.name / entry.path().filename());
    }
    fs::copy(run / "project", scratch.root / "project");
    PutHighScores();
    scratch.recording = scratch.root / "input.rec";
    scratch.errors = scratch.root / "errors.txt";
    for (const Game& game : GAMES)
        scratch.before[game.name] = ListingOf(scratch.root / game.name);
    scratch.before["project"] = ListingOf(scratch.root / "project");

    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("GAMEKIT_") || entry.starts_with("SDL_") || entry.starts_with("ASAN_OPTIONS=") ||
            entry.starts_with("UBSAN_OPTIONS=") || entry.starts_with("LSAN_OPTIONS=") ||
            entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY="))
            continue;
        scratch.environment.emplace_back(entry);
    }
    scratch.environment.push_back("GAMEKIT_REPLAY=" + scratch.recording.string());
    scratch.environment.push_back("SDL_VIDEODRIVER=dummy");
    scratch.environment.push_back("SDL_AUDIODRIVER=dummy");
    scratch.environment.push_back("ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=" +
                                  std::to_string(ADDRESS_STATUS));
    scratch.environment.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=" +
                                  std::to_string(UNDEFINED_STATUS));
    scratch.environment.push_back(std::string("LSAN_OPTIONS=suppressions=") + GAMEKIT_FUZZ_LSAN_SUPPRESSIONS);
}

struct Ran {
    bool inTime = true;
    int status = 0; // As waitpid gives it.
    std::string errors;
};

Ran Replay(const Game& game)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, FolderOf(game).c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, gScratch->errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> env;
    for (std::string& e : gScratch->environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = game.program;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "replay fuzz: cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        std::exit(2);
    }
    Ran ran;
    const auto deadline = std::chrono::steady_clock::now() + RUN_LIMIT;
    for (;;) {
        const pid_t done = ::waitpid(pid, &ran.status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ran.status, 0);
            ran.inTime = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::ifstream in(gScratch->errors, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ran.errors = text.str();
    return ran;
}

// The line's shape: numbers by their number of binary digits, the recording's path and the header's
// texts left out (every new name would count as a new ending).
std::string Shape(std::string_view line)
{
    std::string shape;
    const std::string path = gScratch->recording.string();
    if (const std::size_t at = line.find(path); at != std::string_view::npos)
        line.remove_prefix(at + path.size());
    for (std::string_view header : {": a recording of ", ": made by kit version "})
        if (line.starts_with(header))
            return std::string(header);
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] < '0' || line[i] > '9') {
            shape += line[i++];
            continue;
        }
        std::uint64_t value = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
            value = value * 10 + static_cast<std::uint64_t>(line[i++] - '0');
        shape += '#' + std::to_string(std::bit_width(value));
    }
    return shape;
}

void NoteOutcome(std::size_t game, const Ran& ran)
{
    const std::string shape = std::to_string(game) + " " + std::to_string(ran.status) + " " + Shape(ran.errors);
    gOutcomes[Kit::Recording::FileDigest(shape) % std::size(gOutcomes)] = 1;
}

[[noreturn]] void Fault(const Game& game, std::string_view what, const Ran& ran)
{
    std::fprintf(stderr, "replay fuzz: %s: %.*s\n--- its standard error:\n%s---\n", game.name,
                 static_cast<int>(what.size()), what.data(), ran.errors.c_str());
    std::abort();
}

void Judge(const Game& game, const Ran& ran)
{
    if (!ran.inTime)
        Fault(game, "the replay ran past the time limit and was killed", ran);
    if (WIFSIGNALED(ran.status))
        Fault(game, "the replay died of signal " + std::to_string(WTERMSIG(ran.status)), ran);
    const int status = WEXITSTATUS(ran.status);
    if (status != 0 && status != 1)
        Fault(game, "the replay ended with status " + std::to_string(status), ran);
    if (status == 0 && !ran.errors.empty())
        Fault(game, "status 0 with standard error", ran);
    if (status == 1) {
        const std::string& e = ran.errors;
        if (e.empty() || e.back() != '\n' || e.find('\n') != e.size() - 1)
            Fault(game, "status 1 without exactly one line on standard error", ran);
        const std::string verdict = "GAMEKIT_REPLAY: " + gScratch->recording.string() + ": ";
        const bool failedOpen = e.starts_with("FIO.") && e.find(": cannot open file ") != std::string::npos;
        if (!e.starts_with(verdict) || e.size() == verdict.size() + 1) {
            if (!failedOpen)
                Fault(game, "status 1 with a line that is neither the replay's nor a failed open", ran);
        }
    }
    // What a replay writes stays in the replay, never in the folder it runs in.
    for (const char* folder : {game.name, "project"}) {
        const Listing& before = gScratch->before[folder];
        const Listing after = ListingOf(gScratch->root / folder);
        for (const auto& [name, seen] : before)
            if (const auto now = after.find(name); now == after.end() || now->second != seen)
                Fault(game, "the replay changed " + name + " in the folder it ran in", ran);
        for (const auto& [name, seen] : after)
            if (!before.contains(name))
                Fault(game, "the replay left " + name + " in the folder it ran in", ran);
    }
}

std::size_t GameOf(std::string_view bytes)
{
    const Kit::Recording::Scanned s = Kit::Recording::Scan(bytes);
    const std::uint64_t digest = Kit::Recording::FileDigest(bytes);
    for (std::size_t i = 0; i < GAME_COUNT; ++i)
        if (s.header.game == GAMES[i].name)
            return digest % 16 == 0 ? (i + 1) % GAME_COUNT : i; // Now and then a game it is not of.
    // Not a game's: refused by any, so any game will do.
    return digest % GAME_COUNT;
}

// ---------------------------------------------------------------------------------------------------
// The mutator.

using Random = std::minstd_rand;

std::uint64_t Below(Random& r, std::uint64_t n)
{
    return n == 0 ? 0 : std::uniform_int_distribution<std::uint64_t>(0, n - 1)(r);
}

bool OneIn(Random& r, std::uint64_t n)
{
    return Below(r, n) == 0;
}

// A number near the given one, now and then one far off.
std::uint64_t Near(Random& r, std::uint64_t v)
{
    switch (Below(r, 6)) {
    case 0: return v + 1;
    case 1: return v == 0 ? 0 : v - 1;
    case 2: return v + Below(r, 64);
    case 3: return v > 64 ? v - Below(r, 64) : 0;
    case 4: return Below(r, 1000);
    default: return OneIn(r, 2) ? ~std::uint64_t{0} - Below(r, 4) : r() * 0x9E3779B97F4A7C15ull;
    }
}

// Keys the games answer to, as the terminal reader makes them.
Platform::KeyEvent SomeKey(Random& r)
{
    static constexpr unsigned char CHARACTERS[] = "0123456789 qQpPbijnxm\r\n\x1b\x7f\ta";
    Platform::KeyEvent k;
    if (OneIn(r, 4)) {
        static constexpr std::pair<Platform::VirtualKey, std::uint16_t> ARROWS[] = {
            {Platform::VirtualKey::Up, 72},   {Platform::VirtualKey::Down, 80},
            {Platform::VirtualKey::Left, 75}, {Platform::VirtualKey::Right, 77},
            {Platform::VirtualKey::F12, 88},  {Platform::VirtualKey::Home, 71}};
        const auto& [key, scan] = ARROWS[Below(r, std::size(ARROWS))];
        k.virtualKey = key;
        k.scanCode = scan;
        k.controlKeyState = Platform::ENHANCED_KEY;
        return k;
    }
    k.character = CHARACTERS[Below(r, sizeof CHARACTERS - 1)];
    k.virtualKey = k.character == '\r' || k.character == '\n' ? Platform::VirtualKey::Enter
                   : k.character == 0x1b                      ? Platform::VirtualKey::Escape
                   : k.character == ' '                       ? Platform::VirtualKey::Space
                                                              : Platform::VirtualKey::Other;
    return k;
}

void MutateDigests(Random& r, Kit::Recording::Digests& d)
{
    switch (Below(r, 4)) {
    case 0: d.pause = Near(r, d.pause); break;
    case 1: d.consoleBytes = Near(r, d.consoleBytes); break;
    case 2: d.consoleDigest ^= std::uint64_t{1} << Below(r, 64); break;
    default: d.pictureDigest = OneIn(r, 3) ? 0 : d.pictureDigest ^ (std::uint64_t{1} << Below(r, 64)); break;
    }
}

std::string MutateText(Random& r, std::string s)
{
    switch (Below(r, 5)) {
    case 0: return s.empty() ? s : s.substr(0, Below(r, s.size()));
    case 1: return s + static_cast<char>(1 + Below(r, 255));
    case 2:
        if (!s.empty())
            s[Below(r, s.size())] = static_cast<char>(1 + Below(r, 255));
        return s;
    case 3: return "../" + s;
    default:
        return std::string(Below(r, 4) == 0 ? Kit::Recording::MAX_TEXT_BYTES : Below(r, 40), 'a');
    }
}

void MutateField(Random& r, Record& record)
{
    std::visit(
        [&](auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Kit::Recording::Key>) {
                switch (Below(r, 7)) {
                case 0: x.observation = Near(r, x.observation); break;
                case 1: x.event.keyDown = !x.event.keyDown; break;
                case 2: x.event.repeatCount = static_cast<std::uint16_t>(Near(r, x.event.repeatCount)); break;
                case 3: x.event.character = static_cast<unsigned char>(r()); break;
                case 4: x.event.controlKeyState = static_cast<std::uint32_t>(r() & 0x1FF); break;
                case 5:
                    x.event.virtualKey = static_cast<Platform::VirtualKey>(
                        Below(r, static_cast<std::uint64_t>(Platform::VirtualKey::F12) + 1));
                    x.event.scanCode = static_cast<std::uint16_t>(Below(r, 128));
                    break;
                default: x.event = SomeKey(r); break;
                }
            } else if constexpr (std::is_same_v<T, Kit::Recording::EndOfInput> ||
                                 std::is_same_v<T, Kit::Recording::Observed>) {
                x.observation = Near(r, x.observation);
            } else if constexpr (std::is_same_v<T, Kit::Recording::Clock>) {
                auto& t = x.time;
                switch (Below(r, 6)) {
                case 0: t.fractions = static_cast<std::uint32_t>(Below(r, 100)); break;
                case 1: t.second = static_cast<std::uint32_t>(Below(r, 60)); break;
                case 2: t.minute = static_cast<std::uint32_t>(Below(r, 60)); break;
                case 3: t.hour = OneIn(r, 2) ? 23 : static_cast<std::uint32_t>(Below(r, 24)); break;
                case 4: t.day = static_cast<std::uint32_t>(1 + Below(r, 31)); break;
                default: t.year = static_cast<std::uint32_t>(Near(r, t.year)); break;
                }
            } else if constexpr (std::is_same_v<T, Kit::Recording::Sound>) {
                x.played = !x.played;
            } else if constexpr (std::is_same_v<T, Kit::Recording::File>) {
                switch (Below(r, 4)) {
                case 0: x.name = MutateText(r, x.name); break;
                case 1:
                    x.opened = !x.opened;
                    if (!x.opened)
                        x.size = x.digest = 0;
                    break;
                case 2: x.size = Near(r, x.size); break;
                default: x.digest ^= std::uint64_t{1} << Below(r, 64); break;
                }
            } else if constexpr (std::is_same_v<T, Kit::Recording::Exists>) {
                if (OneIn(r, 2))
                    x.exists = !x.exists;
                else
                    x.name = MutateText(r, x.name);
            } else if constexpr (std::is_same_v<T, Kit::Recording::Window>) {
                if (OneIn(r, 2))
                    x.event = static_cast<Kit::Recording::WindowEvent>(
                        Below(r, Kit::Recording::LAST_WINDOW_EVENT + 1));
                else
                    x.observation = Near(r, x.observation);
            } else if constexpr (std::is_same_v<T, Kit::Recording::Charset>) {
                x.utf8 = !x.utf8;
            } else if constexpr (std::is_same_v<T, Kit::Recording::TerminalInput>) {
                x.terminal = !x.terminal;
            } else {
                MutateDigests(r, x.at); // Checkpoint and End.
            }
        },
        record);
}

void MutateHeader(Random& r, Kit::Recording::Header& h)
{
    static constexpr const char* WORDS[] = {"-v", "-d", "-h", "--help", "-", "", "-vd", "x"};
    switch (Below(r, 6)) {
    case 0: h.arguments.emplace_back(WORDS[Below(r, std::size(WORDS))]); break;
    case 1:
        if (!h.arguments.empty())
            h.arguments.erase(h.arguments.begin() + static_cast<std::ptrdiff_t>(Below(r, h.arguments.size())));
        break;
    case 2:
        h.arguments.assign(Below(r, 3) == 0 ? Kit::Recording::MAX_ARGUMENTS : Below(r, 5), "-v");
        break;
    case 3: h.kitVersion = MutateText(r, h.kitVersion); break;
    case 4: h.game = GAMES[Below(r, GAME_COUNT)].name; break;
    default: h.game = MutateText(r, h.game); break;
    }
}

// One change to the records; true when it was made.
bool MutateRecords(Random& r, Kit::Recording::Header& header, std::vector<Record>& records)
{
    const std::size_t n = records.size();
    const std::size_t at = Below(r, n);
    switch (Below(r, 10)) {
    case 0:
    case 1:
    case 2:
        if (n == 0)
            return false;
        MutateField(r, records[at]);
        return true;
    case 3: {
        if (n == 0)
            return false;
        const std::size_t count = 1 + Below(r, OneIn(r, 4) ? 64 : 2);
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(at),
                      records.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + count)));
        return true;
    }
    case 4: {
        if (n == 0)
            return false;
        const std::size_t count = std::min<std::size_t>(n - at, 1 + Below(r, OneIn(r, 4) ? 64 : 2));
        const std::vector<Record> copy(records.begin() + static_cast<std::ptrdiff_t>(at),
                                       records.begin() + static_cast<std::ptrdiff_t>(at + count));
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(at + count), copy.begin(), copy.end());
        return true;
    }
    case 5: {
        if (n < 2)
            return false;
        const std::size_t other = OneIn(r, 2) ? std::min(n - 1, at + 1) : Below(r, n);
        std::swap(records[at], records[other]);
        return true;
    }
    case 6:
        if (n == 0)
            return false;
        records.resize(at);
        return true;
    case 7: {
        // A key the recorded player did not type, at an observation the game reaches.
        std::uint64_t observation = 0;
        for (std::size_t i = at + 1; i-- > 0 && n > 0;)
            if (const std::uint64_t* o = Kit::Recording::ObservationIn(records[i])) {
                observation = *o;
                break;
            }
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + 1)),
                       Kit::Recording::Key{observation, SomeKey(r)});
        return true;
    }
    case 8: {
        // A record of another kind, mostly of those a replay answers from.
        static constexpr int KINDS = 6;
        Record extra;
        switch (Below(r, KINDS)) {
        case 0:
            extra = Kit::Recording::Sound{OneIn(r, 2)};
            break;
        case 1:
            extra = Kit::Recording::Exists{"highscore.dat", OneIn(r, 2)};
            break;
        case 2:
            extra = Kit::Recording::File{"highscore.dat", false, 0, 0};
            break;
        case 3:
            extra = Kit::Recording::Checkpoint{};
            break;
        case 4:
            extra = Kit::Recording::Window{0, Kit::Recording::WindowEvent::Close};
            break;
        default:
            extra = Kit::Recording::EndOfInput{0};
            break;
        }
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), extra);
        return true;
    }
    default:
        MutateHeader(r, header);
        return true;
    }
}

// Observations that go back make the writer's steps wrap, which the reader refuses at once; mostly
// they are set right, so that the replay goes on.
void KeepObservationsInOrder(std::vector<Record>& records)
{
    std::uint64_t last = 0;
    for (Record& record : records)
        if (std::uint64_t* o = Kit::Recording::ObservationIn(record)) {
            *o = std::max(*o, last);
            last = *o;
        }
}

std::size_t Put(const std::string& bytes, std::uint8_t* data, std::size_t maxSize)
{
    const std::size_t size = std::min(bytes.size(), maxSize);
    std::memcpy(data, bytes.data(), size);
    return size;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Prepare();
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    Random r(seed);
    if (OneIn(r, 8))
        return LLVMFuzzerMutate(data, size, maxSize);
    const Kit::Recording::Parsed parsed =
        Kit::Recording::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parsed.ending == Kit::Recording::Ending::Damaged)
        return LLVMFuzzerMutate(data, size, maxSize);
    Kit::Recording::Header header = parsed.header;
    std::vector<Record> records = parsed.records;
    if (parsed.end)
        records.emplace_back(*parsed.end);
    for (std::uint64_t changes = 1 + Below(r, 3); changes > 0;)
        if (MutateRecords(r, header, records))
            --changes;
    if (!OneIn(r, 10))
        KeepObservationsInOrder(records);
    std::string bytes = Kit::Recording::Encode(header, records);
    // Cut inside a block now and then, as a write cut short leaves it.
    if (OneIn(r, 16) && bytes.size() > 16)
        bytes.resize(bytes.size() - 1 - Below(r, std::min<std::size_t>(bytes.size() - 16, 64)));
    return Put(bytes, data, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(gScratch->recording, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "replay fuzz: cannot write %s\n", gScratch->recording.c_str());
            std::exit(2);
        }
    }
    const std::size_t game = GameOf(bytes);
    const Ran ran = Replay(GAMES[game]);
    NoteOutcome(game, ran);
    Judge(GAMES[game], ran);
    return 0;
}
