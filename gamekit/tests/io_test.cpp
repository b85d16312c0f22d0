#include "gamekit/io.h"

#include "gamekit/graph.h"
#include "gamekit/internal/charset.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/ending.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/internal/terminalinput.h"
#include "gamekit/lib.h"
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/standardlib.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Platform::KeyEvent;
using Platform::VirtualKey;

constexpr std::uint32_t SHIFT = Platform::SHIFT_PRESSED;
constexpr std::uint32_t LCTRL = Platform::LEFT_CTRL_PRESSED;
constexpr std::uint32_t RCTRL = Platform::RIGHT_CTRL_PRESSED;
constexpr std::uint32_t LALT = Platform::LEFT_ALT_PRESSED;
constexpr std::uint32_t RALT = Platform::RIGHT_ALT_PRESSED;
constexpr std::uint32_t ENH = Platform::ENHANCED_KEY;
constexpr std::uint32_t LOCKS = Platform::NUMLOCK_ON | Platform::CAPSLOCK_ON | Platform::SCROLLLOCK_ON;

// A hung read fails the test instead of blocking the run.
constexpr unsigned WATCHDOG_SECONDS = 20;

KeyEvent Key(VirtualKey key, std::uint16_t scanCode, unsigned char character, std::uint32_t state = 0)
{
    return Kit::MakeKeyEvent(key, scanCode, character, state);
}

KeyEvent Char(unsigned char character, std::uint32_t state = 0)
{
    return Key(VirtualKey::Other, 30, character, state);
}

KeyEvent Up(KeyEvent event)
{
    event.keyDown = false;
    return event;
}

const KeyEvent ENTER = Key(VirtualKey::Enter, 28, '\r');
const KeyEvent BACKSPACE = Key(VirtualKey::Backspace, 14, 0x08);
const KeyEvent ARROW_UP = Key(VirtualKey::Up, 72, 0, ENH);
const KeyEvent SENTINEL = Char('z');

// Types text as a console would queue it: each key down, then up. "\n" is Enter, "\b" Backspace.
void Type(std::string_view text)
{
    for (char c : text) {
        const KeyEvent key = c == '\n' ? ENTER : c == '\b' ? BACKSPACE : Char(static_cast<unsigned char>(c));
        Kit::Console::Push(key);
        Kit::Console::Push(Up(key));
    }
}

class IOTest : public testing::Test {
protected:
    void SetUp() override
    {
        alarm(WATCHDOG_SECONDS);
        Kit::TerminalInput::Stop();
        NullTerminal::Reset();
        Kit::Console::Clear();
        (void)IO::KeyPressed(); // Starts the module and writes out what an earlier test left.
        Kit::TerminalInput::Start();
        Kit::Console::Clear();
        (void)NullTerminal::Output();
        IO::OK = true;
        IO::ChopOff = false;
        IO::PrefixChar = ' ';
        IO::SuffixChar = ' ';
        IO::Prompt = false;
        IO::RdLnOnWr = false;
    }
    void TearDown() override { alarm(0); }

    // What the calls wrote (WrLn writes the output out; its line end is taken off again).
    static std::string Written(const std::function<void()>& write)
    {
        write();
        IO::WrLn();
        std::string out = NullTerminal::Output();
        EXPECT_FALSE(out.empty());
        if (!out.empty())
            out.pop_back();
        return out;
    }
};

// ---------------------------------------------------------------------------------------------------
// Keys

struct KeyCase {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<int> codes; // RdKey's results; every case ends with a sentinel key after them.
};

