// Sections: Output, Module start, Keys (first build), Line editor, Line reads (second build),
// Exported procedures.
#include "gamekit/io.h"

#include "gamekit/internal/charset.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/ending.h"
#include "gamekit/internal/graph_start.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/internal/terminalinput.h"
#include "gamekit/platform/platform.h"
#include "gamekit/str.h"
#include "gamekit/usage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Platform::KeyEvent;
using Platform::VirtualKey;

namespace IO {
namespace {

constexpr std::size_t ENCODE_CHUNK_BYTES = 512;
constexpr std::size_t NUMBER_CHARS = 256;
constexpr std::size_t LINE_BUFFER_CHARS = 256;
constexpr std::size_t REPEAT_PIECE_CHARS = 254;
constexpr char END_OF_FILE_MARK = 26;

struct State {
    bool atLineStart = true;       // Game thread: the last output ended a line, or a read followed it.
    unsigned char pendingCode = 0; // Game thread: RdKey's second code for its next call; 0 none.
    std::array<char, LINE_BUFFER_CHARS> line{}; // Game thread: RdCard's current line,
    std::size_t lineLength = 0;                 // its length with CR LF,
    std::size_t linePosition = 0;               // and where the next item is looked for.
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

std::string_view UpToZero(std::string_view s)
{
    return s.substr(0, std::min(s.find('\0'), s.size()));
}

// The text in an array: up to its first 0, or all of it.
std::string_view TextOf(std::span<const char> s)
{
    return UpToZero(std::string_view(s.data(), s.size()));
}

// ---------------------------------------------------------------------------------------------------
// Section: Output

void Flush()
{
    Platform::FlushOutput();
}

// Bytes as the terminal's character set wants them.
template <typename Write> void Encoded(std::string_view bytes, Write write)
{
    if (!Kit::Charset::TerminalIsUtf8() || std::none_of(bytes.begin(), bytes.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        })) {
        write(bytes);
        return;
    }
    std::array<char, ENCODE_CHUNK_BYTES> chunk{};
    while (!bytes.empty()) {
        std::size_t written = 0;
        bytes.remove_prefix(Kit::Charset::ToUtf8(bytes, chunk, &written));
        write(std::string_view(chunk.data(), written));
    }
}

// Output waits in the platform's queue until the next wait, read or ending, so that what a game
// writes in one frame goes out in one write.
void Emit(std::string_view bytes)
{
    if (bytes.empty())
        return;
    Kit::Session::NoteOutput(bytes);
    Encoded(bytes, Platform::QueueOutput);
    g.atLineStart = bytes.back() == '\n';
}

void Echo(std::string_view bytes)
{
    Kit::Session::NoteOutput(bytes);
    Encoded(bytes, Platform::WriteEcho);
}

void EmitRepeated(char ch, std::uint64_t count)
{
    const std::string piece(REPEAT_PIECE_CHARS, ch);
    while (count > 0) {
        const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(count, REPEAT_PIECE_CHARS));
        Emit(std::string_view(piece).substr(0, now));
        count -= now;
    }
}

// ---------------------------------------------------------------------------------------------------
// Section: Module start

void Finish()
{
    Flush();
    Kit::TerminalInput::Stop();
    Platform::RestoreTerminal();
}

// Runs the module's start body once.
void EnsureStarted()
{
    static const bool started = [] {
        // Graph first: a game may sit at a console menu long before it opens its window, and a
        // snapshot request meanwhile must not end it.
        Graph::StartModule();
        // The queue must outlive the reader thread, which Finish stops: built before Finish is
        // registered, it is destroyed after Finish runs.
        Kit::Console::Peek();
        Platform::EnterRawMode();
        Kit::TerminalInput::Start();
        std::atexit(Finish);
        return true;
    }();
    (void)started;
}

// The start body runs as the program starts, before the game's first line: keys typed during an
// intro are queued unechoed, not shown by a terminal still in line mode. A program asked for its
// usage answers it and ends; its terminal stays untouched.
GAMEKIT_START_ORDER void StartWithTheProgram()
{
    std::vector<std::string> words = Platform::ProgramWords();
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    if (!Kit::AsksForHelp(static_cast<int>(words.size()), argv.data()))
        EnsureStarted();
}

void BeginWrite()
{
    EnsureStarted();
    if (RdLnOnWr)
        RdLn();
}

void WriteAdjusted(std::string_view s, std::int32_t width)
{
    OK = true;
    const std::string_view text = UpToZero(s);
    const std::int64_t field = std::abs(static_cast<std::int64_t>(width));
    const std::int64_t diff = field - static_cast<std::int64_t>(text.size());
    if (diff < 0 && ChopOff) {
        EmitRepeated('?', static_cast<std::uint64_t>(field));
        OK = false;
        return;
    }
    if (width > 0 && diff > 0)
        EmitRepeated(PrefixChar, static_cast<std::uint64_t>(diff));
    Emit(text);
    if (width < 0 && diff > 0)
        EmitRepeated(SuffixChar, static_cast<std::uint64_t>(diff));
}

// ---------------------------------------------------------------------------------------------------
// Section: Keys (first build)

#if !GAMEKIT_DIRECT_DRAW

constexpr std::uint32_t LOCK_STATES = Platform::NUMLOCK_ON | Platform::SCROLLLOCK_ON | Platform::CAPSLOCK_ON;

std::uint8_t CtrlCode(VirtualKey key)
{
    switch (key) {
    case VirtualKey::Tab:
        return 148;
    case VirtualKey::PageUp:
        return 132;
    case VirtualKey::PageDown:
        return 118;
    case VirtualKey::End:
        return 117;
    case VirtualKey::Home:
        return 119;
    case VirtualKey::Left:
        return 115;
    case VirtualKey::Up:
        return 141;
    case VirtualKey::Right:
        return 116;
    case VirtualKey::Down:
        return 145;
    case VirtualKey::Insert:
        return 146;
    case VirtualKey::F2:
        return 95;
    case VirtualKey::F3:
        return 96;
    case VirtualKey::F4:
        return 97;
    case VirtualKey::F5:
        return 98;
    case VirtualKey::F6:
        return 99;
    case VirtualKey::F7:
        return 100;
    case VirtualKey::F8:
        return 101;
    case VirtualKey::F9:
        return 102;
    default:
        return 0;
    }
}

std::uint8_t AltCode(VirtualKey key)
{
    switch (key) {
    case VirtualKey::Home:
        return 151;
    case VirtualKey::Insert:
        return 162;
    case VirtualKey::F9:
        return 112;
    default:
        return 0;
    }
}

// What RdKey makes of one key-down: a result, or nothing when the event is skipped. A second code
// goes to pending.
std::optional<unsigned char> Translate(const KeyEvent& e, unsigned char& pending)
{
    const std::uint32_t state = e.controlKeyState & ~LOCK_STATES;
    const auto scan = static_cast<unsigned char>(e.scanCode);
    switch (state) {
    case 0:
    case Platform::ENHANCED_KEY:
        if (e.character != 0)
            return e.scanCode == SCAN_ENTER ? KEY_ENTER : e.character;
        if (state == 0 && e.scanCode == SCAN_ESCAPE)
            return KEY_ESCAPE;
        pending = scan;
        return 0;
    case Platform::SHIFT_PRESSED:
        if (e.character == 0 || e.scanCode == SCAN_SHIFT)
            return std::nullopt;
        return e.character;
    case Platform::RIGHT_CTRL_PRESSED:
    case Platform::LEFT_CTRL_PRESSED:
    case Platform::RIGHT_CTRL_PRESSED | Platform::ENHANCED_KEY:
    case Platform::LEFT_CTRL_PRESSED | Platform::ENHANCED_KEY:
        if (e.scanCode == SCAN_CTRL)
            return std::nullopt;
        pending = CtrlCode(e.virtualKey);
        return 0;
    case Platform::RIGHT_ALT_PRESSED:
    case Platform::LEFT_ALT_PRESSED:
    case Platform::RIGHT_ALT_PRESSED | Platform::ENHANCED_KEY:
    case Platform::LEFT_ALT_PRESSED | Platform::ENHANCED_KEY:
        if (e.scanCode == SCAN_ALT)
            return std::nullopt;
        pending = AltCode(e.virtualKey);
        return 0;
    default:
        if (e.character == 0)
            return std::nullopt;
        return e.character;
    }
}

#endif

// ---------------------------------------------------------------------------------------------------
// Section: Line editor

bool IsLineEnd(const KeyEvent& e)
{
    return e.character == '\r' || e.character == '\n' || e.virtualKey == VirtualKey::Enter;
}

bool IsErase(const KeyEvent& e)
{
    return e.character == '\b' || e.character == 0x7F || e.virtualKey == VirtualKey::Backspace;
}

// Reads one line from the console queue, keeping at most buffer.size() characters; returns how
// many. Typed characters echo on the terminal when input is one (a console does not echo redirected
// input), also when standard output goes elsewhere. Keys without a character, other control
// characters and characters past the limit are ignored; the end-of-file mark 26 of piped text is
// kept, unechoed, for RdCard to take as a separator. At the end of input a partly typed line is
// returned; with nothing typed the program ends.
std::size_t EditLine(std::span<char> buffer)
{
    if (Prompt && g.atLineStart)
        Emit("?");
    Flush();
    // A replay echoes what the recorded terminal showed, so that its text is the same.
    const bool echo = Kit::Session::ReplayedInputIsTerminal().value_or(Platform::InputIsTerminal());
    std::size_t length = 0;
    bool typed = false;
    for (;;) {
        const std::optional<KeyEvent> e = Kit::Console::WaitPopOrEnd();
        if (!e) {
            if (!typed)
                Kit::EndProgram({}, 0);
            break;
        }
        if (!e->keyDown || e->character == 0)
            continue;
        typed = true;
        if (IsLineEnd(*e)) {
            if (echo)
                Echo("\n");
            break;
        }
        if (IsErase(*e)) {
            if (length > 0) {
                --length;
                if (echo)
                    Echo("\b \b");
            }
        } else if (e->character >= ' ' || e->character == '\t' || e->character == END_OF_FILE_MARK) {
            if (length < buffer.size()) {
                buffer[length++] = static_cast<char>(e->character);
                if (echo && e->character != END_OF_FILE_MARK)
                    Echo(std::string_view(&buffer[length - 1], 1));
            }
        }
    }
    g.atLineStart = true;
    return length;
}

// ---------------------------------------------------------------------------------------------------
// Section: Line reads (second build)

#if GAMEKIT_DIRECT_DRAW

constexpr std::size_t MAX_LINE_CHARS = 254; // RdCard's line, before CR LF is appended.
constexpr std::size_t MAX_ITEM_CHARS = 256;

bool IsSeparator(char ch)
{
    return Separators.test(static_cast<unsigned char>(ch));
}

// Reads a new line into RdCard's buffer, with CR LF after it.
void ReadBufferLine()
{
    const std::size_t length = EditLine(std::span<char>(g.line.data(), MAX_LINE_CHARS));
    g.line[length] = '\r';
    g.line[length + 1] = '\n';
    g.lineLength = length + 2;
    g.linePosition = 0;
}

// Copies the next item (non-separator characters, at most min(s.size(), MAX_ITEM_CHARS) of them
// kept) into s; a longer item is read whole and cut.
void ReadItem(std::span<char> s)
{
    const std::size_t keep = std::min(s.size(), MAX_ITEM_CHARS);
    std::size_t length = 0;
    for (;;) {
        while (g.linePosition < g.lineLength && IsSeparator(g.line[g.linePosition]))
            ++g.linePosition;
        if (g.linePosition < g.lineLength)
            break;
        ReadBufferLine();
    }
    while (g.linePosition < g.lineLength && !IsSeparator(g.line[g.linePosition])) {
        if (length < keep)
            s[length++] = g.line[g.linePosition];
        ++g.linePosition;
    }
    if (length < s.size())
        s[length] = '\0';
}

#endif

} // namespace

