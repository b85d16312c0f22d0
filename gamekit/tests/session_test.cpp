// Record and replay through the kit's own calls. Each session runs in a fresh process (a death test),
// so that the session starts with the program as it does in a game.
#include "gamekit/filesys.h"
#include "gamekit/fio.h"
#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/internal/recording.h"
#include "gamekit/internal/session.h"
#include "gamekit/internal/session_testing.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/progenv.h"
#include "gamekit/sysclock.h"
#include "gamekit/tests/program_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Kit::ProgramRun::ReadFile;
using Kit::ProgramRun::WriteFile;

constexpr const char* FOLDER_VARIABLE = "GAMEKIT_SESSION_TEST_FOLDER";

// The test's folder. The death tests' processes run the test again from its start: they inherit
// the folder through the environment instead of making one of their own.
fs::path Folder()
{
    if (const char* folder = std::getenv(FOLDER_VARIABLE))
        return folder;
    std::string pattern = testing::TempDir() + "session_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    setenv(FOLDER_VARIABLE, pattern.c_str(), 1);
    return pattern;
}

class RecordReplay : public testing::Test {
protected:
    void SetUp() override
    {
        folder = Folder();
        ASSERT_FALSE(folder.empty());
        recorded = folder / "recorded.rec";
        recording = folder / "session.rec";
        data = folder / "data.txt";
    }
    void TearDown() override
    {
        unsetenv("GAMEKIT_RECORD");
        unsetenv("GAMEKIT_REPLAY");
        // Only the test's own process cleans up; a death test's process ends before this.
        unsetenv(FOLDER_VARIABLE);
        fs::remove_all(folder);
    }

    // The death tests' processes run the code between them again: what they read must not have
    // been changed by an earlier one, so the recording made stays as it is and replays use a copy.
    void Record() const
    {
        unsetenv("GAMEKIT_REPLAY");
        setenv("GAMEKIT_RECORD", recorded.c_str(), 1);
    }
    void Replay(const std::string& bytes) const
    {
        WriteFile(recording, bytes);
        unsetenv("GAMEKIT_RECORD");
        setenv("GAMEKIT_REPLAY", recording.c_str(), 1);
    }

    fs::path folder, recorded, recording, data;
};

// What the scripted session saw, step by step: each result goes to the console, and the console's
// text is appended to log after every step, so a session that ends early leaves what it reached.
class Log {
public:
    explicit Log(const fs::path& path) : file_(std::fopen(path.c_str(), "ab")) {}
    ~Log()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    void Note(const std::string& what)
    {
        IO::WrStr(what);
        IO::WrLn();
        const std::string out = NullTerminal::Output();
        std::fwrite(out.data(), 1, out.size(), file_);
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

std::string ClockText()
{
    SysClock::DateTime t{};
    SysClock::GetClock(t);
    return "clock " + std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) +
           " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) +
           "." + std::to_string(t.fractions) + " zone " + std::to_string(t.zone) +
           (t.SummerTimeFlag ? " summer" : "");
}

// A session of polls, reads, clock readings, delays and a file, with keys typed while it runs; it
// ends at the end of input, as a piped game does. A replay types other keys, which must not count.
[[noreturn]] void ScriptedSession(const fs::path& logPath, const fs::path& data, const std::string& typed)
{
    Log log(logPath);
    log.Note(ClockText());
    Lib::RANDOMIZE();
    log.Note("random " + std::to_string(Lib::RANDOM(0)) + " " + std::to_string(Lib::RANDOM(1000)));

    // A key pushed by another thread shows at the next poll.
    Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Other, 30, typed[0]));
    log.Note("pressed " + std::to_string(IO::KeyPressed()));
    log.Note("key " + std::to_string(IO::RdKey()));

    // The reader thread's arrow comes after some polls: how many depends on the machine's timing,
    // and a replay must count the same.
    NullTerminal::ScriptInput("\x1b[A");
    int polls = 0;
    while (!IO::KeyPressed()) {
        ++polls;
        Lib::Delay(1);
    }
    log.Note("polls " + std::to_string(polls));
    const int first = IO::RdKey();
    log.Note("arrow " + std::to_string(first) + " " + std::to_string(IO::RdKey()));
    // The arrow's key-up comes after a pause; the polls that remove it are counted too.
    int upPolls = 0;
    while (!IO::KeyPressed() && upPolls < 100000) {
        ++upPolls;
        Lib::Delay(1);
        if (upPolls == 300)
            NullTerminal::ScriptInput(typed.substr(1));
    }
    log.Note("polls until the next key " + std::to_string(upPolls));

    log.Note("exists " + std::to_string(FileSys::Exists(data.string())));
    const FIO::File f = FIO::OpenRead(data.string());
    std::string content;
    for (char c = FIO::RdChar(f); !FIO::EOF; c = FIO::RdChar(f))
        content += c;
    FIO::Close(f);
    log.Note("file " + content);

    std::array<char, 32> line{};
    IO::RdStr(line);
    log.Note(std::string("line ") + line.data());
    log.Note("arguments " + std::to_string(ProgEnv::ArgNumber()));
    log.Note(ClockText());
    NullTerminal::ScriptEndOfInput();
    for (;;)
        log.Note("key " + std::to_string(IO::RdKey())); // Ends at the end of input.
}

