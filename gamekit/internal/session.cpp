// Sections: State, Recording, Replay, Module start, Hooks.
#include "gamekit/internal/session.h"

#include "gamekit/internal/charset.h"
#include "gamekit/internal/commandline.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/ending.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace Session {
namespace {

// A recording larger than this is no session the kit made.
constexpr std::uint64_t MAX_RECORDING_BYTES = 1ull << 30;
// Written out once this much is pending even without a wait, so memory stays small.
constexpr std::size_t FLUSH_PENDING_BYTES = 64 * 1024;
constexpr std::size_t DIGEST_CHUNK_BYTES = 64 * 1024;

// ---------------------------------------------------------------------------------------------------
// Section: State

struct State {
    Mode mode = Mode::Live; // Set before main, read-only afterwards.
    std::string path;       // Set before main: the recording's file name.

    std::mutex writeLock;              // Guards the recording side below.
    int fd = -1;                       // The recording being written; -1 once closed or after a failure.
    Recording::Writer writer;          // Guarded by writeLock.
    std::string pending;               // Guarded by writeLock: encoded, not yet written.
    std::uint64_t observed = 0;        // Guarded by writeLock: the game thread's last observation.
    std::uint64_t observedWritten = 0; // Guarded by writeLock: the last one written as Observed.