const KeyCase KEY_CASES[] = {
    {"arrow Up", {ARROW_UP}, {0, 72}},
    {"F1", {Key(VirtualKey::F1, 59, 0)}, {0, 59}},
    {"Enter", {ENTER}, {13}},
    {"keypad Enter", {Key(VirtualKey::Enter, 28, '\r', ENH)}, {13}},
    {"Enter whose character is a line feed", {Key(VirtualKey::Enter, 28, '\n')}, {13}},
    {"Escape", {Key(VirtualKey::Escape, 1, 27)}, {27}},
    {"Escape without a character", {Key(VirtualKey::Escape, 1, 0)}, {27}},
    {"letter", {Char('a')}, {'a'}},
    {"Shift+letter", {Char('A', SHIFT)}, {'A'}},
    {"Shift alone is skipped", {Key(VirtualKey::Shift, 42, 0, SHIFT)}, {}},
    {"Shift+arrow is skipped", {Key(VirtualKey::Up, 72, 0, SHIFT | ENH)}, {}},
    {"Ctrl+Left", {Key(VirtualKey::Left, 75, 0, LCTRL | ENH)}, {0, 115}},
    {"Ctrl+A has no second code", {Char(1, LCTRL)}, {0}},
    {"Ctrl alone is skipped", {Key(VirtualKey::Control, 29, 0, LCTRL)}, {}},
    {"right Ctrl+Tab", {Key(VirtualKey::Tab, 15, '\t', RCTRL)}, {0, 148}},
    {"Ctrl+F2 and Ctrl+F9",
     {Key(VirtualKey::F2, 60, 0, LCTRL), Key(VirtualKey::F9, 67, 0, LCTRL)},
     {0, 95, 0, 102}},
    {"Ctrl+F1 has no second code", {Key(VirtualKey::F1, 59, 0, LCTRL)}, {0}},
    {"Alt+F9", {Key(VirtualKey::F9, 67, 0, LALT)}, {0, 112}},
    {"right Alt+Home", {Key(VirtualKey::Home, 71, 0, RALT | ENH)}, {0, 151}},
    {"Alt+Insert", {Key(VirtualKey::Insert, 82, 0, LALT | ENH)}, {0, 162}},
    {"Alt+letter has no second code", {Char('x', LALT)}, {0}},
    {"Alt alone is skipped", {Key(VirtualKey::Alt, 56, 0, LALT)}, {}},
    {"Caps Lock", {Key(VirtualKey::CapsLock, 58, 0, Platform::CAPSLOCK_ON)}, {0, 58}},
    {"lock states are ignored",
     {Char('a', LOCKS), Key(VirtualKey::Down, 80, 0, Platform::NUMLOCK_ON | ENH),
      Key(VirtualKey::Left, 75, 0, LCTRL | ENH | Platform::CAPSLOCK_ON)},
     {'a', 0, 80, 0, 115}},
    {"AltGr character (right Alt with left Ctrl)", {Char('@', RALT | LCTRL)}, {'@'}},
    {"Ctrl+Shift+arrow is skipped", {Key(VirtualKey::Up, 72, 0, LCTRL | SHIFT | ENH)}, {}},
    {"key-ups are skipped", {Up(Char('a')), Up(ARROW_UP)}, {}},
    {"one result per event whatever its repeat count",
     {[] {
         KeyEvent held = Char('a');
         held.repeatCount = 5;
         return held;
     }()},
     {'a'}},
};

TEST_F(IOTest, RdKeyTranslatesKeyEvents)
{
    for (const KeyCase& c : KEY_CASES) {
        SCOPED_TRACE(c.name);
        Kit::Console::Clear();
        for (const KeyEvent& e : c.events)
            Kit::Console::Push(e);
        Kit::Console::Push(SENTINEL);
        std::vector<int> codes;
        for (std::size_t i = 0; i <= c.codes.size(); ++i)
            codes.push_back(IO::RdKey());
        std::vector<int> expected = c.codes;
        expected.push_back('z');
        EXPECT_EQ(codes, expected);
    }
}

TEST_F(IOTest, SecondCodeComesAtOnceWhileKeyPressedSaysNothingWaits)
{
    Kit::Console::Push(ARROW_UP);
    Kit::Console::Push(Up(ARROW_UP));
    EXPECT_TRUE(IO::KeyPressed());
    EXPECT_EQ(IO::RdKey(), 0);
    EXPECT_FALSE(IO::KeyPressed()); // Removes the key-up.
    EXPECT_FALSE(IO::KeyPressed());
    Kit::Console::Push(SENTINEL);
    EXPECT_EQ(IO::RdKey(), 72);
    EXPECT_EQ(IO::RdKey(), 'z');
}

TEST_F(IOTest, KeyPressedCountsModifiersAndRemovesOneOtherEventPerCall)
{
    const KeyEvent shift = Key(VirtualKey::Shift, 42, 0, SHIFT);
    Kit::Console::Push(Up(Char('a')));
    Kit::Console::Push(Up(Char('b')));
    Kit::Console::Push(shift);
    Kit::Console::Push(Char('c'));
    EXPECT_FALSE(IO::KeyPressed());
    EXPECT_FALSE(IO::KeyPressed());
    EXPECT_TRUE(IO::KeyPressed());
    EXPECT_TRUE(IO::KeyPressed()); // A key-down stays.
    EXPECT_EQ(IO::RdKey(), 'c');   // Shift alone is skipped: RdKey waits for a real key.
    EXPECT_FALSE(IO::KeyPressed());
}