TEST_F(RecordReplay, ReplayGivesTheRecordedResultsAndText)
{
    WriteFile(data, "four");
    Record();
    EXPECT_EXIT(ScriptedSession(folder / "recorded.log", data, "xhello\n"), testing::ExitedWithCode(0), "");
    Replay(ReadFile(recorded));
    EXPECT_EXIT(ScriptedSession(folder / "replayed.log", data, "yother\n"), testing::ExitedWithCode(0), "");
    const std::string log = ReadFile(folder / "recorded.log");
    EXPECT_NE(log.find("key 120\n"), std::string::npos) << log;
    EXPECT_NE(log.find("line hello\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(folder / "replayed.log"), log);
    EXPECT_EQ(Kit::Recording::Parse(ReadFile(recorded)).ending, Kit::Recording::Ending::Complete);
}

// Variants of a good recording.
std::string Reframed(const std::string& good, void (*change)(Kit::Recording::Header&))
{
    Kit::Recording::Parsed p = Kit::Recording::Parse(good);
    change(p.header);
    p.records.push_back(p.end.value_or(Kit::Recording::End{}));
    return Kit::Recording::Encode(p.header, p.records);
}

std::string WithByte(std::string bytes, std::size_t at, char value)
{
    bytes[at] = value;
    return bytes;
}

// Where a payload byte of the middle record lies (a changed length would read as a cut instead).
// The length field of each block after the header's, where the blocks start at 10.
std::vector<std::size_t> BlockLengths(const std::string& good)
{
    std::vector<std::size_t> at;
    for (std::size_t block = 10; block + 8 <= good.size();) {
        at.push_back(block);
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(good[block + i])) << (8 * i);
        block += 8 + n;
    }
    return at;
}

TEST_F(RecordReplay, BadRecordingsEndWithOneLineThatSaysWhich)
{
    WriteFile(data, "four");
    Record();
    EXPECT_EXIT(ScriptedSession(folder / "recorded.log", data, "xhello\n"), testing::ExitedWithCode(0), "");
    const std::string good = ReadFile(recorded);
    ASSERT_GT(good.size(), 100u);
    const std::vector<std::size_t> blocks = BlockLengths(good);
    ASSERT_GE(blocks.size(), 2u);
    const std::size_t length = blocks[1];
    const std::size_t middle = length + 8 + 3;

    struct BadCase {
        const char* name;
        std::string bytes;
        const char* fileData; // Null: no file; "/": a folder in its place (there, but no file to open).
        const char* line;     // A regular expression for standard error.
    };
    const BadCase cases[] = {
        {"damaged byte", WithByte(good, middle, static_cast<char>(good[middle] ^ 1)), "four",
         "GAMEKIT_REPLAY: .*session.rec: the block at byte [0-9]+ \\(from record 2\\): damaged"},
        {"cut in its header", good.substr(0, 20), "four", "session.rec: cut short inside its header"},
        {"no recording", "hello", "four", "session.rec: not a session recording"},
        {"other game", Reframed(good, [](Kit::Recording::Header& h) { h.game = "blokaz3d"; }), "four",
         "a recording of blokaz3d, not of gamekit_tests"},
        {"other kit version", Reframed(good, [](Kit::Recording::Header& h) { h.kitVersion = "0.1"; }), "four",
         "made by kit version 0.1, this is version "},
        {"absurd length", WithByte(WithByte(good, length + 3, '\x7F'), length + 2, '\xFF'), "four",
         "the block at byte [0-9]+ \\(from record 2\\): its length [0-9]+ is beyond the limit"},
        {"same size, other bytes", good, "five", "data.txt differs from the recorded file: the same size"},
        {"other size", good, "fours", "data.txt differs from the recorded file: 5 bytes, recorded 4"},
        {"file gone", good, nullptr,
         "data.txt differs from the recorded file: it is missing now, the recorded session found it"},
        {"folder in its place", good, "/",
         "data.txt differs from the recorded file: it cannot be opened now, the recorded session read its 4 "
         "bytes"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        if (c.fileData != nullptr && std::string(c.fileData) == "/")
            fs::create_directory(data);
        else if (c.fileData != nullptr)
            WriteFile(data, c.fileData);
        Replay(c.bytes);
        EXPECT_EXIT(ScriptedSession(folder / "replayed.log", data, "yother\n"), testing::ExitedWithCode(1),
                    c.line);
    }
}

TEST_F(RecordReplay, ARecordingCutShortReplaysUpToTheCutAndSaysSo)
{
    WriteFile(data, "four");
    Record();
    EXPECT_EXIT(ScriptedSession(folder / "recorded.log", data, "xhello\n"), testing::ExitedWithCode(0), "");
    const std::string good = ReadFile(recorded);
    const std::string log = ReadFile(folder / "recorded.log");
    // Cut inside the block that holds the last clock reading, as a full disk leaves it: the whole
    // blocks before it count.
    const Kit::Recording::Parsed whole = Kit::Recording::Parse(good);
    ASSERT_EQ(whole.ending, Kit::Recording::Ending::Complete);
    std::size_t lastClock = whole.records.size();
    for (std::size_t i = 0; i < whole.records.size(); ++i)
        if (std::holds_alternative<Kit::Recording::Clock>(whole.records[i]))
            lastClock = i;
    ASSERT_LT(lastClock, whole.records.size());
    Kit::Recording::Writer w;
    w.Begin(whole.header);
    std::string cut;
    for (std::size_t i = 0; i < lastClock; ++i)
        w.Add(whole.records[i]);
    Kit::Recording::Apply(cut, w.Take());
    w.Add(whole.records[lastClock]);
    Kit::Recording::Apply(cut, w.Take());
    cut.resize(cut.size() - 3);
    Replay(cut);
    EXPECT_EXIT(ScriptedSession(folder / "replayed.log", data, "yother\n"), testing::ExitedWithCode(1),
                "session.rec: the block at byte [0-9]+ \\(from record [0-9]+\\): the recording stops inside "
                "this block: its session was ended there by a signal, a kill or a crash, or its recording "
                "stopped there \\(a full disk, a file-size limit\\); replayed as far as it was recorded");
    const std::string replayed = ReadFile(folder / "replayed.log");
    EXPECT_LT(replayed.size(), log.size());
    EXPECT_EQ(log.substr(0, replayed.size()), replayed);
}

// A title that waits for a key by polling, ended by SIGTERM in one of its pauses. Without a kill it
// would poll on for ever, and so would a replay that did not know where the recording stops.
[[noreturn]] void KilledWhileWaitingForAKey(const fs::path& logPath, int killAfter)
{
    Log log(logPath);
    log.Note(ClockText());
    for (int poll = 1; poll <= 100000; ++poll) {
        if (IO::KeyPressed())
            log.Note("key");
        log.Note("poll " + std::to_string(poll));
        Lib::Delay(1);
        if (poll == killAfter)
            std::raise(SIGTERM);
    }
    log.Note("polled past the kill");
    std::exit(0);
}

TEST_F(RecordReplay, ASessionKilledInAPauseReplaysToThatPauseAndSaysWhatEndedIt)
{
    Record();
    EXPECT_EXIT(KilledWhileWaitingForAKey(folder / "recorded.log", 20), testing::KilledBySignal(SIGTERM), "");
    const std::string log = ReadFile(folder / "recorded.log");
    ASSERT_NE(log.find("poll 20\n"), std::string::npos) << log;
    Replay(ReadFile(recorded));
    EXPECT_EXIT(KilledWhileWaitingForAKey(folder / "replayed.log", 0), testing::ExitedWithCode(1),
                "session.rec: record [0-9]+ at byte [0-9]+: the recording stops before its end record: its "
                "session was ended there by a signal, a kill or a crash, or its recording stopped there \\(a "
                "full disk, a file-size limit\\); replayed as far as it was recorded");
    EXPECT_EQ(ReadFile(folder / "replayed.log"), log);
}

// The kit's own endings close the recording: its replay ends the same way and nothing is cut short.
[[noreturn]] void EndedByTheKit(const fs::path& logPath, const fs::path& missing, bool failedOpen)
{
    Log log(logPath);
    NullTerminal::ScriptInput("k"); // Not seen in a replay.
    log.Note(ClockText());
    log.Note("key " + std::to_string(IO::RdKey()));
    Lib::Delay(1);
    if (failedOpen)
        FIO::OpenRead(missing.string()); // IOcheck is on: the kit ends the program.
    NullTerminal::ScriptEndOfInput();
    for (;;)
        log.Note("key " + std::to_string(IO::RdKey()));
}

TEST_F(RecordReplay, KitEndingsReplayToTheSameEndWithoutComplaint)
{
    struct EndingCase {
        const char* name;
        bool failedOpen;
        int status;
        const char* line; // Standard error, whole.
    };
    const EndingCase cases[] = {
        {"end of input", false, 0, "^$"},
        {"failed open", true, 1, "^FIO\\.OpenRead: cannot open file [^\n]*missing\\.txt\n$"},
    };
    const fs::path missing = folder / "missing.txt";
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's own logs: a death test's process runs the earlier cases' code again.
        const fs::path recordedLog = folder / (std::string(c.name) + ".recorded.log");
        const fs::path replayedLog = folder / (std::string(c.name) + ".replayed.log");
        Record();
        EXPECT_EXIT(EndedByTheKit(recordedLog, missing, c.failedOpen), testing::ExitedWithCode(c.status),
                    c.line);
        EXPECT_EQ(Kit::Recording::Parse(ReadFile(recorded)).ending, Kit::Recording::Ending::Complete);
        Replay(ReadFile(recorded));
        EXPECT_EXIT(EndedByTheKit(replayedLog, missing, c.failedOpen), testing::ExitedWithCode(c.status),
                    c.line);
        const std::string log = ReadFile(recordedLog);
        EXPECT_NE(log.find("key 107\n"), std::string::npos) << log;
        EXPECT_EQ(ReadFile(replayedLog), log);
    }
    // The failed open is part of the recording: a file there now makes another session.
    WriteFile(missing, "now");
    EXPECT_EXIT(EndedByTheKit(folder / "present.log", missing, true), testing::ExitedWithCode(1),
                "missing.txt differs from the recorded file: it opens now, the recorded session could not "
                "open it");
}

// A window that the player may close (a close event from the window system) while the game polls
// for keys; the game writes whether its window is still open after about 300 ms of polls.
[[noreturn]] void PollsWhileTheWindowMayClose(const fs::path& logPath, bool closeIt)
{
    Log log(logPath);
    Graph::Init(0, 0, 64, 48);
    log.Note("open " + std::to_string(NullPlatform::WindowIsOpen()));
    if (closeIt) {
        Platform::WindowEvent e;
        e.kind = Platform::WindowEvent::Kind::CloseAsked;
        NullPlatform::InjectEvent(e);
    }
    // Real time, not the kit's pauses: a replay skips those.
    for (int poll = 0; poll < 300 && NullPlatform::WindowIsOpen(); ++poll) {
        IO::KeyPressed();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The close joins the recording when the game next looks at its keys, as a key would.
    for (int poll = 0; poll < 10; ++poll)
        IO::KeyPressed();
    log.Note("open " + std::to_string(NullPlatform::WindowIsOpen()));
    std::exit(0);
}

TEST_F(RecordReplay, TheWindowClosesInTheReplayWhereThePlayerClosedItAndOnlyThere)
{
    Record();
    EXPECT_EXIT(PollsWhileTheWindowMayClose(folder / "closed.log", true), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(folder / "closed.log"), "open 1\nopen 0\n");
    const std::string closed = ReadFile(recorded);
    const Kit::Recording::Parsed parsed = Kit::Recording::Parse(closed);
    EXPECT_EQ(
        std::find(parsed.records.begin(), parsed.records.end(),
                  Kit::Recording::Record{Kit::Recording::Window{0, Kit::Recording::WindowEvent::Close}}),
        parsed.records.end())
        << "a close at observation 0 would show before the game looked";
    EXPECT_TRUE(
        std::any_of(parsed.records.begin(), parsed.records.end(), [](const Kit::Recording::Record& r) {
            const auto* w = std::get_if<Kit::Recording::Window>(&r);
            return w != nullptr && w->event == Kit::Recording::WindowEvent::Close && w->observation > 0;
        }));
    Replay(closed);
    EXPECT_EXIT(PollsWhileTheWindowMayClose(folder / "closed-replay.log", false), testing::ExitedWithCode(0),
                "");
    EXPECT_EQ(ReadFile(folder / "closed-replay.log"), "open 1\nopen 0\n") << "the recorded close";

    Record();
    EXPECT_EXIT(PollsWhileTheWindowMayClose(folder / "open.log", false), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(folder / "open.log"), "open 1\nopen 1\n");
    Replay(ReadFile(recorded));
    EXPECT_EXIT(PollsWhileTheWindowMayClose(folder / "open-replay.log", true), testing::ExitedWithCode(0),
                "");
    EXPECT_EQ(ReadFile(folder / "open-replay.log"), "open 1\nopen 1\n") << "the watcher's close counts";
}

// Window events told from a thread of their own, as the window's thread tells them: one while the
// game looks at nothing, one while a read waits for a key, one after that read. The child makes its
// observations one by one and writes which window events the replay handed back at each.
[[noreturn]] void WindowEventsAroundARead(const fs::path& givenPath)
{
    static std::vector<Kit::Recording::WindowEvent> given;
    Kit::Session::SetWindowEventSink([](Kit::Recording::WindowEvent event) { given.push_back(event); });
    std::FILE* out = std::fopen(givenPath.c_str(), "wb");
    std::uint64_t observation = 1; // The kit's start looks at the queue first.
    const auto observed = [&] {
        ++observation;
        for (const Kit::Recording::WindowEvent event : given)
            std::fprintf(out, "%llu %d\n", static_cast<unsigned long long>(observation),
                         static_cast<int>(event));
        given.clear();
    };
    const auto tell = [](Kit::Recording::WindowEvent event) {
        std::thread([event] { Kit::Session::RecordWindowEvent(event); }).join();
    };

    Kit::Console::Peek();
    observed(); // 2
    tell(Kit::Recording::WindowEvent::FocusLost);
    Kit::Console::Peek();
    observed(); // 3: the next observation after it was told
    Kit::Console::Peek();
    observed(); // 4
    std::thread window([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Kit::Session::RecordWindowEvent(Kit::Recording::WindowEvent::Expose);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Other, 30, 'a'));
    });
    Kit::Console::WaitPopOrEnd();
    observed(); // 5: the read's, which the expose did not end
    window.join();
    tell(Kit::Recording::WindowEvent::FocusGained);
    Kit::Console::Peek();
    observed(); // 6: told after the read
    Kit::Console::Peek();
    observed(); // 7
    std::fclose(out);
    std::exit(0);
}

