#include "gamekit/internal/keydecode.h"
#include "gamekit/internal/keyevent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Kit::KeyDecode::DecodeAll;
using Kit::KeyDecode::Decoder;
using Platform::ENHANCED_KEY;
using Platform::KeyEvent;
using Platform::VirtualKey;

constexpr std::uint32_t S = Platform::SHIFT_PRESSED;
constexpr std::uint32_t C = Platform::LEFT_CTRL_PRESSED;
constexpr std::uint32_t A = Platform::LEFT_ALT_PRESSED;
constexpr std::uint32_t E = ENHANCED_KEY;

KeyEvent Key(VirtualKey key, std::uint16_t scanCode, unsigned char character, std::uint32_t state)
{
    return Kit::MakeKeyEvent(key, scanCode, character, state);
}

KeyEvent Char(unsigned char character, std::uint16_t scanCode, std::uint32_t state = 0)
{
    return Key(VirtualKey::Other, scanCode, character, state);
}

// Grey keys and function keys carry no character.
KeyEvent Grey(VirtualKey key, std::uint16_t scanCode, std::uint32_t state = 0)
{
    return Key(key, scanCode, 0, state | E);
}
KeyEvent Fn(int number, std::uint32_t state = 0)
{
    constexpr std::uint16_t SCANS[12] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88};
    return Key(static_cast<VirtualKey>(static_cast<int>(VirtualKey::F1) + number - 1), SCANS[number - 1], 0,
               state);
}

const KeyEvent ENTER = Key(VirtualKey::Enter, 28, 13, 0);
const KeyEvent ESCAPE = Key(VirtualKey::Escape, 1, 27, 0);
const KeyEvent LETTER_Q = Char('q', 16);

// Every field, so a failing comparison says which key went wrong and how.
std::string Describe(const std::vector<KeyEvent>& events)
{
    std::ostringstream s;
    for (const KeyEvent& e : events) {
        s << "{vk " << static_cast<int>(e.virtualKey) << " scan " << e.scanCode << " char "
          << static_cast<int>(e.character) << " state 0x" << std::hex << e.controlKeyState << std::dec
          << (e.keyDown ? "" : " UP") << " repeat " << e.repeatCount << "} ";
    }
    return s.str();
}

std::vector<KeyEvent> FeedPieces(const std::vector<std::string_view>& pieces)
{
    Decoder decoder;
    std::vector<KeyEvent> out;
    for (const std::string_view piece : pieces) {
        decoder.Feed({reinterpret_cast<const unsigned char*>(piece.data()), piece.size()}, out);
    }
    decoder.Flush(out);
    return out;
}

struct DecodeCase {
    std::string_view bytes;
    std::vector<KeyEvent> keys;
};

void ExpectDecodes(const std::vector<DecodeCase>& cases)
{
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(Describe(DecodeAll(c.bytes)), Describe(c.keys));
    }
}

using namespace std::string_view_literals; // for strings holding NUL bytes

TEST(KeyDecode, PlainBytesAndAltPrefix)
{
    ExpectDecodes({
        {"a", {Char('a', 30)}},
        {"A", {Char('A', 30, S)}},
        {"z", {Char('z', 44)}},
        {"1", {Char('1', 2)}},
        {"0", {Char('0', 11)}},
        {"!", {Char('!', 2, S)}},
        {")", {Char(')', 11, S)}},
        {"/", {Char('/', 53)}},
        {"?", {Char('?', 53, S)}},
        {"`", {Char('`', 41)}},
        {"\\", {Char('\\', 43)}},
        {"\"", {Char('"', 40, S)}},
        {" ", {Key(VirtualKey::Space, 57, ' ', 0)}},
        {"\r", {ENTER}},
        {"\n", {ENTER}},
        {"\r\n", {ENTER}},
        {"\r\r\n", {ENTER, ENTER}},
        {"\n\r", {ENTER, ENTER}},
        {"\t", {Key(VirtualKey::Tab, 15, 9, 0)}},
        {"\x7f", {Key(VirtualKey::Backspace, 14, 8, 0)}},
        {"\x08", {Key(VirtualKey::Backspace, 14, 8, 0)}},
        {"\x1b", {ESCAPE}},
        {"\x01", {Char(0x01, 30, C)}},
        {"\x11", {Char(0x11, 16, C)}},
        {"\x1a", {Char(0x1A, 44, C)}},
        {"\0"sv, {Key(VirtualKey::Space, 57, 0, C)}},
        {"\x1c", {Char(0x1C, 43, C)}},
        {"\x1f", {Char(0x1F, 12, C | S)}},
        {"\x1bx", {Char('x', 45, A)}},
        {"\x1bX", {Char('X', 45, A | S)}},
        {"\x1b^", {Char('^', 7, A | S)}},
        {"\x1b\x01", {Char(0x01, 30, A | C)}},
        {"\x1b\r", {Key(VirtualKey::Enter, 28, 13, A)}},
        {"\x1b\x1b", {ESCAPE, ESCAPE}},
        {"\x1b\x1bx", {ESCAPE, Char('x', 45, A)}},
    });
}