// ---------------------------------------------------------------------------------------------------
// Writing

struct WriteCase {
    const char* name;
    std::function<void()> write;
    std::string_view expected;
    std::optional<bool> ok; // What OK becomes; plain text writes leave it alone.
};

const WriteCase WRITE_CASES[] = {
    {"right-aligned card", [] { IO::WrCard(7, 3); }, "  7", true},
    {"left-aligned card", [] { IO::WrCard(7, -3); }, "7  ", true},
    {"card wider than its field", [] { IO::WrCard(1234, 2); }, "1234", true},
    {"largest card", [] { IO::WrCard(4294967295U, 0); }, "4294967295", true},
    {"card 0", [] { IO::WrCard(0, 1); }, "0", true},
    {"negative int", [] { IO::WrInt(-7, 4); }, "  -7", true},
    {"smallest int", [] { IO::WrInt(std::numeric_limits<std::int32_t>::min(), -12); }, "-2147483648 ", true},
    {"ChopOff",
     [] {
         IO::ChopOff = true;
         IO::WrCard(1234, 2);
     },
     "??", false},
    {"ChopOff on a left-aligned field",
     [] {
         IO::ChopOff = true;
         IO::WrStrAdj("abcd", -3);
     },
     "???", false},
    {"ChopOff leaves a fitting text",
     [] {
         IO::ChopOff = true;
         IO::WrCard(12, 2);
     },
     "12", true},
    {"PrefixChar",
     [] {
         IO::PrefixChar = '0';
         IO::WrCard(42, 5);
     },
     "00042", true},
    {"SuffixChar",
     [] {
         IO::SuffixChar = '.';
         IO::WrCard(42, -5);
     },
     "42...", true},
    {"width 0 writes the text unchanged", [] { IO::WrStrAdj("abc", 0); }, "abc", true},
    {"text ends at its first 0", [] { IO::WrStrAdj(std::string_view("ab\0cd", 5), 4); }, "  ab", true},
    {"WrStr ends at the first 0", [] { IO::WrStr(std::string_view("hi\0there", 8)); }, "hi", std::nullopt},
    {"WrChar",
     [] {
         IO::WrChar('x');
         IO::WrChar('y');
     },
     "xy", std::nullopt},
    {"WrCharRep", [] { IO::WrCharRep('-', 3); }, "---", std::nullopt},
    {"WrCharRep of nothing",
     [] {
         IO::WrChar('<');
         IO::WrCharRep('-', 0);
         IO::WrChar('>');
     },
     "<>", std::nullopt},
};

TEST_F(IOTest, WritesNumbersAndTextsInFields)
{
    for (const WriteCase& c : WRITE_CASES) {
        SCOPED_TRACE(c.name);
        IO::OK = !c.ok.value_or(true);
        IO::ChopOff = false;
        IO::PrefixChar = ' ';
        IO::SuffixChar = ' ';
        EXPECT_EQ(Written(c.write), c.expected);
        if (c.ok) {
            EXPECT_EQ(IO::OK, *c.ok);
        }
    }
}

TEST_F(IOTest, LongRepeatsArriveWhole)
{
    EXPECT_EQ(Written([] { IO::WrCharRep('=', 10000); }), std::string(10000, '='));
}