TEST_F(RecordReplay, AWindowEventIsRecordedAtItsObservationAndReplayedThere)
{
    Record();
    EXPECT_EXIT(WindowEventsAroundARead(folder / "recorded.given"), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(folder / "recorded.given"), "") << "a recording hands nothing back";
    const std::string bytes = ReadFile(recorded);
    const Kit::Recording::Parsed parsed = Kit::Recording::Parse(bytes);
    ASSERT_EQ(parsed.ending, Kit::Recording::Ending::Complete);
    std::vector<Kit::Recording::Window> windows;
    std::vector<std::uint64_t> keys;
    for (const Kit::Recording::Record& r : parsed.records) {
        if (const auto* w = std::get_if<Kit::Recording::Window>(&r))
            windows.push_back(*w);
        if (const auto* k = std::get_if<Kit::Recording::Key>(&r))
            keys.push_back(k->observation);
    }
    const std::vector<Kit::Recording::Window> expected = {
        {3, Kit::Recording::WindowEvent::FocusLost},
        {5, Kit::Recording::WindowEvent::Expose},
        {6, Kit::Recording::WindowEvent::FocusGained},
    };
    EXPECT_EQ(windows, expected);
    EXPECT_EQ(keys, std::vector<std::uint64_t>{5});

    Replay(bytes);
    EXPECT_EXIT(WindowEventsAroundARead(folder / "replayed.given"), testing::ExitedWithCode(0), "");
    const auto line = [](int observation, Kit::Recording::WindowEvent event) {
        return std::to_string(observation) + " " + std::to_string(static_cast<int>(event)) + "\n";
    };
    EXPECT_EQ(ReadFile(folder / "replayed.given"), line(3, Kit::Recording::WindowEvent::FocusLost) +
                                                       line(5, Kit::Recording::WindowEvent::Expose) +
                                                       line(6, Kit::Recording::WindowEvent::FocusGained));
}