TEST(KeyDecode, CursorAndEditingKeysInEachFamily)
{
    const KeyEvent up = Grey(VirtualKey::Up, 72);
    const KeyEvent home = Grey(VirtualKey::Home, 71);
    const KeyEvent end = Grey(VirtualKey::End, 79);
    ExpectDecodes({
        // xterm, normal and application cursor mode
        {"\x1b[A", {up}},
        {"\x1b[B", {Grey(VirtualKey::Down, 80)}},
        {"\x1b[C", {Grey(VirtualKey::Right, 77)}},
        {"\x1bOD", {Grey(VirtualKey::Left, 75)}},
        {"\x1bOA", {up}},
        {"\x1b[H", {home}},
        {"\x1bOF", {end}},
        {"\x1b[2~", {Grey(VirtualKey::Insert, 82)}},
        {"\x1b[3~", {Grey(VirtualKey::Delete, 83)}},
        {"\x1b[5~", {Grey(VirtualKey::PageUp, 73)}},
        {"\x1b[6~", {Grey(VirtualKey::PageDown, 81)}},
        // xterm modifiers
        {"\x1b[1;2A", {Grey(VirtualKey::Up, 72, S)}},
        {"\x1b[1;5D", {Grey(VirtualKey::Left, 75, C)}},
        {"\x1b[1;3C", {Grey(VirtualKey::Right, 77, A)}},
        {"\x1b[1;8B", {Grey(VirtualKey::Down, 80, S | A | C)}},
        {"\x1b[1;5H", {Grey(VirtualKey::Home, 71, C)}},
        {"\x1b[3;2~", {Grey(VirtualKey::Delete, 83, S)}},
        {"\x1b[5;5~", {Grey(VirtualKey::PageUp, 73, C)}},
        {"\x1bO5D", {Grey(VirtualKey::Left, 75, C)}},
        // tmux, screen and the Linux console
        {"\x1b[1~", {home}},
        {"\x1b[4~", {end}},
        // rxvt
        {"\x1b[7~", {home}},
        {"\x1b[8~", {end}},
        {"\x1b[a", {Grey(VirtualKey::Up, 72, S)}},
        {"\x1b[d", {Grey(VirtualKey::Left, 75, S)}},
        {"\x1bOd", {Grey(VirtualKey::Left, 75, C)}},
        {"\x1bOc", {Grey(VirtualKey::Right, 77, C)}},
        {"\x1b[7^", {Grey(VirtualKey::Home, 71, C)}},
        {"\x1b[2$", {Grey(VirtualKey::Insert, 82, S)}},
        {"\x1b[6@", {Grey(VirtualKey::PageDown, 81, C | S)}},
        {"\x1b\x1b[A", {Grey(VirtualKey::Up, 72, A)}},
        {"\x1b\x1b[7~", {Grey(VirtualKey::Home, 71, A)}},
        // Shift+Tab, Ctrl+Tab (as terminals report keys they have no byte for), keypad 5
        {"\x1b[Z", {Key(VirtualKey::Tab, 15, 9, S)}},
        {"\x1b[27;5;9~", {Key(VirtualKey::Tab, 15, 9, C)}},
        {"\x1b[97;5u", {Char(0x01, 30, C)}},
        {"\x1b[E", {Key(VirtualKey::Keypad5, 76, 0, 0)}},
        {"\x1b[G", {Key(VirtualKey::Keypad5, 76, 0, 0)}},
        {"\x1bOE", {Key(VirtualKey::Keypad5, 76, 0, 0)}},
        {"\x1bOu", {Key(VirtualKey::Keypad5, 76, 0, 0)}},
        {"\x1b[1;5E", {Key(VirtualKey::Keypad5, 76, 0, C)}},
        // application keypad
        {"\x1bOM", {Key(VirtualKey::Enter, 28, 13, E)}},
        {"\x1bOx", {Char('8', 72)}},
    });
}

