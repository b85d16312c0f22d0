#include "gamekit/internal/font.h"

#include "gamekit/internal/raster.h"
#include "gamekit/platform/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Rows = std::array<std::uint8_t, Kit::Font::CELL_HEIGHT>;

constexpr int FIRST_PRINTABLE = 32;
constexpr int LAST_PRINTABLE = 126;
constexpr int FIRST_LATIN1 = 160;
constexpr int LAST_LATIN1 = 255;
constexpr unsigned char NO_BREAK_SPACE = 0xA0;
constexpr unsigned char SOFT_HYPHEN = 0xAD;
constexpr int BASELINE_ROW = Kit::Font::CELL_HEIGHT - Kit::Font::DESCENT - 1; // Last row above the descent.
constexpr std::string_view DESCENDERS = "gjpqy";

bool HasGlyph(int c)
{
    return (c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE) || (c >= FIRST_LATIN1 && c <= LAST_LATIN1);
}

Rows RowsOf(unsigned char c)
{
    Rows rows;
    std::copy_n(Kit::Font::Glyph(c), Kit::Font::CELL_HEIGHT, rows.begin());
    return rows;
}

// Rows holding ink, as first and one past the last; {0, 0} for an empty glyph.
std::pair<int, int> InkRows(const Rows& rows)
{
    int first = -1;
    int last = -1;
    for (int r = 0; r < Kit::Font::CELL_HEIGHT; ++r)
        if (rows[static_cast<std::size_t>(r)] != 0) {
            first = first < 0 ? r : first;
            last = r;
        }
    return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
}

TEST(Font, EveryPrintableGlyphHasInkExceptTheSpaces)
{
    EXPECT_EQ(InkRows(RowsOf(' ')), (std::pair{0, 0}));
    EXPECT_EQ(RowsOf(NO_BREAK_SPACE), RowsOf(' '));
    for (int c = 0; c < 256; ++c) {
        if (!HasGlyph(c) || c == ' ' || c == NO_BREAK_SPACE)
            continue;
        SCOPED_TRACE(c);
        EXPECT_NE(InkRows(RowsOf(static_cast<unsigned char>(c))), (std::pair{0, 0}));
    }
}

TEST(Font, GlyphsLeaveTheirLastColumnEmpty)
{
    // Bits 7..2 are the six columns; the sixth (bit 2) keeps neighbours apart, bits 1..0 lie outside the
    // cell.
    constexpr std::uint8_t OUTSIDE_INK = 0x07;
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        for (std::uint8_t row : RowsOf(static_cast<unsigned char>(c)))
            ASSERT_EQ(row & OUTSIDE_INK, 0);
    }
}

TEST(Font, PrintableGlyphsAreAllDifferent)
{
    // Apart from the no-break space and the soft hyphen, drawn as the space and the hyphen.
    EXPECT_EQ(RowsOf(SOFT_HYPHEN), RowsOf('-'));
    std::map<Rows, int> seen;
    for (int c = 0; c < 256; ++c) {
        if (!HasGlyph(c) || c == NO_BREAK_SPACE || c == SOFT_HYPHEN)
            continue;
        const auto [it, added] = seen.emplace(RowsOf(static_cast<unsigned char>(c)), c);
        EXPECT_TRUE(added) << c << " looks like " << it->second;
    }
    EXPECT_EQ(seen.count(RowsOf(0)), 0u) << "the substitute looks like a printable character";
}

TEST(Font, ControlCodesShareTheSubstitute)
{
    const Rows substitute = RowsOf(0);
    EXPECT_NE(InkRows(substitute), (std::pair{0, 0}));
    for (int c : {1, 9, 10, 31, 127, 128, 150, 159}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(RowsOf(static_cast<unsigned char>(c)), substitute);
    }
}

TEST(Font, LettersAndDigitsStandOnOneBaseline)
{
    for (int c = FIRST_PRINTABLE; c <= LAST_PRINTABLE; ++c) {
        if (!std::isalnum(c))
            continue;
        SCOPED_TRACE(static_cast<char>(c));
        const auto [top, end] = InkRows(RowsOf(static_cast<unsigned char>(c)));
        if (DESCENDERS.find(static_cast<char>(c)) != std::string_view::npos) {
            EXPECT_EQ(end, Kit::Font::CELL_HEIGHT) << "descender must reach the last row";
        } else {
            EXPECT_EQ(end, BASELINE_ROW + 1);
        }
        if (std::isupper(c) || std::isdigit(c)) {
            EXPECT_EQ(end - top, 9) << "capitals and digits are nine rows high";
        }
    }
}