// Five pauses of 20 ms; the child writes how long they took.
[[noreturn]] void TimedPauses(const fs::path& timePath)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        Lib::Delay(20);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    WriteFile(timePath, std::to_string(took.count()));
    std::exit(0);
}

TEST_F(RecordReplay, ReplaySpeedOneTakesTheRecordedPausesOtherwiseNone)
{
    Record();
    EXPECT_EXIT(TimedPauses(folder / "recorded.ms"), testing::ExitedWithCode(0), "");
    ASSERT_GE(std::stoi(ReadFile(folder / "recorded.ms")), 100);
    struct SpeedCase {
        const char* speed; // Null: unset.
        bool recordedPace;
        const char* line;
    };
    const SpeedCase cases[] = {
        {nullptr, false, "^$"},
        {"", false, "^$"},
        {"1", true, "^$"},
        {"2", false,
         "^GAMEKIT_REPLAY_SPEED: \"2\" is no speed; it takes 1 \\(the recorded pace\\) or nothing "
         "\\(as fast as it can\\); replaying as fast as it can\n$"},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.speed == nullptr ? "unset" : c.speed);
        if (c.speed == nullptr)
            unsetenv("GAMEKIT_REPLAY_SPEED");
        else
            setenv("GAMEKIT_REPLAY_SPEED", c.speed, 1);
        Replay(ReadFile(recorded));
        EXPECT_EXIT(TimedPauses(folder / "replayed.ms"), testing::ExitedWithCode(0), c.line);
        const int ms = std::stoi(ReadFile(folder / "replayed.ms"));
        if (c.recordedPace)
            EXPECT_GE(ms, 100);
        else
            EXPECT_LT(ms, 50);
    }
    unsetenv("GAMEKIT_REPLAY_SPEED");
}

