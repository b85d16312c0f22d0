// Terminal bytes to console key events.
//
// The decoder looks at one unit at a time: a plain byte, a UTF-8 character, or an escape sequence,
// each optionally preceded by ESC for Alt. Bytes are appended one by one and the unit is parsed
// afresh from its first byte, so a sequence split across reads decodes exactly as if it came whole.
//
// Choices where terminals leave room:
// - 0x1C..0x1F are Ctrl+\, Ctrl+], Ctrl+Shift+6 and Ctrl+Shift+- (the keys a PC console gives them
//   for); 0x00 is Ctrl+Space.
// - ESC ESC starts an Alt form of a sequence (ESC ESC [ A is Alt+Up); before anything else the first
//   ESC is a plain Escape and the second starts afresh, so ESC ESC x is Escape then Alt+x.
// - A pause after ESC [ or ESC O (or any unfinished sequence) drops it: nobody types ESC [ that fast
//   by hand, so it is the head of a sequence that lost its tail.
// - ESC ], ESC P and ESC _ open strings (OSC, DCS, APC) that terminal replies use, so Alt with ],
//   P or _ is lost; SOS and PM never come from a terminal, so ESC X and ESC ^ stay Alt keys. A
//   string is skipped up to BEL or ESC \ (or a pause) without being stored.
// - CSI 23~ and 24~ are F11 and F12, although rxvt and the Linux console also send them for
//   Shift+F1 and Shift+F2; 25~ to 34~ are their Shift+F3 to Shift+F10.
// - CR LF is one Enter, also when a read ends between the two (pipes from files with CR LF line
//   ends).
// - Bytes above 0x7F are UTF-8 when the terminal's locale says so, else Latin-1 characters as they
//   stand; either way 0x80..0x9F are control codes, not keys.
#include "gamekit/internal/keydecode.h"

#include "gamekit/internal/keyevent.h"
#include "gamekit/io.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Kit::KeyDecode {
namespace {

using Platform::ENHANCED_KEY;
using Platform::KeyEvent;
using Platform::LEFT_ALT_PRESSED;
using Platform::LEFT_CTRL_PRESSED;
using Platform::SHIFT_PRESSED;
using Platform::VirtualKey;

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char BEL = 0x07;
// Longer sequences are garbage or something we would drop anyway; keeping them bounded means a
// flood of bytes can never grow memory.
constexpr std::size_t MAX_SEQUENCE = 32;
// Parameters are saturated here: no key needs larger numbers, and the arithmetic cannot overflow.
constexpr std::int32_t MAX_PARAMETER = 9999;

using IO::SCAN_BACKSPACE;
using IO::SCAN_ENTER;
using IO::SCAN_ESCAPE;
using IO::SCAN_SPACE;
using IO::SCAN_TAB;

KeyEvent MakeKey(VirtualKey key, std::uint16_t scanCode, unsigned char character, std::uint32_t state)
{
    return MakeKeyEvent(key, scanCode, character, state);
}

// ------------------------------------------------------------------------------------------------
// Section: Keys by byte

struct Printable {
    std::uint8_t scanCode = 0;
    bool shift = false;
};

// PC scan codes of the printable ASCII characters, by their position on a US keyboard.
constexpr std::array<Printable, 128> PRINTABLE = [] {
    std::array<Printable, 128> table{};
    struct Row {
        const char* plain;
        const char* shifted;
        std::uint8_t firstScan;
    };
    constexpr Row rows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 2},
        {"qwertyuiop[]", "QWERTYUIOP{}", 16},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
    };
    for (const Row& row : rows) {
        for (std::uint8_t i = 0; row.plain[i] != 0; ++i) {
            table[static_cast<unsigned char>(row.plain[i])] = {static_cast<std::uint8_t>(row.firstScan + i),
                                                               false};
            table[static_cast<unsigned char>(row.shifted[i])] = {static_cast<std::uint8_t>(row.firstScan + i),
                                                                 true};
        }
    }
    table[' '] = {SCAN_SPACE, false};
    return table;
}();

std::uint16_t LetterScan(unsigned char letter)
{
    return PRINTABLE[letter].scanCode;
}

KeyEvent Escape()
{
    return MakeKey(VirtualKey::Escape, SCAN_ESCAPE, ESC, 0);
}

