#include "gamekit/internal/keyevent.h"
#include "gamekit/internal/recording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Kit::Recording;

Platform::KeyEvent Held(Platform::KeyEvent e)
{
    e.keyDown = false;
    e.repeatCount = 7;
    return e;
}

const Header HEADER{"9.9", "blokaz3d", {"-v", "two words", ""}};
const Digests SOME_DIGESTS{1234567, 89, 0xFEDCBA9876543210ull, 0x0123456789ABCDEFull};

// One of every kind, with fields at the ends of their ranges, and every form a clock reading takes.
const std::vector<Record> EVERY_KIND = {
    Charset{true},
    TerminalInput{true},
    TerminalInput{false},
    Clock{{2024, 12, 31, 23, 59, 59, 99, -780, true}},
    Key{3, Kit::MakeKeyEvent(Platform::VirtualKey::Up, 72, 0,
                             Platform::ENHANCED_KEY | Platform::LEFT_CTRL_PRESSED)},
    Key{3, Held(Kit::MakeKeyEvent(Platform::VirtualKey::F12, 0xFFFF, 255, 0x1FF))},
    Window{3, WindowEvent::Expose},
    Observed{6},
    Clock{{2024, 12, 31, 23, 59, 59, 99, -780, true}}, // The same reading: a step of 0.
    Key{0xFFFFFFFFFFFFull, Kit::MakeKeyEvent(Platform::VirtualKey::None, 0, 'a')},
    Sound{false},
    Sound{true},
    File{"..\\project\\titel.bmp", true, 1234, 0xFEDCBA9876543210ull},
    File{"highscore.dat", false, 0, 0},
    Exists{"highscore.dat", true},
    Exists{"", false},
    Checkpoint{SOME_DIGESTS},
    Window{0xFFFFFFFFFFFFull, WindowEvent::FocusLost},
    Clock{{0, 1, 1, 0, 0, 0, 0, 720, false}},
    Clock{{0, 1, 1, 0, 0, 0, 15, 720, false}}, // The largest step that shares its byte.
    Observed{0xFFFFFFFFFFFFull + 1},           // After the clock reading, in the same byte.
    Clock{{0, 1, 1, 0, 0, 0, 31, 720, false}},
    Clock{{0, 1, 1, 23, 59, 59, 99, 720, false}}, // A step of most of a day.
    Clock{{0, 1, 2, 0, 0, 0, 0, 720, false}},     // The next day: a whole reading again.
    Observed{0xFFFFFFFFFFFFull + 3},
    Clock{{0, 1, 2, 0, 0, 0, 5, 720, false}},
    Observed{0xFFFFFFFFFFFFull + 4},
    EndOfInput{0xFFFFFFFFFFFFull + 4},
    Key{0xFFFFFFFFFFFFFFFFull, Kit::MakeKeyEvent(Platform::VirtualKey::Enter, 28, '\r')},
};

std::string Encoded(const Header& header, std::vector<Record> records, bool end = true)
{
    if (end)
        records.push_back(End{SOME_DIGESTS});
    return Encode(header, records);
}

// The bytes of a recording with only its header.
std::string HeaderOnly()
{
    return Encoded(HEADER, {}, false);
}