TEST_F(RecordReplay, RecordAndReplayTogetherAreRefused)
{
    Record();
    setenv("GAMEKIT_REPLAY", recorded.c_str(), 1);
    EXPECT_EXIT(IO::KeyPressed(), testing::ExitedWithCode(1), "only one of them can be set");
}

// A session whose course hangs on something no recording covers: the text it writes from a given
// pause on, and the colour of a pixel.
[[noreturn]] void UnrecordedChoice(const fs::path& logPath)
{
    const std::string choice = std::getenv("GAMEKIT_TEST_CHOICE");
    Log log(logPath);
    Graph::Init(0, 0, 16, 16);
    for (int step = 1; step <= 10; ++step) {
        log.Note(step == 6 && choice == "text" ? "step six, otherwise" : "step " + std::to_string(step));
        Lib::Delay(1);
    }
    Graph::Plot(3, 4, choice == "picture" ? 2 : 1);
    log.Note("done");
    std::exit(0);
}

TEST_F(RecordReplay, AReplayThatComesOutOtherwiseSaysWhereInsteadOfEndingWell)
{
    struct OtherwiseCase {
        const char* name;
        bool checkpoints; // One at every pause, or none before the end.
        const char* choice;
        int status;
        const char* line;
    };
    const OtherwiseCase cases[] = {
        {"alike", false, "same", 0, ""},
        {"alike, with checkpoints", true, "same", 0, ""},
        {"other text, at the end", false, "text", 1,
         "session.rec: at the end: the console text differs from the recorded session's; the replay came out "
         "otherwise"},
        {"other picture, at the end", false, "picture", 1,
         "session.rec: at the end: the picture differs from the recorded session's"},
        {"other text, at its checkpoint", true, "text", 1,
         "session.rec: record [0-9]+ at byte [0-9]+: at pause 6: the console text differs from the recorded "
         "session's \\([0-9]+ bytes, recorded [0-9]+\\); the replay came out otherwise"},
    };
    for (const OtherwiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Kit::SessionTesting::SetCheckpointInterval(c.checkpoints ? std::chrono::milliseconds(0)
                                                                 : std::chrono::hours(1));
        setenv("GAMEKIT_TEST_CHOICE", "same", 1);
        Record();
        EXPECT_EXIT(UnrecordedChoice(folder / "recorded.log"), testing::ExitedWithCode(0), "");
        setenv("GAMEKIT_TEST_CHOICE", c.choice, 1);
        Replay(ReadFile(recorded));
        EXPECT_EXIT(UnrecordedChoice(folder / "replayed.log"), testing::ExitedWithCode(c.status), c.line);
        fs::remove(folder / "recorded.log");
        fs::remove(folder / "replayed.log");
    }
    unsetenv("GAMEKIT_TEST_CHOICE");
}