// A key whose terminal code is one ASCII byte, with extra state bits (Alt from a leading ESC).
KeyEvent AsciiKey(unsigned char byte, std::uint32_t extra)
{
    switch (byte) {
    case '\r':
    case '\n':
        return MakeKey(VirtualKey::Enter, SCAN_ENTER, '\r', extra);
    case '\t':
        return MakeKey(VirtualKey::Tab, SCAN_TAB, '\t', extra);
    case 0x08:
    case 0x7F:
        return MakeKey(VirtualKey::Backspace, SCAN_BACKSPACE, 0x08, extra);
    case ESC:
        return MakeKey(VirtualKey::Escape, SCAN_ESCAPE, ESC, extra);
    case 0x00:
        return MakeKey(VirtualKey::Space, SCAN_SPACE, 0, LEFT_CTRL_PRESSED | extra);
    case 0x1C:
        return MakeKey(VirtualKey::Other, LetterScan('\\'), byte, LEFT_CTRL_PRESSED | extra);
    case 0x1D:
        return MakeKey(VirtualKey::Other, LetterScan(']'), byte, LEFT_CTRL_PRESSED | extra);
    case 0x1E:
        return MakeKey(VirtualKey::Other, LetterScan('6'), byte, LEFT_CTRL_PRESSED | SHIFT_PRESSED | extra);
    case 0x1F:
        return MakeKey(VirtualKey::Other, LetterScan('-'), byte, LEFT_CTRL_PRESSED | SHIFT_PRESSED | extra);
    default:
        break;
    }
    if (byte < 0x20) {
        // Ctrl+letter; the console keeps the control byte as the character.
        return MakeKey(VirtualKey::Other, LetterScan(static_cast<unsigned char>('a' + byte - 1)), byte,
                       LEFT_CTRL_PRESSED | extra);
    }
    const Printable p = PRINTABLE[byte];
    const VirtualKey key = byte == ' ' ? VirtualKey::Space : VirtualKey::Other;
    return MakeKey(key, p.scanCode, byte, (p.shift ? SHIFT_PRESSED : 0) | extra);
}

// A character outside ASCII that fits one byte: no PC key position is known for it.
KeyEvent Latin1Key(std::uint32_t codePoint, std::uint32_t extra)
{
    return MakeKey(VirtualKey::Other, 0, static_cast<unsigned char>(codePoint), extra);
}

// ------------------------------------------------------------------------------------------------
// Section: Keys by name

struct Named {
    VirtualKey key;
    std::uint16_t scanCode;
    bool enhanced;
};

constexpr Named UP{VirtualKey::Up, IO::SCAN_UP, true};
constexpr Named DOWN{VirtualKey::Down, IO::SCAN_DOWN, true};
constexpr Named RIGHT{VirtualKey::Right, IO::SCAN_RIGHT, true};
constexpr Named LEFT{VirtualKey::Left, IO::SCAN_LEFT, true};
constexpr Named HOME{VirtualKey::Home, IO::SCAN_HOME, true};
constexpr Named END{VirtualKey::End, IO::SCAN_END, true};
constexpr Named PAGE_UP{VirtualKey::PageUp, IO::SCAN_PAGE_UP, true};
constexpr Named PAGE_DOWN{VirtualKey::PageDown, IO::SCAN_PAGE_DOWN, true};
constexpr Named INSERT{VirtualKey::Insert, IO::SCAN_INSERT, true};
constexpr Named DELETE{VirtualKey::Delete, IO::SCAN_DELETE, true};
constexpr Named KEYPAD_5{VirtualKey::Keypad5, IO::SCAN_KEYPAD_5, false};

KeyEvent NamedKey(Named named, std::uint32_t state)
{
    return MakeKey(named.key, named.scanCode, 0, state | (named.enhanced ? ENHANCED_KEY : 0));
}

// F1 to F12 (number 1 to 12).
KeyEvent FunctionKey(std::int32_t number, std::uint32_t state)
{
    const auto scan =
        static_cast<std::uint16_t>(number <= 10 ? IO::SCAN_F1 + number - 1 : IO::SCAN_F11 + number - 11);
    const auto key = static_cast<VirtualKey>(static_cast<std::uint16_t>(VirtualKey::F1) + number - 1);
    return MakeKey(key, scan, 0, state);
}