struct Accented {
    char base;
    std::string_view letters; // Latin-1 codes.
};
constexpr Accented ACCENTED[] = {
    {'A', "\xC0\xC1\xC2\xC3\xC4\xC5"},
    {'E', "\xC8\xC9\xCA\xCB"},
    {'I', "\xCC\xCD\xCE\xCF"},
    {'N', "\xD1"},
    {'O', "\xD2\xD3\xD4\xD5\xD6"},
    {'U', "\xD9\xDA\xDB\xDC"},
    {'Y', "\xDD"},
    {'a', "\xE0\xE1\xE2\xE3\xE4\xE5"},
    {'e', "\xE8\xE9\xEA\xEB"},
    {'i', "\xEC\xED\xEE\xEF"},
    {'n', "\xF1"},
    {'o', "\xF2\xF3\xF4\xF5\xF6"},
    {'u', "\xF9\xFA\xFB\xFC"},
    {'y', "\xFD\xFF"},
};
constexpr int CAPITAL_TOP = 2;      // Capitals' accents lie above this row.
constexpr int SMALL_ACCENT_END = 4; // Small letters' accents lie above this row.
constexpr int DESCENT_TOP = Kit::Font::CELL_HEIGHT - Kit::Font::DESCENT;

std::vector<std::uint8_t> RowsFrom(const Rows& rows, int first)
{
    return {rows.begin() + first, rows.end()};
}

// Whether the letter has ink in rows first..end-1 where the base has paper.
bool InkOverPaper(const Rows& letter, const Rows& base, int first, int end)
{
    for (int r = first; r < end; ++r)
        if ((letter[static_cast<std::size_t>(r)] & ~base[static_cast<std::size_t>(r)]) != 0)
            return true;
    return false;
}

// Under its accent a capital is the plain letter on the baseline, whole or with one row inside it left
// out (not its top or bottom row, or an O could pass for a U).
bool WholeOrOneRowShorter(const Rows& letter, const Rows& base)
{
    constexpr std::size_t CAPITAL_ROWS = 9;
    const std::vector<std::uint8_t> plain = RowsFrom(base, CAPITAL_TOP);
    if (RowsFrom(letter, CAPITAL_TOP) == plain)
        return true;
    for (std::size_t left = 1; left + 1 < CAPITAL_ROWS; ++left) {
        std::vector<std::uint8_t> shorter = plain;
        shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(left));
        if (RowsFrom(letter, CAPITAL_TOP + 1) == shorter)
            return true;
    }
    return false;
}

TEST(Font, AccentedLettersAreTheirBaseLetterUnderAMark)
{
    for (const Accented& family : ACCENTED)
        for (char c : family.letters) {
            SCOPED_TRACE(testing::Message() << (c & 0xFF) << " on '" << family.base << "'");
            const Rows letter = RowsOf(static_cast<unsigned char>(c));
            const Rows base = RowsOf(static_cast<unsigned char>(family.base));
            if (std::isupper(family.base)) {
                EXPECT_TRUE(WholeOrOneRowShorter(letter, base));
                EXPECT_TRUE(InkOverPaper(letter, base, 0, CAPITAL_TOP));
            } else {
                EXPECT_EQ(RowsFrom(letter, SMALL_ACCENT_END), RowsFrom(base, SMALL_ACCENT_END));
                EXPECT_TRUE(InkOverPaper(letter, base, 0, SMALL_ACCENT_END));
            }
        }
    // Cedillas hang in the descent under the whole letter.
    for (const auto& [c, base] : {std::pair<unsigned char, char>{0xC7, 'C'}, {0xE7, 'c'}}) {
        SCOPED_TRACE(static_cast<int>(c));
        const Rows letter = RowsOf(c);
        const Rows plain = RowsOf(static_cast<unsigned char>(base));
        EXPECT_TRUE(std::equal(letter.begin(), letter.begin() + DESCENT_TOP, plain.begin()));
        EXPECT_TRUE(InkOverPaper(letter, plain, DESCENT_TOP, Kit::Font::CELL_HEIGHT));
    }
}