// Types text once the output shows what the player must see first; after a few seconds it types
// anyway, so that a missing flush fails the test instead of hanging it.
class Player {
public:
    Player(std::string prompt, std::string text)
        : thread([this, prompt = std::move(prompt), text = std::move(text)] {
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
              std::string output;
              while (output.find(prompt) == std::string::npos && std::chrono::steady_clock::now() < end) {
                  output += NullTerminal::WrittenOut();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              sawPrompt = output.find(prompt) != std::string::npos;
              Type(text);
          })
    {
    }
    bool SawPrompt()
    {
        thread.join();
        return sawPrompt;
    }

private:
    std::atomic<bool> sawPrompt{false};
    std::thread thread;
};

TEST_F(IOTest, OutputWaitsForTheNextWaitAndAFrameGoesOutInOneWrite)
{
    // One frame of a polling game: the poll, two lines of text, the frame's pause.
    (void)NullTerminal::OutputWrites();
    EXPECT_FALSE(IO::KeyPressed());
    IO::WrStr("Botsing...");
    IO::WrLn();
    IO::WrStr("explosie");
    IO::WrLn();
    EXPECT_EQ(NullTerminal::WrittenOut(), "") << "a line end alone does not write";
    Lib::Delay(1);
    EXPECT_EQ(NullTerminal::WrittenOut(), "Botsing...\nexplosie\n") << "the pause writes first";
    EXPECT_EQ(NullTerminal::OutputWrites(), 1);

    StandardLib::Wait(0.001f);
    EXPECT_EQ(NullTerminal::OutputWrites(), 0) << "nothing queued, nothing written";
    IO::WrStr("waiting");
    StandardLib::Wait(0.001f);
    EXPECT_EQ(NullTerminal::WrittenOut(), "waiting");

    // Blocking reads write out what they follow.
    IO::WrStr("Score: ");
    IO::WrCard(5, 0);
    Player keyPlayer("Score: 5", "k");
    EXPECT_EQ(IO::RdKey(), 'k');
    EXPECT_TRUE(keyPlayer.SawPrompt());

    IO::WrStr("Name: ");
    Player linePlayer("Name: ", "Jan\n");
    std::array<char, 8> s{};
    IO::RdStr(s);
    EXPECT_STREQ(s.data(), "Jan");
    EXPECT_TRUE(linePlayer.SawPrompt());
}

TEST_F(IOTest, TextBeforeAnErrorMessageIsWrittenBeforeIt)
{
    IO::WrStr("Loading highscores...");
    IO::WrLn();
    testing::internal::CaptureStderr();
    Kit::WriteErrorLine("FIO.Open: cannot open file x");
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(NullTerminal::WrittenOut(), "Loading highscores...\n");
    EXPECT_EQ(error, "FIO.Open: cannot open file x\n");

    // A window that cannot be made says so on standard error, after the console's text.
    IO::WrStr("Geef uw naam: ");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Graph::Init(0, 0, 0, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(NullTerminal::WrittenOut(), "Geef uw naam: ");
}

// ---------------------------------------------------------------------------------------------------
// Line reads

TEST_F(IOTest, RdStrEchoesAndErasesOnATerminal)
{
    NullTerminal::SetInputIsTerminal(true);
    Type("abc\bd\n");
    std::array<char, 16> s{};
    s.fill('#');
    IO::RdStr(s);
    EXPECT_STREQ(s.data(), "abd");
    EXPECT_EQ(NullTerminal::Output(), "abc\b \bd\n");
}

TEST_F(IOTest, RdStrDoesNotEchoPipedInput)
{
    Type("abc\bd\n");
    std::array<char, 16> s{};
    IO::RdStr(s);
    EXPECT_STREQ(s.data(), "abd");
    EXPECT_EQ(NullTerminal::Output(), "");
}

TEST_F(IOTest, RdStrKeepsAtMostTheSizeOfItsArray)
{
    NullTerminal::SetInputIsTerminal(true);
    Type("abcdef\nxy\n");
    std::array<char, 4> full{};
    IO::RdStr(full);
    EXPECT_EQ(std::string_view(full.data(), full.size()), "abcd");
    EXPECT_EQ(NullTerminal::Output(), "abcd\n"); // What does not fit is not echoed either.
    std::array<char, 8> next{};
    IO::RdStr(next);
    EXPECT_STREQ(next.data(), "xy"); // The rest of the long line is gone.
}

TEST_F(IOTest, RdStrIgnoresKeysWithoutCharactersAndErasingPastTheStart)
{
    NullTerminal::SetInputIsTerminal(true);
    Type("\b");
    Kit::Console::Push(ARROW_UP);
    Type("a");
    Kit::Console::Push(Key(VirtualKey::Shift, 42, 0, SHIFT));
    Type("b\n");
    std::array<char, 8> s{};
    IO::RdStr(s);
    EXPECT_STREQ(s.data(), "ab");
    EXPECT_EQ(NullTerminal::Output(), "ab\n");
}

TEST_F(IOTest, PromptComesOnlyAtTheStartOfALine)
{
    IO::Prompt = true;
    std::array<char, 8> s{};
    IO::WrStr("Name: ");
    Type("a\nb\n");
    IO::RdStr(s);
    EXPECT_EQ(NullTerminal::Output(), "Name: ");
    IO::RdStr(s); // After a read.
    EXPECT_EQ(NullTerminal::Output(), "?");
    IO::WrStr("x");
    IO::WrLn();
    Type("c\n");
    IO::RdStr(s); // After a line end.
    EXPECT_EQ(NullTerminal::Output(), "x\n?");
}

TEST_F(IOTest, PartLineAtTheEndOfInputIsKept)
{
    Type("ab");
    Kit::Console::MarkEndOfInput();
    std::array<char, 8> s{};
    IO::RdStr(s);
    EXPECT_STREQ(s.data(), "ab");
}

// Piped input drives the program through the terminal feeder; at its end the waiting reads end the
// program with status 0. Other statuses tell what went wrong instead.
[[noreturn]] void ReadKeysPastTheEnd()
{
    NullTerminal::ScriptInput("k");
    NullTerminal::ScriptEndOfInput();
    if (IO::RdKey() != 'k')
        std::exit(2);
    IO::RdKey();
    std::exit(3);
}

[[noreturn]] void ReadLinesPastTheEnd()
{
    NullTerminal::ScriptInput("line\n");
    NullTerminal::ScriptEndOfInput();
    std::array<char, 8> s{};
    IO::RdStr(s);
    if (std::string_view(s.data()) != "line")
        std::exit(2);
    IO::RdStr(s);
    std::exit(3);
}

// A polling game asks KeyPressed once a frame and reads a key only when it says one waits.
[[noreturn]] void PollPastTheEnd()
{
    NullTerminal::ScriptInput("x");
    NullTerminal::ScriptEndOfInput();
    for (int frame = 0; frame < 10000; ++frame) {
        if (IO::KeyPressed())
            IO::RdKey();
        Lib::Delay(1);
    }
    std::exit(3);
}

TEST_F(IOTest, EndOfPipedInputEndsTheProgramCleanly)
{
    EXPECT_EXIT(ReadKeysPastTheEnd(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ReadLinesPastTheEnd(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(PollPastTheEnd(), testing::ExitedWithCode(0), "");
}

TEST_F(IOTest, KeyPressedSaysYesOnlyOnceTheEndedInputIsUsedUp)
{
    Type("a");
    Kit::Console::MarkEndOfInput();
    EXPECT_TRUE(IO::KeyPressed());
    EXPECT_EQ(IO::RdKey(), 'a');
    EXPECT_FALSE(IO::KeyPressed()) << "its key-up is still there";
    EXPECT_TRUE(IO::KeyPressed());
}

// ---------------------------------------------------------------------------------------------------
// The terminal feeder

class TerminalFeedTest : public IOTest {
protected:
    // Restarts the feeder with ESCDELAY set to delay (nullptr: unset).
    static void RestartWithEscapeDelay(const char* delay)
    {
        Kit::TerminalInput::Stop();
        if (delay != nullptr)
            setenv("ESCDELAY", delay, 1);
        else
            unsetenv("ESCDELAY");
        Kit::TerminalInput::Start();
    }
    void TearDown() override
    {
        RestartWithEscapeDelay(nullptr);
        IOTest::TearDown();
    }

    // Every event up to the end of input.
    static std::vector<KeyEvent> AllEvents()
    {
        std::vector<KeyEvent> events;
        while (const std::optional<KeyEvent> e = Kit::Console::WaitPopOrEnd())
            events.push_back(*e);
        return events;
    }
};

TEST_F(TerminalFeedTest, EachKeyDownHasItsKeyUpBehindTheNextKey)
{
    NullTerminal::ScriptInput("a\r");
    NullTerminal::ScriptEndOfInput();
    const std::vector<KeyEvent> events = AllEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].character, 'a');
    EXPECT_TRUE(events[0].keyDown);
    EXPECT_EQ(events[1].virtualKey, VirtualKey::Enter);
    EXPECT_TRUE(events[1].keyDown);
    EXPECT_EQ(events[2], Up(events[0]));
    EXPECT_EQ(events[3], Up(events[1])) << "the last key goes up at the end of input";
}

TEST_F(TerminalFeedTest, SequenceSplitAcrossReadsWithinThePauseIsOneKey)
{
    RestartWithEscapeDelay("3000");
    NullTerminal::ScriptInput("\x1b[");
    NullTerminal::ScriptInput("A");
    NullTerminal::ScriptEndOfInput();
    const std::vector<KeyEvent> events = AllEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].virtualKey, VirtualKey::Up);
    EXPECT_EQ(events[0].scanCode, 72);
}

TEST_F(TerminalFeedTest, LoneEscapeComesAfterThePause)
{
    NullTerminal::ScriptInput("\x1b"); // No end of input: only the pause can settle it.
    const std::optional<KeyEvent> e = Kit::Console::WaitPopOrEnd();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->virtualKey, VirtualKey::Escape);
    EXPECT_EQ(e->character, 27);
}

