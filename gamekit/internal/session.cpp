// Sections: State, Lines, Recording, Replay, Module start, Hooks.
#include "gamekit/internal/session.h"

#include "gamekit/internal/charset.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/ending.h"
#include "gamekit/internal/graph_digest.h"
#include "gamekit/internal/session_testing.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/internal/visible.h"
#include "gamekit/platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The identity a game program is built with (gamekit_program in CMake); other programs of the kit
// (tests, tools) go by their file name.
extern "C" [[gnu::weak]] const char* gamekit_program_identity()
{
    return nullptr;
}

namespace Kit::Session {
namespace {

// A replay reads no more than this: no session the kit makes comes near it, a recording growing by
// kilobytes a minute of play.
constexpr std::uint64_t MAX_RECORDING_BYTES = 1ull << 30;
// Written out once this much is pending even without a wait, so memory stays small.
constexpr std::size_t FLUSH_PENDING_BYTES = 64 * 1024;
constexpr std::size_t DIGEST_CHUNK_BYTES = 64 * 1024;
// A recording notes the program's console text and picture at the first pause after this much play.
constexpr auto CHECKPOINT_EVERY = std::chrono::milliseconds(5000);
// A game that stops looking at its keys must not let a window's events grow memory without end.
constexpr std::size_t MAX_TOLD_WINDOW_EVENTS = 65536;

// The records of one kind, given out in their order by a cursor of their own over the recording's
// bytes, so that a replay holds the file and no copy of its records.
template <typename T> class KindCursor {
public:
    void Start(std::string_view bytes) { cursor_.emplace(bytes); }
    const T* Peek()
    {
        while (!ahead_ && cursor_) {
            std::optional<Recording::Record> r = cursor_->Next();
            if (!r) {
                cursor_.reset();
                break;
            }
            if (T* wanted = std::get_if<T>(&*r)) {
                ahead_ = std::move(*wanted);
                number_ = cursor_->Number();
                offset_ = cursor_->Offset();
            }
        }
        return ahead_ ? &*ahead_ : nullptr;
    }
    T Take()
    {
        Peek();
        T taken = std::move(*ahead_);
        ahead_.reset();
        return taken;
    }
    // The records up to that observation not given out yet, in their order (valid until the next
    // call); for the kinds that carry an observation.
    std::span<const T> UpTo(std::uint64_t observation)
    {
        given_.clear();
        while (const T* next = Peek()) {
            if (next->observation > observation)
                break;
            given_.push_back(Take());
        }
        return given_;
    }
    // Where the record Peek gave lies: "record N at byte B".
    std::string Where() const
    {
        return "record " + std::to_string(number_) + " at byte " + std::to_string(offset_);
    }

private:
    std::optional<Recording::Cursor> cursor_;
    std::optional<T> ahead_;
    std::vector<T> given_;
    std::uint64_t number_ = 0;
    std::uint64_t offset_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// Section: State

struct State {
    Mode mode = Mode::Live; // Set before main, read-only afterwards.
    std::string path;       // Set before main: the recording's file name.

    // Both modes, game thread.
    std::uint64_t pauses = 0;
    std::uint64_t consoleBytes = 0;
    std::uint64_t consoleDigest = Recording::FILE_DIGEST_START;

    // Guards the recording side below. Graph's window thread takes it to record its events, so
    // nothing waits on the window under it (the digests are taken before it).
    std::mutex writeLock;
    int fd = -1;              // The recording being written; -1 once closed or after a failure.
    Recording::Writer writer; // Guarded by writeLock.
    // The game thread's last observation. Recording: guarded by writeLock; replay: game thread.
    std::uint64_t observed = 0;
    std::uint64_t observedWritten = 0; // Guarded by writeLock: the last one written as Observed.
    // Guarded by writeLock: window events told since the last observation (or since the read that
    // waits at it began).
    std::vector<Recording::WindowEvent> toldWindow;
    std::chrono::steady_clock::time_point lastCheckpoint; // Game thread.
    std::chrono::milliseconds checkpointEvery = CHECKPOINT_EVERY;

    // Replay, game thread.
    std::string bytes; // The recording's whole blocks.
    Recording::Scanned scanned;
    KindCursor<Recording::Key> keys;
    KindCursor<Recording::Window> windowEvents;
    KindCursor<Recording::Clock> clocks;
    KindCursor<Recording::Sound> sounds;
    KindCursor<Recording::File> files;
    KindCursor<Recording::Exists> exists;
    KindCursor<Recording::Checkpoint> checkpoints;
    bool recordedPace = false; // Set before main: waits take their time.
    bool replayEnded = false;  // A line has said how the replay ends.
    // Game thread: where a replay's window events go.
    void (*windowSink)(Recording::WindowEvent) = nullptr;
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

std::string BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The game this program is: its built-in identity, else its file name.
std::string ThisGame(const std::vector<std::string>& words)
{
    if (const char* identity = gamekit_program_identity())
        return identity;
    return words.empty() ? std::string() : BaseName(words.front());
}

// ---------------------------------------------------------------------------------------------------
// Section: Lines

// Outside text (a path, a recorded name) as the terminal may show it.
std::string Shown(std::string_view text)
{
    return Visible::Escaped(text, Charset::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                                        std::getenv("LANG")));
}

std::string Line(std::string_view variable, std::string_view what)
{
    std::string line(variable);
    line.append(": ").append(Shown(g.path)).append(": ").append(what);
    return line;
}

[[noreturn]] void Refuse(std::string_view variable, std::string_view what)
{
    g.replayEnded = true;
    EndProgram(Line(variable, what), 1);
}

[[noreturn]] void ReplayFails(std::string_view what)
{
    Refuse("GAMEKIT_REPLAY", what);
}

// Not the game's to hear of: the recording stops, the game goes on.
void RecordingLine(std::string_view what)
{
    const std::string line = Line("GAMEKIT_RECORD", what) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The recording stops before its end: why, the reader cannot know.
std::string CutLine()
{
    return g.scanned.problem +
           ": its session was ended there by a signal, a kill or a crash, or its recording stopped there "
           "(a full disk, a file-size limit); replayed as far as it was recorded";
}

[[noreturn]] void CutShort()
{
    ReplayFails(CutLine());
}

// The program asks for more of a kind than the recording holds.
[[noreturn]] void RunsOut(std::string_view what)
{
    if (g.scanned.ending == Recording::Ending::CutShort)
        CutShort();
    ReplayFails(std::string("the program ") + std::string(what) + " than the recording did");
}

// The next record of a kind the program asks for; past the recording's last one, the replay ends
// with a line that says what the program did more of.
template <typename T> T TakeNext(KindCursor<T>& cursor, std::string_view what)
{
    if (cursor.Peek() == nullptr)
        RunsOut(what);
    return cursor.Take();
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

Recording::Digests DigestsNow()
{
    return Recording::Digests{g.pauses, g.consoleBytes, g.consoleDigest, Graph::PictureDigest()};
}

// ---------------------------------------------------------------------------------------------------
// Section: Recording

// Under writeLock. A failed write stops the recording with one line; the game goes on.
void WritePending()
{
    const Recording::Piece piece = g.writer.Take();
    std::string_view rest(piece.bytes);
    std::uint64_t at = piece.offset;
    while (!rest.empty() && g.fd >= 0) {
        const ssize_t put = ::pwrite(g.fd, rest.data(), rest.size(), static_cast<off_t>(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const std::string reason = put < 0 ? std::strerror(errno) : "nothing written";
            RecordingLine("cannot write the recording: " + reason + "; recording stops");
            ::close(g.fd);
            g.fd = -1;
        } else {
            rest.remove_prefix(static_cast<std::size_t>(put));
            at += static_cast<std::uint64_t>(put);
        }
    }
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

// Under writeLock. observation: the one a key, the end of input or a window event carries; it marks
// how far the observations came.
void AddLocked(const Recording::Record& record, std::optional<std::uint64_t> observation)
{
    if (g.fd < 0)
        return;
    if (observation)
        g.observedWritten = std::max(g.observedWritten, *observation);
    else
        MarkObserved();
    g.writer.Add(record);
    if (g.writer.Pending() >= FLUSH_PENDING_BYTES)
        WritePending();
}

void Append(const Recording::Record& record, std::optional<std::uint64_t> observation = std::nullopt)
{
    std::lock_guard hold(g.writeLock);
    AddLocked(record, observation);
}

// Under writeLock: the window events told so far join at the game thread's observation.
void JoinToldWindowEvents()
{
    for (const Recording::WindowEvent event : g.toldWindow)
        AddLocked(Recording::Window{g.observed, event}, g.observed);
    g.toldWindow.clear();
}

// The program ends by itself: the end record says the recording is whole.
void FinishRecording()
{
    const Recording::End end{DigestsNow()};
    std::lock_guard hold(g.writeLock);
    if (g.fd < 0)
        return;
    g.writer.Add(end);
    WritePending();
    if (g.fd >= 0)
        ::close(g.fd);
    g.fd = -1;
}

// Opens the recording's target without waiting on it and without destroying anything that is no
// recording; -1 after one line that says why not.
int OpenTarget()
{
    int fd = -1;
    do {
        fd = ::open(g.path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    const auto refuse = [&](std::string_view why) {
        RecordingLine(std::string(why) + "; playing on without recording");
        if (fd >= 0)
            ::close(fd);
        return -1;
    };
    if (fd < 0)
        return refuse(std::string("cannot create the recording: ") + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return refuse("not a regular file, left as it is");
    // A second program recording into the same file would interleave two sessions into neither.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? "another program is recording into it"
                                           : std::string("cannot lock it: ") + std::strerror(errno));
    if (info.st_size > 0) {
        std::array<char, Recording::MAGIC.size()> first{};
        const ssize_t got = ::pread(fd, first.data(), first.size(), 0);
        if (got != static_cast<ssize_t>(first.size()) ||
            std::string_view(first.data(), first.size()) != Recording::MAGIC)
            return refuse("an existing file that is no recording, left as it is");
    }
    if (::ftruncate(fd, 0) != 0)
        return refuse(std::string("cannot empty the earlier recording: ") + std::strerror(errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// False when the game plays on unrecorded.
bool StartRecording(const std::vector<std::string>& words)
{
    g.fd = OpenTarget();
    if (g.fd < 0)
        return false;
    // A write past the file-size limit fails and stops the recording instead of ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    Recording::Header header;
    header.kitVersion = KIT_VERSION;
    header.game = ThisGame(words);
    header.arguments.assign(words.begin() + (words.empty() ? 0 : 1), words.end());
    g.writer.Begin(header);
    g.writer.Add(Recording::Charset{
        Charset::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))});
    g.writer.Add(Recording::TerminalInput{Platform::InputIsTerminal()});
    WritePending();
    g.lastCheckpoint = std::chrono::steady_clock::now();
    std::atexit(FinishRecording);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Section: Replay

std::string ReadWhole()
{
    int fd = -1;
    do {
        fd = ::open(g.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
        ReplayFails("larger than the " + std::to_string(MAX_RECORDING_BYTES >> 30) + " GiB a replay reads (" +
                    std::to_string(info.st_size) + " bytes)");
    }
    // As large as the file was when it was opened: one still being written is read as it stood.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            ReplayFails(std::string("cannot read the recording: ") + std::strerror(error));
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(have);
    return bytes;
}

// At the program's end: a replay whose recording was cut, or whose program came out otherwise than
// the recorded one, says so and ends with status 1 whatever status the program chose.
void FinishReplay()
{
    if (g.replayEnded)
        return;
    std::string problem;
    if (g.scanned.ending == Recording::Ending::CutShort) {
        problem = CutLine();
    } else if (const Recording::Checkpoint* next = g.checkpoints.Peek()) {
        problem = g.checkpoints.Where() + ": the program ended before the recorded one had come to its pause " +
                  std::to_string(next->at.pause) + "; the replay came out otherwise";
    } else if (g.scanned.end) {
        const Recording::Digests now = DigestsNow();
        const Recording::Digests& then = g.scanned.end->at;
        if (now.pause != then.pause)
            problem = "at the end: the program paused " + std::to_string(now.pause) +
                      " times, the recorded one " + std::to_string(then.pause) + "; the replay came out otherwise";
        else if (now.consoleBytes != then.consoleBytes || now.consoleDigest != then.consoleDigest)
            problem = "at the end: the console text differs from the recorded session's; the replay came out "
                      "otherwise";
        else if (now.pictureDigest != then.pictureDigest)
            problem = "at the end: the picture differs from the recorded session's; the replay came out otherwise";
    }
    if (problem.empty())
        return;
    g.replayEnded = true;
    Platform::FlushOutput();
    std::fflush(stdout);
    const std::string line = Line("GAMEKIT_REPLAY", problem) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // The handlers that ran before this one have put the terminal back and closed the window.
    Platform::ExitNow(1);
}

// Compares the program at this pause with the recorded checkpoint that was taken here, if any.
void VerifyCheckpoint()
{
    const Recording::Checkpoint* next = g.checkpoints.Peek();
    if (next == nullptr || next->at.pause > g.pauses)
        return;
    const std::string where = g.checkpoints.Where() + ": at pause " + std::to_string(next->at.pause) + ": ";
    const Recording::Checkpoint recorded = g.checkpoints.Take();
    if (recorded.at.pause < g.pauses)
        ReplayFails(where + "the replay passed it without pausing there; the replay came out otherwise");
    if (recorded.at.consoleBytes != g.consoleBytes || recorded.at.consoleDigest != g.consoleDigest)
        ReplayFails(where + "the console text differs from the recorded session's (" +
                    std::to_string(g.consoleBytes) + " bytes, recorded " +
                    std::to_string(recorded.at.consoleBytes) + "); the replay came out otherwise");
    if (recorded.at.pictureDigest != Graph::PictureDigest())
        ReplayFails(where + "the picture differs from the recorded session's; the replay came out otherwise");
}

void StartReplay(const std::vector<std::string>& words)
{
    g.bytes = ReadWhole();
    g.scanned = Recording::Scan(g.bytes);
    if (g.scanned.ending == Recording::Ending::Damaged)
        ReplayFails(g.scanned.problem);
    const Recording::Header& header = g.scanned.header;
    if (header.kitVersion != KIT_VERSION)
        ReplayFails("made by kit version " + Shown(header.kitVersion) + ", this is version " +
                    std::string(KIT_VERSION));
    const std::string game = ThisGame(words);
    if (header.game != game)
        ReplayFails("a recording of " + Shown(header.game) + ", not of " + Shown(game));
    g.bytes.resize(g.scanned.wholeBytes);
    const std::string_view bytes(g.bytes);
    g.keys.Start(bytes);
    g.windowEvents.Start(bytes);
    g.clocks.Start(bytes);
    g.sounds.Start(bytes);
    g.files.Start(bytes);
    g.exists.Start(bytes);
    g.checkpoints.Start(bytes);
    std::atexit(FinishReplay);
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
    const std::string line = "GAMEKIT_REPLAY_SPEED: \"" + Shown(speed) +
                             "\" is no speed; it takes 1 (the recorded pace) or nothing (as fast as it can); "
                             "replaying as fast as it can\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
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
        EndProgram("GAMEKIT_RECORD and GAMEKIT_REPLAY: only one of them can be set", 1);
    const std::vector<std::string> words = Platform::ProgramWords();
    g.path = recording ? record : replay;
    if (recording) {
        if (!StartRecording(words))
            return;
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

void RecordKey(std::uint64_t observation, const Platform::KeyEvent& event)
{
    Append(Recording::Key{observation, event}, observation);
}

void RecordEndOfInput(std::uint64_t observation)
{
    Append(Recording::EndOfInput{observation}, observation);
}

std::uint64_t Observe()
{
    if (g.mode == Mode::Replay) {
        const std::uint64_t observation = ++g.observed;
        for (const Recording::Window& w : g.windowEvents.UpTo(observation)) {
            if (g.windowSink != nullptr)
                g.windowSink(w.event);
        }
        return observation;
    }
    std::lock_guard hold(g.writeLock);
    ++g.observed;
    JoinToldWindowEvents();
    return g.observed;
}

void ReadWaited()
{
    if (g.mode != Mode::Record)
        return;
    std::lock_guard hold(g.writeLock);
    JoinToldWindowEvents();
}

bool PastTheRecording(std::uint64_t observation)
{
    return g.scanned.ending == Recording::Ending::CutShort && observation > g.scanned.lastObservation;
}

void EndPastTheRecording()
{
    CutShort();
}

std::span<const Recording::Key> KeysUpTo(std::uint64_t observation)
{
    return g.keys.UpTo(observation);
}

void RecordWindowEvent(Recording::WindowEvent event)
{
    if (g.mode != Mode::Record)
        return;
    std::lock_guard hold(g.writeLock);
    if (g.toldWindow.size() < MAX_TOLD_WINDOW_EVENTS)
        g.toldWindow.push_back(event);
}

void SetWindowEventSink(void (*sink)(Recording::WindowEvent))
{
    g.windowSink = sink;
}

bool EndOfInputBy(std::uint64_t observation)
{
    return g.scanned.endOfInput && *g.scanned.endOfInput <= observation;
}

void WaitWithoutKey(std::uint64_t observation)
{
    if (const Recording::Key* next = g.keys.Peek())
        ReplayFails("the program waits for a key at observation " + std::to_string(observation) +
                    ", but the recording's next key comes at observation " + std::to_string(next->observation));
    if (g.scanned.ending == Recording::Ending::CutShort)
        CutShort();
}

bool ReplayClock(SysClock::DateTime& t)
{
    if (g.mode != Mode::Replay)
        return false;
    t = TakeNext(g.clocks, "reads the clock more often").time;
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
        WritePending();
    }
}

void Pause()
{
    if (g.mode == Mode::Live)
        return;
    ++g.pauses;
    if (g.mode == Mode::Replay) {
        VerifyCheckpoint();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - g.lastCheckpoint >= g.checkpointEvery) {
        g.lastCheckpoint = now;
        Append(Recording::Checkpoint{DigestsNow()});
    }
    FlushRecording();
}

void NoteOutput(std::string_view bytes)
{
    if (g.mode == Mode::Live)
        return;
    g.consoleBytes += bytes.size();
    g.consoleDigest = Recording::FileDigest(bytes, g.consoleDigest);
}

const std::vector<std::string>* ReplayedArguments()
{
    return g.mode == Mode::Replay ? &g.scanned.header.arguments : nullptr;
}

std::optional<bool> ReplayedUtf8()
{
    if (g.mode != Mode::Replay)
        return std::nullopt;
    return g.scanned.utf8;
}

std::optional<bool> ReplayedInputIsTerminal()
{
    if (g.mode != Mode::Replay)
        return std::nullopt;
    return g.scanned.terminalInput;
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
    const std::string shown = Shown(now.name);
    const Recording::File recorded = TakeNext(g.files, "opens more files (" + shown + ")");
    if (recorded.name != now.name)
        ReplayFails("the program opens " + shown + " where the recording opened " + Shown(recorded.name));
    const std::string differs = shown + " differs from the recorded file: ";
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
    const std::string shown = Shown(name);
    const Recording::Exists recorded = TakeNext(g.exists, "asks after more files (" + shown + ")");
    if (recorded.name != name)
        ReplayFails("the program asks after " + shown + " where the recording asked after " +
                    Shown(recorded.name));
    if (recorded.exists != exists)
        ReplayFails(shown + " differs from the recorded file: " +
                    (exists ? "it is there now, the recorded session found none"
                            : "it is missing now, the recorded session found it"));
}

std::optional<bool> ReplayedSound()
{
    if (g.mode != Mode::Replay)
        return std::nullopt;
    return TakeNext(g.sounds, "plays more sounds").played;
}

void RecordSound(bool played)
{
    if (g.mode == Mode::Record)
        Append(Recording::Sound{played});
}

} // namespace Kit::Session

namespace Kit::SessionTesting {

void SetCheckpointInterval(std::chrono::milliseconds interval)
{
    Session::g.checkpointEvery = interval;
}

} // namespace Kit::SessionTesting