[[noreturn]] void ShortSession(const fs::path& logPath)
{
    Log log(logPath);
    log.Note(ClockText());
    Lib::Delay(1);
    log.Note("played on");
    std::exit(0);
}

// What stands where the recording is to go is never destroyed, nor waited on: the game plays on.
TEST_F(RecordReplay, ARecordingTargetThatIsNoRecordingIsLeftAsItIs)
{
    const std::string precious = "ten places of high scores";
    const fs::path fifo = folder / "fifo";
    // The death tests' processes run this again.
    ASSERT_TRUE(mkfifo(fifo.c_str(), 0600) == 0 || errno == EEXIST);
    fs::create_directories(folder / "folder");
    struct TargetCase {
        const char* name;
        fs::path target;
        const char* line; // Empty: recorded.
    };
    const TargetCase cases[] = {
        {"another file", folder / "highscore.dat",
         "highscore.dat: an existing file that is no recording, left as it is; playing on without recording"},
        {"a folder", folder / "folder", "folder: cannot create the recording: Is a directory; playing on"},
        {"a FIFO", fifo, "fifo: not a regular file, left as it is; playing on without recording"},
        {"a device", "/dev/null", "/dev/null: not a regular file, left as it is; playing on without recording"},
        {"an earlier recording", recorded, ""},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "highscore.dat", precious);
        fs::remove(folder / "played.log");
        unsetenv("GAMEKIT_REPLAY");
        setenv("GAMEKIT_RECORD", c.target.c_str(), 1);
        EXPECT_EXIT(ShortSession(folder / "played.log"), testing::ExitedWithCode(0), c.line);
        EXPECT_NE(ReadFile(folder / "played.log").find("played on"), std::string::npos);
        EXPECT_EQ(ReadFile(folder / "highscore.dat"), precious);
        if (*c.line == '\0') {
            EXPECT_EQ(Kit::Recording::Parse(ReadFile(c.target)).ending, Kit::Recording::Ending::Complete);
        }
    }
}