// Frames a polling game needs to read count Up arrows: one KeyPressed a frame, and the key's two
// codes when it says one waits.
int FramesToRead(int count)
{
    int frames = 0;
    int read = 0;
    while (read < count && frames < 4 * count) {
        ++frames;
        if (IO::KeyPressed() && IO::RdKey() == 0 && IO::RdKey() == 72)
            ++read;
    }
    return frames;
}

void WaitForEvents(std::size_t count)
{
    while (Kit::Console::Waiting() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Terminal auto-repeat sends the key's bytes again and again; the window sends key-downs while the
// key repeats and one key-up at its end. A game must see the same from both.
TEST_F(TerminalFeedTest, HeldKeyPlaysAsFastAsFromTheWindow)
{
    constexpr int REPEATS = 60; // 2 s at 30 a second
    std::string repeats;
    for (int i = 0; i < REPEATS; ++i)
        repeats += "\x1b[A";
    NullTerminal::ScriptInput(repeats);
    NullTerminal::ScriptEndOfInput();
    WaitForEvents(REPEATS + 1);
    const int fromTerminal = FramesToRead(REPEATS);

    Kit::Console::Clear();
    for (int i = 0; i < REPEATS; ++i)
        Kit::Console::Push(ARROW_UP);
    Kit::Console::Push(Up(ARROW_UP));
    const int fromWindow = FramesToRead(REPEATS);

    EXPECT_EQ(fromWindow, REPEATS);
    EXPECT_EQ(fromTerminal, fromWindow);
}

TEST_F(TerminalFeedTest, LineEndSplitBetweenReadsIsOneEnter)
{
    NullTerminal::ScriptInput("ab\r");
    NullTerminal::ScriptInput("\ncd\r\n");
    std::array<char, 8> s{};
    IO::RdStr(s);
    EXPECT_STREQ(s.data(), "ab");
    IO::RdStr(s);
    EXPECT_STREQ(s.data(), "cd");
}

TEST_F(TerminalFeedTest, HeldKeyGoesUpBehindAnotherKeyOrAfterAPause)
{
    NullTerminal::ScriptInput("aab");
    WaitForEvents(4);
    const auto downAt = std::chrono::steady_clock::now();
    std::vector<KeyEvent> events;
    for (int i = 0; i < 4; ++i)
        events.push_back(*Kit::Console::TryPop());
    const KeyEvent a = events[0];
    EXPECT_TRUE(a.keyDown);
    EXPECT_EQ(a.character, 'a');
    EXPECT_EQ(events[1], a) << "a repeat is a second key-down";
    EXPECT_EQ(events[2].character, 'b');
    EXPECT_TRUE(events[2].keyDown);
    EXPECT_EQ(events[3], Up(a)) << "a different key releases the held one, behind its own key-down";

    // With nothing more typed, b goes up by itself once it has stopped repeating.
    const std::optional<KeyEvent> last = Kit::Console::WaitPopOrEnd();
    const auto waited = std::chrono::steady_clock::now() - downAt;
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, Up(events[2]));
    EXPECT_GE(waited, std::chrono::milliseconds(100)) << "a repeat 33 to 100 ms later must not find it up";
}

// A new key while the one before still counts as held: a polling game finds it at its first poll,
// as it does with the window's keys.
TEST_F(TerminalFeedTest, AKeyInTurnIsFoundAtTheFirstPoll)
{
    NullTerminal::ScriptInput("\x1b[C\x1b[D");
    WaitForEvents(3);
    for (const int code : {77, 75}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(IO::KeyPressed()) << "an invented key-up stood ahead of the next key";
        EXPECT_EQ(IO::RdKey(), 0);
        EXPECT_EQ(IO::RdKey(), code);
    }
}

TEST(TerminalInput, EscapePauseFromTheEnvironment)
{
    const struct {
        const char* value;
        std::int32_t pause;
    } cases[] = {
        {nullptr, 25}, {"100", 100}, {"0", 0},    {"5000", 5000}, {"5001", 25},        {"-1", 25},
        {"", 25},      {"abc", 25},  {"10x", 25}, {" 10", 25},    {"99999999999", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        EXPECT_EQ(Kit::TerminalInput::EscapePauseMs(c.value), c.pause);
    }
}

TEST(Charset, LocaleNamesUtf8)
{
    const struct {
        const char* all;
        const char* ctype;
        const char* lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "nl_NL.utf8", true},
        {nullptr, nullptr, "C.UTF-8@euro", true},
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "C", false},
        {nullptr, "UTF-8", "C", true},
        {"C", "en_US.UTF-8", "en_US.UTF-8", false}, // LC_ALL wins over both
        {"", "C", "en_US.UTF-8", false},            // empty counts as unset
        {"", "", "en_US.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-16", false},
        {nullptr, nullptr, "UTF-8x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
                                        << (c.lang ? c.lang : "-"));
        EXPECT_EQ(Kit::Charset::LocaleIsUtf8(c.all, c.ctype, c.lang), c.utf8);
    }
}