TEST(KeyDecode, FunctionKeysInEachFamily)
{
    ExpectDecodes({
        // xterm
        {"\x1bOP", {Fn(1)}},
        {"\x1bOS", {Fn(4)}},
        {"\x1b[15~", {Fn(5)}},
        {"\x1b[17~", {Fn(6)}},
        {"\x1b[21~", {Fn(10)}},
        {"\x1b[23~", {Fn(11)}},
        {"\x1b[24~", {Fn(12)}},
        {"\x1b[1;2P", {Fn(1, S)}},
        {"\x1b[1;5S", {Fn(4, C)}},
        {"\x1bO2Q", {Fn(2, S)}},
        {"\x1b[20;3~", {Fn(9, A)}},
        {"\x1b[24;6~", {Fn(12, S | C)}},
        // Linux console
        {"\x1b[[A", {Fn(1)}},
        {"\x1b[[E", {Fn(5)}},
        {"\x1b\x1b[[B", {Fn(2, A)}},
        // rxvt (and old xterm) numbering and modifier forms
        {"\x1b[11~", {Fn(1)}},
        {"\x1b[14~", {Fn(4)}},
        {"\x1b[25~", {Fn(3, S)}},
        {"\x1b[34~", {Fn(10, S)}},
        {"\x1b[23$", {Fn(11, S)}},
        {"\x1b[24$", {Fn(12, S)}},
        {"\x1b[13^", {Fn(3, C)}},
        {"\x1b[33^", {Fn(9, C | S)}},
        {"\x1b[19@", {Fn(8, C | S)}},
        {"\x1b\x1b[20~", {Fn(9, A)}},
    });
}

TEST(KeyDecode, Utf8GivesLatin1OrNothing)
{
    ExpectDecodes({
        {"\xc3\xa9", {Char(0xE9, 0)}},
        {"\xc3\xbf", {Char(0xFF, 0)}},
        {"\xc2\xa0q", {Char(0xA0, 0), LETTER_Q}},
        {"\x1b\xc3\xa9", {Char(0xE9, 0, A)}},
        // C1 controls, characters beyond one byte, invalid and truncated forms: dropped, and the
        // byte that broke a truncated form is still a key.
        {"\xc2\x85q", {LETTER_Q}},
        {"\xe2\x82\xacq", {LETTER_Q}},
        {"\xf0\x9f\x98\x80q", {LETTER_Q}},
        {"\x80\xbf\xfe\xffq", {LETTER_Q}},
        {"\xc0\xafq", {LETTER_Q}},
        {"\xe0\x80\xafq", {LETTER_Q}},
        {"\xed\xa0\x80q", {LETTER_Q}},
        {"\xf4\x90\x80\x80q", {LETTER_Q}},
        {"\xc3q", {LETTER_Q}},
        {"\xe2\x82q", {LETTER_Q}},
        {"\xe2\x82\x1b[A", {Grey(VirtualKey::Up, 72)}},
        {"\xc3", {}},
    });
}