// ---------------------------------------------------------------------------------------------------
// Section: Exported procedures

#if !GAMEKIT_DIRECT_DRAW
bool KeyPressed()
{
    EnsureStarted();
    Flush();
    const std::optional<KeyEvent> first = Kit::Console::Peek();
    // At the end of piped input the answer is yes, so that the RdKey that follows ends the program
    // as every read there does; a polling game would otherwise never learn of it.
    if (!first)
        return Kit::Console::InputEnded();
    if (first->keyDown)
        return true;
    Kit::Console::TryPop();
    return false;
}

unsigned char RdKey()
{
    EnsureStarted();
    if (g.pendingCode != 0)
        return std::exchange(g.pendingCode, 0);
    Flush();
    for (;;) {
        const KeyEvent e = Kit::Console::WaitPop();
        if (!e.keyDown)
            continue;
        if (const std::optional<unsigned char> key = Translate(e, g.pendingCode))
            return *key;
    }
}
#else
std::uint32_t RdCard()
{
    std::array<char, MAX_ITEM_CHARS> item{};
    RdItem(item);
    bool ok = false;
    const std::uint32_t value = Str::StrToCard(TextOf(item), 10, ok);
    OK = ok;
    return value;
}

void RdItem(std::span<char> s)
{
    EnsureStarted();
    ReadItem(s);
}
#endif

