#include "gamekit/internal/recording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Recording;

Kit::KeyEvent Held(Kit::KeyEvent e)
{
    e.keyDown = false;
    e.repeatCount = 7;
    return e;
}

const Header HEADER{"9.9", "blokaz3d", {"-v", "two words", ""}};

// One of every kind, with fields at the ends of their ranges.
const std::vector<Record> EVERY_KIND = {
    Charset{true},
    TerminalInput{true},
    TerminalInput{false},
    Clock{{2024, 12, 31, 23, 59, 59, 99, -780, true}},
    Key{3, Kit::MakeKeyEvent(Kit::VirtualKey::Up, 72, 0, Kit::ENHANCED_KEY | Kit::LEFT_CTRL_PRESSED)},
    Key{3, Held(Kit::MakeKeyEvent(Kit::VirtualKey::F12, 0xFFFF, 255, 0x1FF))},
    Window{3, WindowEvent::Expose},
    Key{0xFFFFFFFFFFFFull, Kit::MakeKeyEvent(Kit::VirtualKey::None, 0, 'a')},
    Sound{false},
    Sound{true},
    File{"..\\project\\titel.bmp", true, 1234, 0xFEDCBA9876543210ull},
    File{"highscore.dat", false, 0, 0},
    Exists{"highscore.dat", true},
    Exists{"", false},
    Window{0xFFFFFFFFFFFFull, WindowEvent::FocusLost},
    Clock{{0, 1, 1, 0, 0, 0, 0, 720, false}},
    Observed{0xFFFFFFFFFFFFull},
    EndOfInput{0xFFFFFFFFFFFFull},
    Key{0xFFFFFFFFFFFFull, Kit::MakeKeyEvent(Kit::VirtualKey::Enter, 28, '\r')},
};

std::string Encode(const Header& header, const std::vector<Record>& records, bool end = true)
{
    Writer w;
    w.Begin(header);
    for (const Record& r : records)
        w.Add(r);
    if (end)
        w.Add(End{});
    return w.Take();
}

// A frame with a correct check around any payload, to reach the field checks behind it.
std::string Frame(char kind, const std::string& payload)
{
    std::string f(1, kind);
    const auto length = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        f += static_cast<char>(length >> (8 * i));
    f += payload;
    const auto check = static_cast<std::uint32_t>(FileDigest(f));
    for (int i = 0; i < 4; ++i)
        f += static_cast<char>(check >> (8 * i));
    return f;
}

// The bytes of a recording with only its header.
std::string HeaderOnly()
{
    Writer w;
    w.Begin(HEADER);
    return w.Take();
}

TEST(Recording, EveryKindReadsBackAsWritten)
{
    const Parsed p = Parse(Encode(HEADER, EVERY_KIND));
    EXPECT_EQ(p.ending, Ending::Complete) << p.problem;
    EXPECT_EQ(p.header, HEADER);
    EXPECT_EQ(p.records, EVERY_KIND);
}