// A terminal whose locale is not UTF-8 sends each character as its one byte.
TEST(KeyDecode, Latin1TerminalGivesEachHighByteAsItIs)
{
    struct Case {
        std::string_view bytes;
        std::vector<KeyEvent> keys;
    } const cases[] = {
        {"\xe9", {Char(0xE9, 0)}},
        {"\xc3\xa9", {Char(0xC3, 0), Char(0xA9, 0)}},
        {"\xa0\xff", {Char(0xA0, 0), Char(0xFF, 0)}},
        {"\x1b\xe9", {Char(0xE9, 0, A)}},
        {"\x85\x9bq", {LETTER_Q}}, // C1 controls are no keys here either
        {"\xe2\x1b[A", {Char(0xE2, 0), Grey(VirtualKey::Up, 72)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(Describe(DecodeAll(c.bytes, false)), Describe(c.keys));
    }
}

// A pipe may end a read between the CR and the LF of one line end.
TEST(KeyDecode, CrLfSplitAcrossReadsIsOneEnter)
{
    EXPECT_EQ(Describe(FeedPieces({"3\r", "\n4\r", "\n"})),
              Describe({Char('3', 4), ENTER, Char('4', 5), ENTER}));
    EXPECT_EQ(Describe(FeedPieces({"\r", "\r", "\n"})), Describe({ENTER, ENTER}));
    EXPECT_EQ(Describe(FeedPieces({"\n", "\r"})), Describe({ENTER, ENTER}));
}

TEST(KeyDecode, UnknownSequencesAreDroppedWhole)
{
    const std::string longCsi = "\x1b[" + std::string(40, '1') + ";5Aq";
    ExpectDecodes({
        {"\x1b[M !!q", {LETTER_Q}},
        {"\x1b[M\xff\x1b[q", {LETTER_Q}},
        {"\x1b[<0;12;5Mq", {LETTER_Q}},
        {"\x1b[<0;12;5mq", {LETTER_Q}},
        {"\x1b[Iq", {LETTER_Q}},
        {"\x1b[Oq", {LETTER_Q}},
        {"\x1b[200~hi\x1b[201~q", {Char('h', 35), Char('i', 23), LETTER_Q}},
        {"\x1b[?1;2cq", {LETTER_Q}},
        {"\x1b[12;40Rq", {LETTER_Q}},
        {"\x1b[99~q", {LETTER_Q}},
        {"\x1b[1;2;3;4Aq", {LETTER_Q}},
        {"\x1b[1:2Aq", {LETTER_Q}},
        {"\x1b[ qq", {LETTER_Q}},
        {"\x1b[[Zq", {LETTER_Q}},
        {"\x1bO9zq", {LETTER_Q}},
        {"\x1b]11;rgb:0000/0000/0000\x07q", {LETTER_Q}},
        {"\x1b]0;a title [A\x1b\\q", {LETTER_Q}},
        {"\x1bP1$r0m\x1b\\q", {LETTER_Q}},
        {"\x1b_app\x1b\\q", {LETTER_Q}},
        {longCsi, {LETTER_Q}},
        // A byte that cannot be inside a sequence ends it and is read as itself.
        {"\x1b[12\x01", {Char(0x01, 30, C)}},
        {"\x1b[1;\x1b[B", {Grey(VirtualKey::Down, 80)}},
        {"\x1bO\rq", {ENTER, LETTER_Q}},
        {"\x1b]0;title\x1b[A", {Grey(VirtualKey::Up, 72)}},
        // Unfinished at the end of input: dropped, except a lone Escape.
        {"\x1b[", {}},
        {"\x1b[1;5", {}},
        {"\x1bO", {}},
        {"\x1b]0;never ends", {}},
    });
}

TEST(KeyDecode, OverlongSequencesStayBoundedAndResynchronise)
{
    // A parameter run or a string far beyond any key is dropped to its end without being kept.
    for (const std::string& head :
         {"\x1b[" + std::string(1'000'000, '1'), "\x1b[" + std::string(1'000'000, ';'),
          "\x1b]" + std::string(1'000'000, 'x') + "\x07"}) {
        Decoder decoder;
        std::vector<KeyEvent> out;
        decoder.Feed({reinterpret_cast<const unsigned char*>(head.data()), head.size()}, out);
        EXPECT_TRUE(out.empty());
        const std::string_view tail = "Aq";
        decoder.Feed({reinterpret_cast<const unsigned char*>(tail.data()), tail.size()}, out);
        decoder.Flush(out);
        EXPECT_FALSE(decoder.Pending());
        // The CSI forms swallow their final 'A'; the string ended at BEL, so 'A' is a key.
        const bool isString = head[1] == ']';
        EXPECT_EQ(Describe(out),
                  Describe(isString ? std::vector{Char('A', 30, S), LETTER_Q} : std::vector{LETTER_Q}));
    }
}

TEST(KeyDecode, LoneEscapeSettlesOnlyAtThePause)
{
    Decoder decoder;
    std::vector<KeyEvent> out;
    const unsigned char esc[] = {0x1B};
    const unsigned char bracketA[] = {'[', 'A'};

    decoder.Feed(esc, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decoder.Pending());
    decoder.Flush(out);
    EXPECT_FALSE(decoder.Pending());
    decoder.Feed(bracketA, out);
    EXPECT_EQ(Describe(out), Describe({ESCAPE, Char('[', 26), Char('A', 30, S)}));

    // Without the pause the same bytes are one key.
    out.clear();
    decoder.Feed(esc, out);
    decoder.Feed(bracketA, out);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Describe(out), Describe({Grey(VirtualKey::Up, 72)}));

    // ESC [ and then a pause is the head of a lost sequence, not two keys.
    out.clear();
    decoder.Feed(esc, out);
    decoder.Feed({bracketA, 1}, out);
    decoder.Flush(out);
    decoder.Feed({bracketA + 1, 1}, out);
    EXPECT_EQ(Describe(out), Describe({Char('A', 30, S)}));
}

// Keys of every family, in one stream, so that every split point falls inside some sequence.
constexpr std::string_view MIXED = "a\x1b[1;5D\x1bOP\x1b[[E\x1b\x1b[20~\xc3\xa9\x1b[<0;1;2M\x1b]0;t\x1b\\"
                                   "\x1bx\x1b[M !!\xe2\x82\xac\x1b[24$\x1bO2Q\x1b\x1b\x1b[A\r\x7f\x1b[200~Z";

TEST(KeyDecode, SplitAnywhereDecodesAsWhole)
{
    const std::string whole = Describe(DecodeAll(MIXED));
    ASSERT_FALSE(whole.empty());
    for (std::size_t split = 1; split < MIXED.size(); ++split) {
        SCOPED_TRACE(split);
        EXPECT_EQ(Describe(FeedPieces({MIXED.substr(0, split), MIXED.substr(split)})), whole);
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < MIXED.size(); ++i) {
        bytes.push_back(MIXED.substr(i, 1));
    }
    EXPECT_EQ(Describe(FeedPieces(bytes)), whole);
}

TEST(KeyDecode, RandomBytesNeverBreakTheDecoder)
{
    std::mt19937 random(20240611);
    std::string garbage(200'000, '\0');
    for (char& c : garbage) {
        // Mostly bytes that build sequences, so that the parser gets deep into them.
        const std::uint32_t r = random();
        constexpr std::string_view heads = "\x1b[O];~$^@1;5\x07\\\xc3\xe2\xf0\x80\xbf";
        c = (r & 1) ? heads[(r >> 1) % heads.size()] : static_cast<char>(r >> 8);
    }

    const std::vector<KeyEvent> whole = DecodeAll(garbage);
    for (const KeyEvent& e : whole) {
        ASSERT_TRUE(e.keyDown);
        ASSERT_EQ(e.repeatCount, 1);
        ASSERT_NE(e.virtualKey, VirtualKey::None);
    }

    std::vector<std::string_view> chunks;
    for (std::size_t at = 0; at < garbage.size();) {
        const std::size_t length = std::min<std::size_t>(1 + random() % 40, garbage.size() - at);
        chunks.push_back(std::string_view(garbage).substr(at, length));
        at += length;
    }
    EXPECT_EQ(Describe(FeedPieces(chunks)), Describe(whole));

    // After the garbage and a pause, keys decode as usual.
    Decoder decoder;
    std::vector<KeyEvent> out;
    decoder.Feed({reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size()}, out);
    decoder.Flush(out);
    EXPECT_FALSE(decoder.Pending());
    out.clear();
    const unsigned char up[] = {0x1B, '[', 'A', 'q'};
    decoder.Feed(up, out);
    EXPECT_EQ(Describe(out), Describe({Grey(VirtualKey::Up, 72), LETTER_Q}));
}

} // namespace