TEST(Charset, Latin1BecomesUtf8WithoutSplittingACharacter)
{
    std::array<char, 5> out{};
    std::size_t written = 0;
    EXPECT_EQ(Kit::Charset::ToUtf8("Zo\xeb!", out, &written), 4u);
    EXPECT_EQ(std::string(out.data(), written), "Zo\xc3\xab!");
    EXPECT_EQ(Kit::Charset::ToUtf8("Andr\xe9", out, &written), 4u) << "the \xe9 does not fit whole";
    EXPECT_EQ(std::string(out.data(), written), "Andr");
    EXPECT_EQ(Kit::Charset::ToUtf8("\xa0\xff", out, &written), 2u);
    EXPECT_EQ(std::string(out.data(), written), "\xc2\xa0\xc3\xbf");
}

// The terminal's character set is read from the environment once, as the program starts: each
// case runs in a fresh process started with its locale.
[[noreturn]] void WriteAndReadLatin1Text(bool utf8)
{
    NullTerminal::SetInputIsTerminal(true);
    IO::WrStr("Zo\xeb ");
    Lib::Delay(0);
    const std::string written = NullTerminal::WrittenOut();
    NullTerminal::ScriptInput(utf8 ? "\xc3\xa9\n" : "\xe9\n");
    std::array<char, 8> s{};
    IO::RdStr(s);
    const std::string echoed = NullTerminal::WrittenOut();
    const bool right = written == (utf8 ? "Zo\xc3\xab " : "Zo\xeb ") && s[0] == '\xe9' && s[1] == '\0' &&
                       echoed == (utf8 ? "\xc3\xa9\n" : "\xe9\n");
    std::exit(right ? 0 : 1);
}

TEST(Charset, TheTerminalGetsAndGivesItsOwnCharacterSet)
{
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "Latin-1");
        setenv("LC_ALL", utf8 ? "C.UTF-8" : "C", 1);
        EXPECT_EXIT(WriteAndReadLatin1Text(utf8), testing::ExitedWithCode(0), "");
    }
    unsetenv("LC_ALL");
}

} // namespace

// A game at a console menu has not opened its window yet; a snapshot request must not end it. The
// death test runs in a fresh process, which starts the kit with the folder already set.
TEST(IOStart, SnapshotRequestBeforeTheWindowDoesNotEndTheGame)
{
    const std::string folder = testing::TempDir() + "io-start-snapshots";
    std::filesystem::create_directories(folder);
    setenv("GAMEKIT_SNAPSHOT_DIR", folder.c_str(), 1);
    EXPECT_EXIT(
        {
            IO::WrStr("menu");
            raise(SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::_Exit(3);
        },
        testing::ExitedWithCode(3), "");
    unsetenv("GAMEKIT_SNAPSHOT_DIR");
}