// One accent looks the same on every letter, on capitals two rows higher than on small letters, and the
// spacing accent is the same mark on its own.
struct Accent {
    std::string_view capitals;
    std::string_view smalls;
    unsigned char spacing; // 0: none.
};
constexpr Accent ACCENTS[] = {
    {"\xC0\xC8\xCC\xD2\xD9", "\xE0\xE8\xEC\xF2\xF9", '`'},          // grave
    {"\xC1\xC9\xCD\xD3\xDA\xDD", "\xE1\xE9\xED\xF3\xFA\xFD", 0xB4}, // acute
    {"\xC2\xCA\xCE\xD4\xDB", "\xE2\xEA\xEE\xF4\xFB", 0},            // circumflex
    {"\xC3\xD1\xD5", "\xE3\xF1\xF5", 0},                            // tilde
    {"\xC4\xCB\xCF\xD6\xDC", "\xE4\xEB\xEF\xF6\xFC\xFF", 0xA8},     // diaeresis
};
constexpr int CAPITAL_ACCENT_ROWS = 3; // Rows 0..1 and the blank row under them.
constexpr int SMALL_ACCENT_ROWS = 4;   // Rows 2..3 and the blank rows above.
constexpr int CAPITAL_RAISE = SMALL_ACCENT_ROWS - CAPITAL_ACCENT_ROWS + 1;

Rows Top(unsigned char c, int count)
{
    Rows rows = RowsOf(c);
    std::fill(rows.begin() + count, rows.end(), std::uint8_t{0});
    return rows;
}

TEST(Font, EachAccentIsOneMark)
{
    for (const Accent& accent : ACCENTS) {
        const auto firstSmall = static_cast<unsigned char>(accent.smalls[0]);
        SCOPED_TRACE(static_cast<int>(firstSmall));
        const Rows mark = Top(firstSmall, SMALL_ACCENT_ROWS);
        for (char c : accent.smalls)
            EXPECT_EQ(Top(static_cast<unsigned char>(c), SMALL_ACCENT_ROWS), mark)
                << static_cast<int>(c & 0xFF);
        Rows raised{};
        std::copy(mark.begin() + CAPITAL_RAISE, mark.end(), raised.begin());
        for (char c : accent.capitals)
            EXPECT_EQ(Top(static_cast<unsigned char>(c), CAPITAL_ACCENT_ROWS), raised)
                << static_cast<int>(c & 0xFF);
        if (accent.spacing != 0) {
            EXPECT_EQ(RowsOf(accent.spacing), mark);
        }
    }
}

TEST(Font, TextDrawsLatin1LettersByTheirByteValue)
{
    // "Zoë André" in Latin-1; where char is signed, ë and é are negative.
    constexpr std::string_view NAME = "Zo\xEB Andr\xE9";
    constexpr std::uint32_t INK = 0xFFFFFF;
    constexpr std::uint32_t PAPER = 0x000080;
    Platform::Picture p(static_cast<std::int32_t>(NAME.size()) * Kit::Font::CELL_WIDTH,
                        Kit::Font::CELL_HEIGHT);
    Kit::Raster::Text(p, 0, 0, NAME, INK, PAPER, true);
    for (std::size_t i = 0; i < NAME.size(); ++i) {
        const auto c = static_cast<unsigned char>(NAME[i]);
        SCOPED_TRACE(static_cast<int>(c));
        const std::uint8_t* glyph = Kit::Font::Glyph(c);
        for (int y = 0; y < Kit::Font::CELL_HEIGHT; ++y)
            for (int x = 0; x < Kit::Font::CELL_WIDTH; ++x) {
                const bool ink = (glyph[y] << x) & 0x80;
                ASSERT_EQ(p.At(static_cast<std::int32_t>(i) * Kit::Font::CELL_WIDTH + x, y),
                          ink ? INK : PAPER)
                    << "at " << x << ", " << y;
            }
    }
    EXPECT_NE(RowsOf(0xEB), RowsOf(0)) << "the letter is not the substitute";
}

} // namespace