TEST(Recording, FileDigestIsSixtyFourBitFnv1a)
{
    EXPECT_EQ(FileDigest(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(FileDigest("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(FileDigest("foobar"), 0x85944171f73967e8ull);
    EXPECT_EQ(FileDigest("bar", FileDigest("foo")), FileDigest("foobar"));
}

// Every cut of a whole recording is a cut: the records before it are kept, never one past it.
TEST(Recording, EveryCutKeepsTheWholeRecordsBeforeIt)
{
    const std::string whole = Encode(HEADER, EVERY_KIND);
    const std::size_t headerEnd = HeaderOnly().size();
    std::size_t previous = 0;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Parsed p = Parse(std::string_view(whole).substr(0, cut));
        if (cut < headerEnd) {
            EXPECT_EQ(p.ending, Ending::Damaged);
            EXPECT_TRUE(p.records.empty());
            continue;
        }
        ASSERT_EQ(p.ending, Ending::CutShort) << p.problem;
        EXPECT_NE(p.problem.find("record "), std::string::npos) << p.problem;
        EXPECT_GE(p.records.size(), previous);
        previous = p.records.size();
        ASSERT_LE(p.records.size(), EVERY_KIND.size());
        EXPECT_EQ(p.records, std::vector<Record>(EVERY_KIND.begin(), EVERY_KIND.begin() + p.records.size()));
    }
    EXPECT_EQ(previous, EVERY_KIND.size()); // Only the end record was missing at the last cut.
}

TEST(Recording, EveryChangedByteIsNoticed)
{
    const std::string whole = Encode(HEADER, EVERY_KIND);
    for (std::size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(at);
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        const Parsed p = Parse(damaged);
        // A changed length may also read as a cut; it never reads as a whole recording.
        EXPECT_NE(p.ending, Ending::Complete);
        EXPECT_FALSE(p.problem.empty());
    }
}

struct ProblemCase {
    const char* name;
    std::string bytes;
    Ending ending;
    const char* problem; // A part of the line.
};

std::string WithLength(std::uint32_t length)
{
    std::string f = Frame('K', "");
    for (int i = 0; i < 4; ++i)
        f[1 + i] = static_cast<char>(length >> (8 * i));
    return HeaderOnly() + f;
}

std::string Payload(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// A key payload: observation 1, then down, repeat, virtual key, scan code, character, state.
std::string KeyPayload(int down, int virtualKey, std::uint32_t state)
{
    return Payload({1,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    down,
                    1,
                    0,
                    virtualKey,
                    0,
                    30,
                    0,
                    'a',
                    static_cast<int>(state & 0xFF),
                    static_cast<int>((state >> 8) & 0xFF),
                    0,
                    0});
}

std::string ClockPayload(std::uint32_t month, std::uint32_t fractions, std::int32_t zone)
{
    std::string s;
    for (std::uint32_t v : {2024u, month, 1u, 0u, 0u, 0u, fractions, static_cast<std::uint32_t>(zone)})
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>(v >> (8 * i));
    return s + '\0';
}

const std::string END = Frame('E', "");

const ProblemCase PROBLEMS[] = {
    {"empty", "", Ending::Damaged, "not a session recording"},
    {"another file", "\x89PNG\r\n\x1a\n\0\0\0\0", Ending::Damaged, "not a session recording"},
    {"other format version", std::string(MAGIC) + Payload({2, 0}), Ending::Damaged,
     "format version 2, this kit reads version 3"},
    {"no header", std::string(MAGIC) + Payload({3, 0}), Ending::Damaged, "cut short before its header"},
    {"absurd length", WithLength(0xFFFFFFF0u), Ending::Damaged, "record 2 at byte "},
    {"length past the end", WithLength(1000), Ending::CutShort, "stops inside this record"},
    {"unknown kind", HeaderOnly() + Frame('Q', "") + END, Ending::Damaged, "unknown record kind 81"},
    {"second header", HeaderOnly() + HeaderOnly().substr(10) + END, Ending::Damaged, "a second header"},
    {"key too short", HeaderOnly() + Frame('K', Payload({1, 2, 3})) + END, Ending::Damaged, "does not fit"},
    {"key flag 2", HeaderOnly() + Frame('K', KeyPayload(2, 1, 0)) + END, Ending::Damaged, "key field"},
    {"key beyond F12", HeaderOnly() + Frame('K', KeyPayload(1, 34, 0)) + END, Ending::Damaged, "key field"},
    {"unknown key state", HeaderOnly() + Frame('K', KeyPayload(1, 1, 0x200)) + END, Ending::Damaged,
     "key field"},
    {"month 13", HeaderOnly() + Frame('C', ClockPayload(13, 0, 0)) + END, Ending::Damaged, "clock field"},
    {"hundredths 100", HeaderOnly() + Frame('C', ClockPayload(1, 100, 0)) + END, Ending::Damaged,
     "clock field"},
    {"zone -781", HeaderOnly() + Frame('C', ClockPayload(1, 0, -781)) + END, Ending::Damaged, "clock field"},
    {"sound flag 7", HeaderOnly() + Frame('S', Payload({7})) + END, Ending::Damaged, "neither 0 nor 1"},
    {"file name longer than its record",
     HeaderOnly() + Frame('F', Payload({0xFF, 0xFF, 0xFF, 0x7F, 'x'})) + END, Ending::Damaged,
     "does not fit"},
    {"file not opened with a size",
     HeaderOnly() +
         Frame('F', Payload({1, 0, 0, 0, 'x', 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) + END,
     Ending::Damaged, "file field"},
    {"file opened flag 2",
     HeaderOnly() +
         Frame('F', Payload({1, 0, 0, 0, 'x', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) + END,
     Ending::Damaged, "file field"},
    {"exists flag 3", HeaderOnly() + Frame('X', Payload({1, 0, 0, 0, 'x', 3})) + END, Ending::Damaged,
     "neither 0 nor 1"},
    {"window event 4", HeaderOnly() + Frame('G', Payload({1, 0, 0, 0, 0, 0, 0, 0, 4})) + END, Ending::Damaged,
     "window event"},
    {"window event going back",
     HeaderOnly() + Frame('W', Payload({5, 0, 0, 0, 0, 0, 0, 0})) +
         Frame('G', Payload({4, 0, 0, 0, 0, 0, 0, 0, 1})) + END,
     Ending::Damaged, "goes back"},
    {"observation going back",
     HeaderOnly() + Frame('I', Payload({5, 0, 0, 0, 0, 0, 0, 0})) + Frame('K', KeyPayload(1, 1, 0)) + END,
     Ending::Damaged, "goes back"},
    {"waited observation going back",
     HeaderOnly() + Frame('W', Payload({5, 0, 0, 0, 0, 0, 0, 0})) + Frame('K', KeyPayload(1, 1, 0)) + END,
     Ending::Damaged, "goes back"},
    {"bytes after the end", HeaderOnly() + END + "x", Ending::Damaged, "follow the end record"},
    {"header only", HeaderOnly(), Ending::CutShort, "record 2 at byte 65: the recording stops before"},
};

TEST(Recording, ProblemsAreNamedWithTheirPlace)
{
    for (const ProblemCase& c : PROBLEMS) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(c.bytes);
        EXPECT_EQ(p.ending, c.ending);
        EXPECT_NE(p.problem.find(c.problem), std::string::npos) << p.problem;
        if (c.ending == Ending::Damaged) {
            EXPECT_TRUE(p.records.empty());
        }
    }
}

TEST(Recording, TextsAndArgumentCountAreBounded)
{
    Header big = HEADER;
    big.game = std::string(MAX_TEXT_BYTES + 1, 'x');
    EXPECT_EQ(Parse(Encode(big, {})).ending, Ending::Damaged);
    big.game = std::string(MAX_TEXT_BYTES, 'x');
    EXPECT_EQ(Parse(Encode(big, {})).ending, Ending::Complete);
    Header many = HEADER;
    many.arguments.assign(MAX_ARGUMENTS + 1, "a");
    EXPECT_EQ(Parse(Encode(many, {})).ending, Ending::Damaged);
    many.arguments.assign(MAX_ARGUMENTS, "a");
    EXPECT_EQ(Parse(Encode(many, {})).ending, Ending::Complete);
}

} // namespace