// The modifier parameter of xterm-style sequences: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
std::uint32_t Modifiers(std::int32_t parameter)
{
    if (parameter < 2) {
        return 0;
    }
    const std::int32_t bits = parameter - 1;
    std::uint32_t state = 0;
    if (bits & 1) {
        state |= SHIFT_PRESSED;
    }
    if (bits & (2 | 8)) { // A PC keyboard has no Meta; terminals that know it map it from Alt.
        state |= LEFT_ALT_PRESSED;
    }
    if (bits & 4) {
        state |= LEFT_CTRL_PRESSED;
    }
    return state;
}

// The key of CSI n ~ (and of the rxvt forms with ^ $ @ in place of ~).
std::optional<KeyEvent> TildeKey(std::int32_t n, std::uint32_t state)
{
    switch (n) {
    case 1:
    case 7:
        return NamedKey(HOME, state);
    case 2:
        return NamedKey(INSERT, state);
    case 3:
        return NamedKey(DELETE, state);
    case 4:
    case 8:
        return NamedKey(END, state);
    case 5:
        return NamedKey(PAGE_UP, state);
    case 6:
        return NamedKey(PAGE_DOWN, state);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return FunctionKey(n - 10, state);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return FunctionKey(n - 11, state);
    case 23:
    case 24:
        return FunctionKey(n - 12, state);
    case 25:
    case 26:
        return FunctionKey(n - 22, state | SHIFT_PRESSED);
    case 28:
    case 29:
        return FunctionKey(n - 23, state | SHIFT_PRESSED);
    case 31:
    case 32:
    case 33:
    case 34:
        return FunctionKey(n - 24, state | SHIFT_PRESSED);
    default:
        return std::nullopt;
    }
}

// A key given by its character code with modifiers (CSI 27;m;c~ and CSI c;m u), as terminals report
// the combinations they have no byte for, such as Ctrl+Tab.
std::optional<KeyEvent> CharacterKey(std::int32_t code, std::uint32_t state)
{
    if (code >= 0xA0 && code <= 0xFF) {
        return Latin1Key(static_cast<std::uint32_t>(code), state);
    }
    if (code < 0 || code >= 0x80) {
        return std::nullopt;
    }
    KeyEvent event = AsciiKey(static_cast<unsigned char>(code), state);
    const unsigned char c = event.character;
    if ((state & LEFT_CTRL_PRESSED) != 0 && ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z'))) {
        event.character = static_cast<unsigned char>(c & 0x1F);
    }
    return event;
}

// Keys whose finalByte byte is a letter, shared by CSI and SS3.
std::optional<KeyEvent> LetterKey(unsigned char finalByte, std::uint32_t state)
{
    switch (finalByte) {
    case 'A':
        return NamedKey(UP, state);
    case 'B':
        return NamedKey(DOWN, state);
    case 'C':
        return NamedKey(RIGHT, state);
    case 'D':
        return NamedKey(LEFT, state);
    case 'H':
        return NamedKey(HOME, state);
    case 'F':
        return NamedKey(END, state);
    case 'E':
        return NamedKey(KEYPAD_5, state);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return FunctionKey(finalByte - 'P' + 1, state);
    default:
        return std::nullopt;
    }
}

// rxvt's lower-case arrows: Shift with CSI, Ctrl with SS3.
std::optional<KeyEvent> LowerArrow(unsigned char finalByte, std::uint32_t state)
{
    if (finalByte < 'a' || finalByte > 'd') {
        return std::nullopt;
    }
    return LetterKey(static_cast<unsigned char>(finalByte - 'a' + 'A'), state);
}

// The keypad in application mode (SS3 M, SS3 j..y; SS3 u is keypad 5 and handled before).
std::optional<KeyEvent> KeypadKey(unsigned char finalByte, std::uint32_t state)
{
    if (finalByte == 'M') {
        return MakeKey(VirtualKey::Enter, SCAN_ENTER, '\r', state | ENHANCED_KEY);
    }
    struct Pad {
        unsigned char finalByte;
        unsigned char character;
        std::uint16_t scanCode;
    };
    constexpr Pad PADS[] = {
        {'j', '*', 55}, {'k', '+', 78}, {'m', '-', 74}, {'n', '.', 83}, {'p', '0', 82},
        {'q', '1', 79}, {'r', '2', 80}, {'s', '3', 81}, {'t', '4', 75}, {'v', '6', 77},
        {'w', '7', 71}, {'x', '8', 72}, {'y', '9', 73},
    };
    if (finalByte == 'o') {
        return MakeKey(VirtualKey::Other, LetterScan('/'), '/', state | ENHANCED_KEY);
    }
    for (const Pad& pad : PADS) {
        if (pad.finalByte == finalByte) {
            return MakeKey(VirtualKey::Other, pad.scanCode, pad.character, state);
        }
    }
    return std::nullopt;
}