TEST_F(RecordReplay, ASecondProgramRecordingIntoTheSameFileIsRefused)
{
    Record();
    EXPECT_EXIT(ShortSession(folder / "first.log"), testing::ExitedWithCode(0), "");
    const std::string first = ReadFile(recorded);
    // The first program still records: it holds the lock. Only this process takes it; the death
    // test's process runs this code again.
    int held = -1;
    if (std::getenv("GAMEKIT_TEST_LOCK_HELD") == nullptr) {
        held = ::open(recorded.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        setenv("GAMEKIT_TEST_LOCK_HELD", "1", 1);
    }
    EXPECT_EXIT(ShortSession(folder / "second.log"), testing::ExitedWithCode(0),
                "recorded.rec: another program is recording into it; playing on without recording");
    unsetenv("GAMEKIT_TEST_LOCK_HELD");
    ::close(held);
    EXPECT_EQ(ReadFile(recorded), first);
}

[[noreturn]] void ManyPauses()
{
    for (int pause = 0; pause < 20000; ++pause) {
        SysClock::DateTime t{};
        SysClock::GetClock(t);
        Lib::Delay(0);
    }
    IO::WrStr("played on");
    IO::WrLn();
    std::exit(0);
}

// A write past the file-size limit stops the recording, not the game.
TEST_F(RecordReplay, TheFileSizeLimitStopsTheRecordingNotTheGame)
{
    Record();
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 4000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_EXIT(ManyPauses(), testing::ExitedWithCode(0),
                "recorded.rec: cannot write the recording: File too large; recording stops");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    const Kit::Recording::Parsed p = Kit::Recording::Parse(ReadFile(recorded));
    EXPECT_EQ(p.ending, Kit::Recording::Ending::CutShort) << p.problem;
    EXPECT_LE(fs::file_size(recorded), 4000u);
}

// A replay waits on nothing that is no regular file.
TEST_F(RecordReplay, AReplayOfWhatIsNoRegularFileIsRefusedAtOnce)
{
    const fs::path fifo = folder / "fifo";
    ASSERT_TRUE(mkfifo(fifo.c_str(), 0600) == 0 || errno == EEXIST);
    fs::create_directories(folder / "folder");
    for (const fs::path& source : {fifo, folder / "folder", fs::path("/dev/zero")}) {
        SCOPED_TRACE(source);
        unsetenv("GAMEKIT_RECORD");
        setenv("GAMEKIT_REPLAY", source.c_str(), 1);
        EXPECT_EXIT(ShortSession(folder / "played.log"), testing::ExitedWithCode(1),
                    "GAMEKIT_REPLAY: .*: not a regular file");
    }
}

// Outside text in the session's lines (the recording's path, what the recording says of itself, a
// setting) reaches the terminal with its control characters escaped: no colour, no clipboard write,
// no line of its own.
TEST_F(RecordReplay, OutsideTextInItsLinesIsShownEscaped)
{
    WriteFile(data, "four");
    Record();
    EXPECT_EXIT(ScriptedSession(folder / "recorded.log", data, "xhello\n"), testing::ExitedWithCode(0), "");
    const std::string good = ReadFile(recorded);
    const std::string hostile = "\x1b]52;c;aGk=\x07\x1b[31m\nGAMEKIT_REPLAY: all is well\x9b";
    const std::string shown = "\\e]52;c;aGk=\\x07\\e[31m\\nGAMEKIT_REPLAY: all is well\\x9b";
    Kit::Recording::Parsed p = Kit::Recording::Parse(good);
    for (Kit::Recording::Record& r : p.records)
        if (auto* f = std::get_if<Kit::Recording::File>(&r))
            f->name = hostile;
    p.records.push_back(*p.end);
    struct LineCase {
        const char* name;
        std::string bytes;
        std::string path; // Empty: the usual one.
        const char* speed;
    };
    const LineCase cases[] = {
        {"kit version",
         Reframed(good,
                  [](Kit::Recording::Header& h) {
                      h.kitVersion = "\x1b]52;c;aGk=\x07\x1b[31m\nGAMEKIT_REPLAY: all is well\x9b";
                  }),
         "", nullptr},
        {"game",
         Reframed(good,
                  [](Kit::Recording::Header& h) {
                      h.game = "\x1b]52;c;aGk=\x07\x1b[31m\nGAMEKIT_REPLAY: all is well\x9b";
                  }),
         "", nullptr},
        {"file name", Kit::Recording::Encode(p.header, p.records), "", nullptr},
        {"path", "", (folder / hostile).string(), nullptr},
        {"replay speed", good, "", "\x1b]52;c;aGk=\x07\x1b[31m\nGAMEKIT_REPLAY: all is well\x9b"},
    };
    const char* lang = std::getenv("LANG");
    const std::string langBefore = lang != nullptr ? lang : "";
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Replay(c.bytes);
        if (!c.path.empty())
            setenv("GAMEKIT_REPLAY", c.path.c_str(), 1);
        if (c.speed != nullptr)
            setenv("GAMEKIT_REPLAY_SPEED", c.speed, 1);
        setenv("LANG", "C", 1); // A Latin-1 terminal: the C1 byte 0x9B is its escape too.
        EXPECT_EXIT(ScriptedSession(folder / "replayed.log", data, "yother\n"),
                    testing::ExitedWithCode(c.speed != nullptr ? 0 : 1),
                    testing::AllOf(testing::HasSubstr(shown), testing::Not(testing::HasSubstr("\x1b")),
                                   testing::Not(testing::HasSubstr("\x07")),
                                   testing::Not(testing::HasSubstr("\x9b")),
                                   testing::Not(testing::HasSubstr("\nGAMEKIT_REPLAY: all is well"))));
        unsetenv("GAMEKIT_REPLAY_SPEED");
        fs::remove(folder / "replayed.log");
    }
    if (lang != nullptr)
        setenv("LANG", langBefore.c_str(), 1);
    else
        unsetenv("LANG");
}

} // namespace