void RdStr(std::span<char> s)
{
    EnsureStarted();
    const std::size_t length = EditLine(s);
    if (length < s.size())
        s[length] = '\0';
}

void RdLn()
{
    g.linePosition = g.lineLength;
}

void WrStr(std::string_view s)
{
    BeginWrite();
    Emit(UpToZero(s));
}

void WrChar(char ch)
{
    BeginWrite();
    Emit(std::string_view(&ch, 1));
}

void WrLn()
{
    BeginWrite();
    Emit("\n");
}

void WrCard(std::uint32_t n, std::int32_t width)
{
    BeginWrite();
    std::array<char, NUMBER_CHARS> text{};
    bool ok = false;
    Str::CardToStr(n, text, 10, ok);
    OK = ok;
    if (ok)
        WriteAdjusted(TextOf(text), width);
}

void WrInt(std::int32_t i, std::int32_t width)
{
    BeginWrite();
    std::array<char, NUMBER_CHARS> text{};
    bool ok = false;
    Str::IntToStr(i, text, 10, ok);
    OK = ok;
    if (ok)
        WriteAdjusted(TextOf(text), width);
}

void WrStrAdj(std::string_view s, std::int32_t width)
{
    BeginWrite();
    WriteAdjusted(s, width);
}

void WrCharRep(char ch, std::uint32_t n)
{
    BeginWrite();
    EmitRepeated(ch, n);
}

} // namespace IO