// ------------------------------------------------------------------------------------------------
// Section: Parsing one unit

enum class Outcome {
    NeedMore,    // the unit is not complete yet
    Done,        // length bytes form a unit; key is empty when it stands for no key
    Invalid,     // length bytes cannot start a unit and are dropped; the rest is parsed afresh
    StartString, // length bytes open a string that is skipped up to its terminator
};

struct Unit {
    Outcome outcome = Outcome::NeedMore;
    std::size_t length = 0;
    std::optional<KeyEvent> key;
};

Unit NeedMore()
{
    return {};
}
Unit Done(std::size_t length, std::optional<KeyEvent> key)
{
    return {Outcome::Done, length, key};
}
Unit Invalid(std::size_t length)
{
    return {Outcome::Invalid, length, std::nullopt};
}

struct Parameters {
    std::array<std::int32_t, 3> value{1, 1, 1}; // an empty parameter counts as 1
    std::size_t count = 0;
};

// Decimal parameters separated by ';'. Private markers, sub-parameters and intermediate bytes belong
// to sequences that are no keys, so they fail.
std::optional<Parameters> ParseParameters(std::string_view body)
{
    Parameters p;
    if (body.empty()) {
        return p;
    }
    p.count = 1;
    bool digits = false;
    for (const char c : body) {
        if (c == ';') {
            if (p.count == p.value.size()) {
                return std::nullopt;
            }
            ++p.count;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            std::int32_t& v = p.value[p.count - 1];
            v = digits ? v : 0;
            v = std::min(v * 10 + (c - '0'), MAX_PARAMETER);
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    return p;
}

bool AllDigits(std::string_view s)
{
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !s.empty();
}

// The modifiers of a letter-finalByte key: none, "1" alone, or "1;m".
std::optional<std::uint32_t> LetterModifiers(const Parameters& p)
{
    if (p.count == 0 || (p.count == 1 && p.value[0] == 1)) {
        return 0u;
    }
    if (p.count == 2 && p.value[0] == 1) {
        return Modifiers(p.value[1]);
    }
    return std::nullopt;
}

std::optional<KeyEvent> CsiKey(std::string_view body, unsigned char finalByte, std::uint32_t extra)
{
    const std::optional<Parameters> parsed = ParseParameters(body);
    if (!parsed) {
        return std::nullopt;
    }
    const Parameters& p = *parsed;
    switch (finalByte) {
    case '~':
        if (p.count == 3 && p.value[0] == 27) {
            return CharacterKey(p.value[2], Modifiers(p.value[1]) | extra);
        }
        if (p.count == 1 || p.count == 2) {
            return TildeKey(p.value[0], (p.count == 2 ? Modifiers(p.value[1]) : 0) | extra);
        }
        return std::nullopt;
    case '^':
    case '$':
    case '@': {
        if (p.count != 1) {
            return std::nullopt;
        }
        const std::uint32_t state = finalByte == '^'   ? LEFT_CTRL_PRESSED
                                    : finalByte == '$' ? SHIFT_PRESSED
                                                       : LEFT_CTRL_PRESSED | SHIFT_PRESSED;
        return TildeKey(p.value[0], state | extra);
    }
    case 'u':
        if (p.count == 1 || p.count == 2) {
            return CharacterKey(p.value[0], (p.count == 2 ? Modifiers(p.value[1]) : 0) | extra);
        }
        return std::nullopt;
    case 'Z':
        if (const auto state = LetterModifiers(p)) {
            return MakeKey(VirtualKey::Tab, SCAN_TAB, '\t', *state | SHIFT_PRESSED | extra);
        }
        return std::nullopt;
    case 'G': // the Linux console's keypad 5
        if (const auto state = LetterModifiers(p)) {
            return NamedKey(KEYPAD_5, *state | extra);
        }
        return std::nullopt;
    default:
        break;
    }
    if (p.count == 0) {
        if (auto key = LowerArrow(finalByte, SHIFT_PRESSED | extra)) {
            return key;
        }
    }
    if (const auto state = LetterModifiers(p)) {
        return LetterKey(finalByte, *state | extra);
    }
    return std::nullopt;
}

// After ESC [ (start is the index of the byte that follows).
Unit ParseCsi(std::string_view s, std::size_t start, std::uint32_t extra)
{
    if (start >= s.size()) {
        return NeedMore();
    }
    if (s[start] == '[') { // the Linux console's F1 to F5: ESC [ [ A .. E
        if (start + 1 >= s.size()) {
            return NeedMore();
        }
        const auto c = static_cast<unsigned char>(s[start + 1]);
        if (c >= 'A' && c <= 'E') {
            return Done(start + 2, FunctionKey(c - 'A' + 1, extra));
        }
        return c >= 0x40 && c <= 0x7E ? Done(start + 2, std::nullopt) : Invalid(start + 1);
    }
    std::size_t i = start;
    for (;; ++i) {
        if (i >= s.size()) {
            return NeedMore();
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '$' && AllDigits(s.substr(start, i - start))) {
            break; // rxvt's Shift forms end in '$', which is otherwise an intermediate byte
        }
        if (c >= 0x40 && c <= 0x7E) {
            break;
        }
        if (c < 0x20 || c > 0x3F) {
            return Invalid(i); // not part of any sequence: drop what came before, keep this byte
        }
    }
    const auto finalByte = static_cast<unsigned char>(s[i]);
    if (finalByte == 'M' && i == start) { // a mouse report with three raw bytes of its own
        return s.size() < i + 4 ? NeedMore() : Done(i + 4, std::nullopt);
    }
    return Done(i + 1, CsiKey(s.substr(start, i - start), finalByte, extra));
}

// After ESC O. Some terminals put a modifier between: ESC O 2 P is Shift+F1.
Unit ParseSs3(std::string_view s, std::size_t start, std::uint32_t extra)
{
    std::size_t i = start;
    for (;; ++i) {
        if (i >= s.size()) {
            return NeedMore();
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x40 && c <= 0x7E) {
            break;
        }
        if (c < 0x20 || c > 0x3F) {
            return Invalid(i);
        }
    }
    const auto finalByte = static_cast<unsigned char>(s[i]);
    const std::optional<Parameters> p = ParseParameters(s.substr(start, i - start));
    std::optional<std::uint32_t> state;
    if (p && p->count == 0) {
        state = 0u;
    } else if (p && p->count == 1) {
        state = Modifiers(p->value[0]);
    } else if (p && p->count == 2 && p->value[0] == 1) {
        state = Modifiers(p->value[1]);
    }
    if (!state) {
        return Done(i + 1, std::nullopt);
    }
    *state |= extra;
    std::optional<KeyEvent> key = LetterKey(finalByte, *state);
    if (!key && p->count == 0) {
        key = LowerArrow(finalByte, *state | LEFT_CTRL_PRESSED);
    }
    if (!key && finalByte == 'u') {
        key = NamedKey(KEYPAD_5, *state);
    } else if (!key) {
        key = KeypadKey(finalByte, *state);
    }
    return Done(i + 1, key);
}

// A byte or a UTF-8 character, not ESC.
Unit ParsePlain(std::string_view s, std::uint32_t extra, bool utf8)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) {
        return Done(1, AsciiKey(lead, extra));
    }
    if (!utf8) {
        return Done(1, lead >= 0xA0 ? std::optional(Latin1Key(lead, extra)) : std::nullopt);
    }
    std::size_t continuations = 0;
    std::uint32_t codePoint = 0;
    unsigned char low = 0x80; // the range of the first continuation byte (no overlongs, no surrogates)
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        codePoint = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        codePoint = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return Invalid(1);
    }
    for (std::size_t i = 1; i <= continuations; ++i) {
        if (i >= s.size()) {
            return NeedMore();
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < low || c > high) {
            return Invalid(i);
        }
        codePoint = (codePoint << 6) | (c & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    // 0x80..0x9F are control codes, not keys; above 0xFF no single character can hold it.
    const bool fits = codePoint >= 0xA0 && codePoint <= 0xFF;
    return Done(continuations + 1, fits ? std::optional(Latin1Key(codePoint, extra)) : std::nullopt);
}

Unit Parse(std::string_view s, bool utf8)
{
    if (static_cast<unsigned char>(s[0]) != ESC) {
        return ParsePlain(s, 0, utf8);
    }
    if (s.size() < 2) {
        return NeedMore();
    }
    switch (static_cast<unsigned char>(s[1])) {
    case '[':
        return ParseCsi(s, 2, 0);
    case 'O':
        return ParseSs3(s, 2, 0);
    case ']':
    case 'P':
    case '_':
        return {Outcome::StartString, 2, std::nullopt};
    case ESC:
        if (s.size() < 3) {
            return NeedMore();
        }
        if (s[2] == '[') {
            return ParseCsi(s, 3, LEFT_ALT_PRESSED);
        }
        if (s[2] == 'O') {
            return ParseSs3(s, 3, LEFT_ALT_PRESSED);
        }
        return Done(1, Escape());
    default:
        break;
    }
    Unit unit = ParsePlain(s.substr(1), LEFT_ALT_PRESSED, utf8);
    if (unit.outcome == Outcome::Invalid) {
        return Done(1, Escape()); // ESC before a byte that is no key: Escape, then drop that byte
    }
    if (unit.outcome == Outcome::Done) {
        ++unit.length;
    }
    return unit;
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Section: Decoder

void Decoder::EndSkip()
{
    pending.clear();
    skip = Skip::None;
}

void Decoder::Push(unsigned char byte, std::vector<Platform::KeyEvent>& out)
{
    if (skip == Skip::Sequence) {
        if (byte >= 0x20 && byte <= 0x3F) {
            return;
        }
        EndSkip();
        if (byte >= 0x40 && byte <= 0x7E) {
            return;
        }
        // Anything else ends the sequence and is a byte of its own.
    } else if (skip == Skip::String) {
        if (static_cast<unsigned char>(pending.back()) == ESC) {
            EndSkip();
            if (byte == '\\') {
                return;
            }
            pending.push_back(static_cast<char>(ESC)); // ESC ends the string and starts a sequence
        } else {
            if (byte == ESC) {
                pending.push_back(static_cast<char>(ESC));
            } else if (byte == BEL) {
                EndSkip();
            }
            return;
        }
    }

    pending.push_back(static_cast<char>(byte));
    while (!pending.empty()) {
        const Unit unit = Parse(pending, utf8);
        switch (unit.outcome) {
        case Outcome::NeedMore:
            if (pending.size() > MAX_SEQUENCE) {
                // Only CSI and SS3 can get this long; keep the introducer so Pending() holds.
                pending.resize(2);
                skip = Skip::Sequence;
            }
            return;
        case Outcome::StartString:
            pending.resize(unit.length);
            skip = Skip::String;
            return;
        case Outcome::Invalid:
            afterCr = false;
            break;
        case Outcome::Done: {
            const bool oneByte = unit.length == 1;
            const bool lf = oneByte && pending[0] == '\n';
            if (unit.key && !(lf && afterCr)) {
                out.push_back(*unit.key);
            }
            afterCr = oneByte && pending[0] == '\r';
            break;
        }
        }
        pending.erase(0, unit.length);
    }
}

void Decoder::Feed(std::span<const unsigned char> bytes, std::vector<Platform::KeyEvent>& out)
{
    for (const unsigned char byte : bytes) {
        Push(byte, out);
    }
}

void Decoder::Flush(std::vector<Platform::KeyEvent>& out)
{
    if (skip == Skip::None) {
        if (pending == "\x1b") {
            out.push_back(Escape());
        } else if (pending == "\x1b\x1b") {
            out.push_back(Escape());
            out.push_back(Escape());
        }
    }
    EndSkip();
}

std::vector<Platform::KeyEvent> DecodeAll(std::string_view bytes, bool utf8)
{
    Decoder decoder(utf8);
    std::vector<Platform::KeyEvent> out;
    decoder.Feed({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, out);
    decoder.Flush(out);
    return out;
}

} // namespace Kit::KeyDecode