std::string Little(std::uint64_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

// A block with a correct check around any records, to reach the field checks behind it.
std::string Block(const std::string& records)
{
    const std::string length = Little(records.size(), 4);
    const auto check = static_cast<std::uint32_t>(FileDigest(length, FileDigest(records)));
    return length + Little(check, 4) + records;
}

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

const std::string END_RECORD = "E" + Bytes({0, 0}) + Little(FILE_DIGEST_START, 8) + Little(0, 8);
const std::string END = Block(END_RECORD);

// A key record: observation step 1, then down, repeat, virtual key, scan code, character, state.
std::string KeyRecord(int down, int virtualKey, std::initializer_list<int> state)
{
    return "K" + Bytes({1, down, 1, virtualKey, 30, 'a'}) + Bytes(state);
}

// A whole clock reading on 2024-MM-01, 23:59:59.FF with a zone (zigzag coded) and no summer time.
std::string ClockRecord(int month, int fractions, std::initializer_list<int> zone)
{
    return "C" + Bytes({0xE8, 0x0F, month, 1, 23, 59, 59, fractions}) + Bytes(zone) + Bytes({0});
}

TEST(Recording, EveryKindReadsBackAsWritten)
{
    const Parsed p = Parse(Encoded(HEADER, EVERY_KIND));
    EXPECT_EQ(p.ending, Ending::Complete) << p.problem;
    EXPECT_EQ(p.header, HEADER);
    EXPECT_EQ(p.records, EVERY_KIND);
    ASSERT_TRUE(p.end);
    EXPECT_EQ(p.end->at, SOME_DIGESTS);
}

TEST(Recording, FileDigestIsSixtyFourBitFnv1a)
{
    EXPECT_EQ(FileDigest(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(FileDigest("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(FileDigest("foobar"), 0x85944171f73967e8ull);
    EXPECT_EQ(FileDigest("bar", FileDigest("foo")), FileDigest("foobar"));
}

TEST(Recording, PictureDigestSeesEveryPixelAndNoPadding)
{
    std::vector<std::uint32_t> pixels(16 * 3, 0);
    const std::uint64_t blank = PictureDigest(pixels.data(), 13, 3, 16);
    EXPECT_NE(blank, 0u);
    EXPECT_EQ(PictureDigest(nullptr, 0, 0, 0), 0u);
    pixels[15] = 0xFFFFFF; // Padding of the first row.
    EXPECT_EQ(PictureDigest(pixels.data(), 13, 3, 16), blank);
    for (const int at : {0, 7, 12, 16 + 8, 32 + 12}) {
        std::vector<std::uint32_t> changed(16 * 3, 0);
        changed[static_cast<std::size_t>(at)] = 1;
        EXPECT_NE(PictureDigest(changed.data(), 13, 3, 16), blank) << at;
    }
    EXPECT_NE(PictureDigest(pixels.data(), 16, 3, 16), PictureDigest(pixels.data(), 13, 3, 16));
    EXPECT_NE(PictureDigest(pixels.data(), 13, 2, 16), blank) << "the size counts";
}

// A game that polls for keys every frame: an observation and a clock reading each time, and now
// and then a key, over several blocks.
std::vector<Record> PollingSession(int frames)
{
    std::vector<Record> records = {Charset{false}, TerminalInput{true}, Clock{{2026, 3, 1, 10, 0, 0, 0, 60, false}}};
    SysClock::DateTime t{2026, 3, 1, 10, 0, 0, 0, 60, false};
    std::uint64_t observation = 0;
    for (int frame = 0; frame < frames; ++frame) {
        observation += 1;
        // The poll before the clock reading in some frames, after it in others.
        if (frame % 3 != 0)
            records.push_back(Observed{observation});
        t.fractions += 1 + frame % 2;
        if (t.fractions > 99) {
            t.fractions -= 100;
            if (++t.second == 60) {
                t.second = 0;
                ++t.minute;
            }
        }
        records.push_back(Clock{t});
        if (frame % 3 == 0)
            records.push_back(Observed{observation});
        if (frame % 50 == 7) {
            records.push_back(Key{observation + 1, Kit::MakeKeyEvent(Platform::VirtualKey::Left, 75, 0)});
            records.push_back(
                Key{observation + 1, Held(Kit::MakeKeyEvent(Platform::VirtualKey::Left, 75, 0))});
            observation += 1;
        }
    }
    return records;
}

TEST(Recording, APollingFrameTakesAboutAByte)
{
    constexpr int FRAMES = 20000;
    const std::vector<Record> session = PollingSession(FRAMES);
    const std::string whole = Encoded(HEADER, session);
    const Parsed p = Parse(whole);
    ASSERT_EQ(p.ending, Ending::Complete) << p.problem;
    EXPECT_EQ(p.records, session);
    // 800 keys of about eight bytes, a block head every 4 KB.
    EXPECT_LT(whole.size() - HeaderOnly().size(), FRAMES * 1.05 + 800 * 9 + 200);
}

// A cut anywhere is a cut: the whole blocks before it are kept, never a record past it.
TEST(Recording, EveryCutKeepsTheWholeBlocksBeforeIt)
{
    const std::vector<Record> session = PollingSession(12000);
    const std::string whole = Encoded(HEADER, session);
    const std::size_t headerEnd = HeaderOnly().size();
    std::size_t previous = 0;
    for (std::size_t cut = 0; cut < whole.size(); cut += cut < headerEnd + 64 ? 1 : 37) {
        SCOPED_TRACE(cut);
        const Parsed p = Parse(std::string_view(whole).substr(0, cut));
        if (cut < headerEnd) {
            EXPECT_EQ(p.ending, Ending::Damaged);
            EXPECT_TRUE(p.records.empty());
            continue;
        }
        ASSERT_EQ(p.ending, Ending::CutShort) << p.problem;
        EXPECT_NE(p.problem.find(" at byte "), std::string::npos) << p.problem;
        EXPECT_GE(p.records.size(), previous);
        previous = p.records.size();
        ASSERT_LE(p.records.size(), session.size());
        EXPECT_EQ(p.records, std::vector<Record>(session.begin(), session.begin() + p.records.size()));
    }
    EXPECT_GT(previous, session.size() / 2);
}

TEST(Recording, EveryChangedByteIsNoticed)
{
    const std::string whole = Encoded(HEADER, EVERY_KIND);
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

TEST(Recording, ADamagedBlockIsNamedWithItsPlaceAndFirstRecord)
{
    const std::string whole = Encoded(HEADER, PollingSession(12000));
    std::string damaged = whole;
    damaged[whole.size() / 2] ^= 1;
    const Parsed p = Parse(damaged);
    EXPECT_EQ(p.ending, Ending::Damaged);
    EXPECT_TRUE(p.records.empty());
    EXPECT_NE(p.problem.find("the block at byte "), std::string::npos) << p.problem;
    EXPECT_NE(p.problem.find("(from record "), std::string::npos) << p.problem;
    EXPECT_NE(p.problem.find("damaged (its check does not match its bytes)"), std::string::npos) << p.problem;
}

// The writer's pieces: closed blocks once, the open block again at the same place, nothing when
// nothing came; applied in their order they make a whole recording, a cut one after each.
TEST(Recording, PiecesRewriteOnlyTheOpenBlock)
{
    const std::vector<Record> session = PollingSession(6000);
    Writer w;
    w.Begin(HEADER);
    std::string file;
    std::uint64_t largestPiece = 0;
    for (std::size_t i = 0; i < session.size(); ++i) {
        w.Add(session[i]);
        if (i % 3 == 0) {
            const Piece piece = w.Take();
            largestPiece = std::max<std::uint64_t>(largestPiece, piece.bytes.size());
            Apply(file, piece);
            if (i % 300 == 0) {
                EXPECT_EQ(Parse(file).ending, Ending::CutShort);
            }
            EXPECT_TRUE(w.Take().bytes.empty());
        }
    }
    w.Add(End{SOME_DIGESTS});
    Apply(file, w.Take());
    const Parsed p = Parse(file);
    EXPECT_EQ(p.ending, Ending::Complete) << p.problem;
    EXPECT_EQ(p.records, session);
    EXPECT_LT(largestPiece, 2 * BLOCK_BYTES + 64);
}

struct ProblemCase {
    const char* name;
    std::string bytes;
    Ending ending;
    const char* problem; // A part of the line.
};

std::string WithHead(std::uint32_t length, std::uint32_t check, const std::string& rest)
{
    return HeaderOnly() + Little(length, 4) + Little(check, 4) + rest;
}

// An observed record that steps to the largest observation number.
const std::string LARGEST_OBSERVED =
    "W" + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});

const ProblemCase PROBLEMS[] = {
    {"empty", "", Ending::Damaged, "not a session recording"},
    {"another file", "\x89PNG\r\n\x1a\n\0\0\0\0", Ending::Damaged, "not a session recording"},
    {"other format version", std::string(MAGIC) + Bytes({3, 0}), Ending::Damaged,
     "format version 3, this kit reads version 4"},
    {"no header", std::string(MAGIC) + Bytes({4, 0}), Ending::Damaged, "cut short before its header"},
    {"header block cut", HeaderOnly().substr(0, HeaderOnly().size() - 1), Ending::Damaged,
     "cut short inside its header"},
    {"absurd block length", WithHead(0xFFFFFFF0u, 0, "K"), Ending::Damaged, "beyond the limit"},
    {"empty block", WithHead(0, 0, ""), Ending::Damaged, "its length 0 is none"},
    {"block past the end", WithHead(1000, 0, "KKK"), Ending::CutShort, "stops inside this block"},
    {"block head cut", HeaderOnly() + "\x05\0", Ending::CutShort, "stops inside this block's head"},
    {"unknown kind", HeaderOnly() + Block("Q") + END, Ending::Damaged, "unknown record kind 81"},
    {"second header", HeaderOnly() + HeaderOnly().substr(10) + END, Ending::Damaged, "a second header"},
    {"header text with a zero",
     std::string(MAGIC) + Bytes({4, 0}) + Block("H" + Bytes({1, 0, 1, 'x', 0})) + END, Ending::Damaged,
     "the header's fields do not fit"},
    {"header fields past its block",
     std::string(MAGIC) + Bytes({4, 0}) + Block("H" + Bytes({1, 'x', 5, 'y'})) + END, Ending::Damaged,
     "the header's fields do not fit"},
    {"key too short", HeaderOnly() + Block("K" + Bytes({1, 1})) + END, Ending::Damaged, "run past its block"},
    {"key flag 2", HeaderOnly() + Block(KeyRecord(2, 1, {0})) + END, Ending::Damaged, "key field"},
    {"key beyond F12", HeaderOnly() + Block(KeyRecord(1, 34, {0})) + END, Ending::Damaged, "key field"},
    {"unknown key state", HeaderOnly() + Block(KeyRecord(1, 1, {0x80, 0x04})) + END, Ending::Damaged,
     "key field"},
    {"endless number", HeaderOnly() + Block("W" + std::string(11, '\xFF') + "\x01") + END, Ending::Damaged,
     "run past its block"},
    {"month 13", HeaderOnly() + Block(ClockRecord(13, 0, {0})) + END, Ending::Damaged, "clock field"},
    {"hundredths 100", HeaderOnly() + Block(ClockRecord(1, 100, {0})) + END, Ending::Damaged, "clock field"},
    {"zone -781", HeaderOnly() + Block(ClockRecord(1, 0, {0x99, 0x0C})) + END, Ending::Damaged, "clock field"},
    {"clock step first", HeaderOnly() + Block("D\x01") + END, Ending::Damaged, "without a clock reading"},
    {"clock step cut", HeaderOnly() + Block("D") + END, Ending::Damaged, "run past its block"},
    {"short step first", HeaderOnly() + Block("\x81") + END, Ending::Damaged, "without a clock reading"},
    {"step past midnight", HeaderOnly() + Block(ClockRecord(1, 99, {0}) + "\x81") + END, Ending::Damaged,
     "past the day's end"},
    {"long step past midnight", HeaderOnly() + Block(ClockRecord(1, 90, {0}) + "D\x0A") + END, Ending::Damaged,
     "past the day's end"},
    {"sound flag 7", HeaderOnly() + Block("S\x07") + END, Ending::Damaged, "neither 0 nor 1"},
    {"charset flag 2", HeaderOnly() + Block("U\x02") + END, Ending::Damaged, "neither 0 nor 1"},
    {"terminal input flag 2", HeaderOnly() + Block("T\x02") + END, Ending::Damaged, "neither 0 nor 1"},
    {"sound cut", HeaderOnly() + Block("S") + END, Ending::Damaged, "run past its block"},
    {"file name longer than its block", HeaderOnly() + Block("F" + Bytes({0xFF, 0xFF, 0x03, 'x'})) + END,
     Ending::Damaged, "run past its block"},
    {"file name with a zero", HeaderOnly() + Block("F" + Bytes({1, 0, 1, 0}) + Little(0, 8)) + END,
     Ending::Damaged, "holds a zero"},
    {"file not opened with a size", HeaderOnly() + Block("F" + Bytes({1, 'x', 0, 5}) + Little(0, 8)) + END,
     Ending::Damaged, "file field"},
    {"file opened flag 2", HeaderOnly() + Block("F" + Bytes({1, 'x', 2, 0}) + Little(0, 8)) + END,
     Ending::Damaged, "file field"},
    {"exists flag 3", HeaderOnly() + Block("X" + Bytes({1, 'x', 3})) + END, Ending::Damaged, "neither 0 nor 1"},
    {"exists name with a zero", HeaderOnly() + Block("X" + Bytes({1, 0, 1})) + END, Ending::Damaged,
     "holds a zero"},
    {"exists cut", HeaderOnly() + Block("X" + Bytes({1, 'x'})) + END, Ending::Damaged, "run past its block"},
    {"file cut", HeaderOnly() + Block("F" + Bytes({1, 'x', 1, 5}) + Little(0, 7)) + END, Ending::Damaged,
     "run past its block"},
    {"window event 4", HeaderOnly() + Block("G" + Bytes({1, 4})) + END, Ending::Damaged, "window event"},
    {"window event cut", HeaderOnly() + Block("G" + Bytes({1})) + END, Ending::Damaged, "run past its block"},
    {"end of input cut", HeaderOnly() + Block("I") + END, Ending::Damaged, "run past its block"},
    {"checkpoint cut", HeaderOnly() + Block("P" + Bytes({1, 1}) + std::string(12, '\0')) + END,
     Ending::Damaged, "run past its block"},
    {"end record cut", HeaderOnly() + Block(END_RECORD.substr(0, END_RECORD.size() - 1)), Ending::Damaged,
     "run past its block"},
    {"observation past the largest",
     HeaderOnly() + Block(LARGEST_OBSERVED + "K" + Bytes({1, 1, 1, 1, 30, 'a', 0})) + END, Ending::Damaged,
     "past the largest"},
    {"end of input past the largest", HeaderOnly() + Block(LARGEST_OBSERVED + "I\x01") + END, Ending::Damaged,
     "past the largest"},
    {"window event past the largest", HeaderOnly() + Block(LARGEST_OBSERVED + "G" + Bytes({1, 0})) + END,
     Ending::Damaged, "past the largest"},
    {"observed past the largest", HeaderOnly() + Block(LARGEST_OBSERVED + "W\x01") + END, Ending::Damaged,
     "past the largest"},
    {"short step past the largest",
     HeaderOnly() + Block(ClockRecord(1, 0, {0}) + LARGEST_OBSERVED + "\xA0") + END, Ending::Damaged,
     "past the largest"},
    {"second end of input", HeaderOnly() + Block("I" + Bytes({1}) + "I" + Bytes({0})) + END, Ending::Damaged, "a second end of input"},
    {"bytes after the end", HeaderOnly() + END + "x", Ending::Damaged, "follow the end record"},
    {"records after the end", HeaderOnly() + Block(END_RECORD + "S\x01"), Ending::Damaged,
     "follow the end record"},
    {"header only", HeaderOnly(), Ending::CutShort, "the recording stops before its end record"},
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
    EXPECT_EQ(Parse(Encoded(big, {})).ending, Ending::Damaged);
    big.game = std::string(MAX_TEXT_BYTES, 'x');
    EXPECT_EQ(Parse(Encoded(big, {})).ending, Ending::Complete);
    Header many = HEADER;
    many.arguments.assign(MAX_ARGUMENTS + 1, "a");
    EXPECT_EQ(Parse(Encoded(many, {})).ending, Ending::Damaged);
    many.arguments.assign(MAX_ARGUMENTS, "a");
    EXPECT_EQ(Parse(Encoded(many, {})).ending, Ending::Complete);
}

} // namespace