    // Replay, game thread. Each kind is given out in order by its own cursor.
    Recording::Parsed parsed;
    std::vector<Recording::Key> keys;
    std::size_t nextKey = 0;
    std::optional<std::uint64_t> endOfInputAt;
    std::vector<SysClock::DateTime> clocks;
    std::size_t nextClock = 0;
    std::vector<bool> sounds;
    std::size_t nextSound = 0;
    std::vector<Recording::Window> windowEvents;
    std::size_t nextWindowEvent = 0;
    std::vector<Recording::File> files;
    std::size_t nextFile = 0;
    std::vector<Recording::Exists> exists;
    std::size_t nextExists = 0;
    std::optional<bool> utf8;
    std::optional<bool> inputIsTerminal;
    std::uint64_t lastObservation = 0; // The last observation the recording knows of.
    bool recordedPace = false;         // Set before main: waits take their time.
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

std::string BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

[[noreturn]] void Refuse(std::string_view variable, std::string_view what)
{
    std::string line(variable);
    line.append(": ").append(g.path).append(": ").append(what);
    Kit::EndProgram(line, 1);
}

[[noreturn]] void ReplayFails(std::string_view what)
{
    Refuse("GAMEKIT_REPLAY", what);
}

// The recording stops here and replay can go no further.
[[noreturn]] void CutShort()
{
    ReplayFails(g.parsed.problem +
                ": the recorded session was ended there by a signal, a kill or a crash; replayed as far as "
                "it was recorded");
}

// The program asks for more of a kind than the recording holds.
[[noreturn]] void RunsOut(std::string_view what)
{
    if (g.parsed.ending == Recording::Ending::CutShort)
        CutShort();
    ReplayFails(std::string("the program ") + std::string(what) + " than the recording did");
}

// Bytes of the whole file at fd from its start, or nothing when it cannot be read; digest and size.
std::optional<std::pair<std::uint64_t, std::uint64_t>> DigestOf(int fd)
{
    std::array<char, DIGEST_CHUNK_BYTES> chunk{};
    std::uint64_t digest = Recording::FILE_DIGEST_START;
    std::uint64_t size = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return std::pair{digest, size};
        digest = Recording::FileDigest(std::string_view(chunk.data(), static_cast<std::size_t>(got)), digest);
        size += static_cast<std::uint64_t>(got);
    }
}

// ---------------------------------------------------------------------------------------------------
// Section: Recording

// Under writeLock. A failed write stops the recording with one line; the game goes on.
void WritePending()
{
    std::string_view rest(g.pending);
    while (!rest.empty() && g.fd >= 0) {
        const ssize_t put = ::write(g.fd, rest.data(), rest.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const std::string reason = put < 0 ? std::strerror(errno) : "nothing written";
            std::fprintf(stderr, "GAMEKIT_RECORD: %s: cannot write the recording: %s; recording stops\n",
                         g.path.c_str(), reason.c_str());
            std::fflush(stderr);
            ::close(g.fd);
            g.fd = -1;
        } else {
            rest.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    g.pending.clear();
}

// Under writeLock. How far the observations came goes before anything that is not itself an
// observation's, so that a replay of a cut recording knows which polls it saw.
void MarkObserved()
{
    if (g.observed > g.observedWritten) {
        g.writer.Add(Recording::Observed{g.observed});
        g.observedWritten = g.observed;
    }
}

// observation: the one a key or the end of input carries; it marks how far the observations came.
void Append(const Recording::Record& record, std::optional<std::uint64_t> observation = std::nullopt)
{
    std::lock_guard hold(g.writeLock);
    if (g.fd < 0)
        return;
    if (observation)
        g.observedWritten = std::max(g.observedWritten, *observation);
    else
        MarkObserved();
    g.writer.Add(record);
    g.pending += g.writer.Take();
    if (g.pending.size() >= FLUSH_PENDING_BYTES)
        WritePending();
}

// The program ends by itself: the end record says the recording is whole.
void FinishRecording()
{
    std::lock_guard hold(g.writeLock);
    if (g.fd < 0)
        return;
    g.writer.Add(Recording::End{});
    g.pending += g.writer.Take();
    WritePending();
    if (g.fd >= 0)
        ::close(g.fd);
    g.fd = -1;
}

void StartRecording(const std::vector<std::string>& words)
{
    do {
        g.fd = ::open(g.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (g.fd < 0 && errno == EINTR);
    if (g.fd < 0)
        Refuse("GAMEKIT_RECORD", std::string("cannot create the recording: ") + std::strerror(errno));
    Recording::Header header;
    header.kitVersion = KIT_VERSION;
    header.game = words.empty() ? std::string() : BaseName(words.front());
    header.arguments.assign(words.begin() + (words.empty() ? 0 : 1), words.end());
    g.writer.Begin(header);
    g.writer.Add(Recording::Charset{
        Charset::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))});
    g.writer.Add(Recording::TerminalInput{Platform::InputIsTerminal()});
    g.pending = g.writer.Take();
    WritePending();
    std::atexit(FinishRecording);
}

// ---------------------------------------------------------------------------------------------------
// Section: Replay

std::string ReadWhole()
{
    int fd = -1;
    do {
        fd = ::open(g.path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ReplayFails(std::string("cannot open the recording: ") + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        ReplayFails("not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > MAX_RECORDING_BYTES) {
        ::close(fd);
        ReplayFails("larger than any recording (" + std::to_string(info.st_size) + " bytes)");
    }
    std::string bytes;
    std::array<char, DIGEST_CHUNK_BYTES> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || bytes.size() + static_cast<std::size_t>(got) > MAX_RECORDING_BYTES)
            break;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

void StartReplay(const std::vector<std::string>& words)
{
    g.parsed = Recording::Parse(ReadWhole());
    if (g.parsed.ending == Recording::Ending::Damaged)
        ReplayFails(g.parsed.problem);
    const Recording::Header& header = g.parsed.header;
    if (header.kitVersion != KIT_VERSION)
        ReplayFails("made by kit version " + header.kitVersion + ", this is version " +
                    std::string(KIT_VERSION));
    const std::string game = words.empty() ? std::string() : BaseName(words.front());
    if (header.game != game)
        ReplayFails("a recording of " + header.game + ", not of " + game);
    for (Recording::Record& record : g.parsed.records) {
        std::visit(
            [](auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, Recording::Key>) {
                    g.keys.push_back(r);
                    g.lastObservation = r.observation;
                } else if constexpr (std::is_same_v<T, Recording::EndOfInput>) {
                    g.endOfInputAt = r.observation;
                    g.lastObservation = r.observation;
                } else if constexpr (std::is_same_v<T, Recording::Observed>) {
                    g.lastObservation = r.observation;
                } else if constexpr (std::is_same_v<T, Recording::Window>) {
                    g.windowEvents.push_back(r);
                    g.lastObservation = r.observation;
                } else if constexpr (std::is_same_v<T, Recording::Clock>)
                    g.clocks.push_back(r.time);
                else if constexpr (std::is_same_v<T, Recording::Sound>)
                    g.sounds.push_back(r.played);
                else if constexpr (std::is_same_v<T, Recording::File>)
                    g.files.push_back(std::move(r));
                else if constexpr (std::is_same_v<T, Recording::Exists>)
                    g.exists.push_back(std::move(r));
                else if constexpr (std::is_same_v<T, Recording::Charset>)
                    g.utf8 = r.utf8;
                else if constexpr (std::is_same_v<T, Recording::TerminalInput>)
                    g.inputIsTerminal = r.terminal;
            },
            record);
    }
    g.parsed.records.clear();
}

// Anything but 1 or nothing is a mistake worth a line, not worth losing the replay over.
void ChooseReplaySpeed()
{
    const char* speed = std::getenv("GAMEKIT_REPLAY_SPEED");
    if (speed == nullptr || *speed == '\0')
        return;
    if (std::strcmp(speed, "1") == 0) {
        g.recordedPace = true;
        return;
    }
    std::fprintf(stderr,
                 "GAMEKIT_REPLAY_SPEED: \"%s\" is no speed; it takes 1 (the recorded pace) or nothing (as "
                 "fast as it can); replaying as fast as it can\n",
                 speed);
    std::fflush(stderr);
}

// ---------------------------------------------------------------------------------------------------
// Section: Module start

// Before the modules that start with the program: they read the clock (the random seed), the
// character set, and feed the console, all of which a replay must already answer.
GAMEKIT_SESSION_ORDER void StartWithTheProgram()
{
    const char* record = std::getenv("GAMEKIT_RECORD");
    const char* replay = std::getenv("GAMEKIT_REPLAY");
    const bool recording = record != nullptr && *record != '\0';
    const bool replaying = replay != nullptr && *replay != '\0';
    if (!recording && !replaying)
        return;
    if (recording && replaying)
        Kit::EndProgram("GAMEKIT_RECORD and GAMEKIT_REPLAY: only one of them can be set", 1);
    const std::vector<std::string> words = CommandLine::Words();
    g.path = recording ? record : replay;
    if (recording) {
        StartRecording(words);
        g.mode = Mode::Record;
    } else {
        StartReplay(words);
        ChooseReplaySpeed();
        g.mode = Mode::Replay;
    }
    Console::UseSession(g.mode);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Section: Hooks

Mode CurrentMode()
{
    return g.mode;
}

void RecordKey(std::uint64_t observation, const Kit::KeyEvent& event)
{
    Append(Recording::Key{observation, event}, observation);
}

void RecordEndOfInput(std::uint64_t observation)
{
    Append(Recording::EndOfInput{observation}, observation);
}

void NoteObservation(std::uint64_t observation)
{
    std::lock_guard hold(g.writeLock);
    g.observed = observation;
}

bool PastTheRecording(std::uint64_t observation)
{
    return g.parsed.ending == Recording::Ending::CutShort && observation > g.lastObservation;
}

void EndPastTheRecording()
{
    CutShort();
}

std::span<const Recording::Key> KeysUpTo(std::uint64_t observation)
{
    const std::size_t first = g.nextKey;
    while (g.nextKey < g.keys.size() && g.keys[g.nextKey].observation <= observation)
        ++g.nextKey;
    return std::span<const Recording::Key>(g.keys).subspan(first, g.nextKey - first);
}

void RecordWindow(std::uint64_t observation, Recording::WindowEvent event)
{
    Append(Recording::Window{observation, event}, observation);
}

std::span<const Recording::Window> WindowEventsUpTo(std::uint64_t observation)
{
    const std::size_t first = g.nextWindowEvent;
    while (g.nextWindowEvent < g.windowEvents.size() &&
           g.windowEvents[g.nextWindowEvent].observation <= observation)
        ++g.nextWindowEvent;
    return std::span<const Recording::Window>(g.windowEvents).subspan(first, g.nextWindowEvent - first);
}

bool EndOfInputBy(std::uint64_t observation)
{
    return g.endOfInputAt && *g.endOfInputAt <= observation;
}

void WaitWithoutKey(std::uint64_t observation)
{
    if (g.nextKey < g.keys.size())
        ReplayFails("the program waits for a key at observation " + std::to_string(observation) +
                    ", but the recording's next key comes at observation " +
                    std::to_string(g.keys[g.nextKey].observation));
    if (g.parsed.ending == Recording::Ending::CutShort)
        CutShort();
}

bool ReplayClock(SysClock::DateTime& t)
{
    if (g.mode != Mode::Replay)
        return false;
    if (g.nextClock >= g.clocks.size())
        RunsOut("reads the clock more often");
    t = g.clocks[g.nextClock++];
    return true;
}

void RecordClock(const SysClock::DateTime& t)
{
    if (g.mode == Mode::Record)
        Append(Recording::Clock{t});
}

bool SkipWaits()
{
    return g.mode == Mode::Replay && !g.recordedPace;
}

void FlushRecording()
{
    if (g.mode != Mode::Record)
        return;
    std::lock_guard hold(g.writeLock);
    if (g.fd >= 0) {
        MarkObserved();
        g.pending += g.writer.Take();
    }
    if (!g.pending.empty())
        WritePending();
}

const std::vector<std::string>* ReplayedArguments()
{
    return g.mode == Mode::Replay ? &g.parsed.header.arguments : nullptr;
}

std::optional<bool> ReplayedUtf8()
{
    if (g.mode != Mode::Replay)
        return std::nullopt;
    return g.utf8;
}

std::optional<bool> ReplayedInputIsTerminal()
{
    if (g.mode != Mode::Replay)
        return std::nullopt;
    return g.inputIsTerminal;
}

void FileOpened(std::string_view name, int fd)
{
    if (g.mode == Mode::Live)
        return;
    const auto digest = fd >= 0 ? DigestOf(fd) : std::nullopt;
    Recording::File now{std::string(name), fd >= 0, digest ? digest->second : 0, digest ? digest->first : 0};
    if (g.mode == Mode::Record) {
        Append(now);
        return;
    }
    if (g.nextFile >= g.files.size())
        RunsOut("opens more files (" + now.name + ")");
    const Recording::File& recorded = g.files[g.nextFile++];
    if (recorded.name != now.name)
        ReplayFails("the program opens " + now.name + " where the recording opened " + recorded.name);
    const std::string differs = now.name + " differs from the recorded file: ";
    if (recorded.opened && !now.opened)
        ReplayFails(differs + "it cannot be opened now, the recorded session read its " +
                    std::to_string(recorded.size) + " bytes");
    if (!recorded.opened && now.opened)
        ReplayFails(differs + "it opens now, the recorded session could not open it");
    if (recorded.size != now.size)
        ReplayFails(differs + std::to_string(now.size) + " bytes, recorded " + std::to_string(recorded.size));
    if (recorded.digest != now.digest)
        ReplayFails(differs + "the same size, other bytes");
}

void FileExists(std::string_view name, bool exists)
{
    if (g.mode == Mode::Record) {
        Append(Recording::Exists{std::string(name), exists});
        return;
    }
    if (g.mode != Mode::Replay)
        return;
    if (g.nextExists >= g.exists.size())
        RunsOut("asks after more files (" + std::string(name) + ")");
    const Recording::Exists& recorded = g.exists[g.nextExists++];
    if (recorded.name != name)
        ReplayFails("the program asks after " + std::string(name) + " where the recording asked after " +
                    recorded.name);
    if (recorded.exists != exists)
        ReplayFails(std::string(name) + " differs from the recorded file: " +
                    (exists ? "it is there now, the recorded session found none"
                            : "it is missing now, the recorded session found it"));
}

std::optional<bool> ReplayedSound()
{
    if (g.mode != Mode::Replay)
        return std::nullopt;
    if (g.nextSound >= g.sounds.size())
        RunsOut("plays more sounds");
    return g.sounds[g.nextSound++];
}

void RecordSound(bool played)
{
    if (g.mode == Mode::Record)
        Append(Recording::Sound{played});
}

} // namespace Session
