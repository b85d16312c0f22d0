#include "gamekit/internal/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <string_view>

namespace {

using Rows = std::array<std::uint8_t, Font::CELL_HEIGHT>;

constexpr int FIRST_PRINTABLE = 32;
constexpr int LAST_PRINTABLE = 126;
constexpr int BASELINE_ROW = Font::CELL_HEIGHT - Font::DESCENT - 1; // Last row above the descent.
constexpr std::string_view DESCENDERS = "gjpqy";

Rows RowsOf(unsigned char c)
{
    Rows rows;
    std::copy_n(Font::Glyph(c), Font::CELL_HEIGHT, rows.begin());
    return rows;
}

// Rows holding ink, as first and one past the last; {0, 0} for an empty glyph.
std::pair<int, int> InkRows(const Rows& rows)
{
    int first = -1;
    int last = -1;
    for (int r = 0; r < Font::CELL_HEIGHT; ++r)
        if (rows[static_cast<std::size_t>(r)] != 0) {
            first = first < 0 ? r : first;
            last = r;
        }
    return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
}

TEST(Font, EveryPrintableGlyphHasInkExceptSpace)
{
    EXPECT_EQ(InkRows(RowsOf(' ')), (std::pair{0, 0}));
    for (int c = FIRST_PRINTABLE + 1; c <= LAST_PRINTABLE; ++c) {
        SCOPED_TRACE(static_cast<char>(c));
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
    std::map<Rows, char> seen;
    for (int c = FIRST_PRINTABLE; c <= LAST_PRINTABLE; ++c) {
        const auto [it, added] = seen.emplace(RowsOf(static_cast<unsigned char>(c)), static_cast<char>(c));
        EXPECT_TRUE(added) << "'" << static_cast<char>(c) << "' looks like '" << it->second << "'";
    }
    EXPECT_EQ(seen.count(RowsOf(0)), 0u) << "the substitute looks like a printable character";
}

TEST(Font, CodesOutsideAsciiShareTheSubstitute)
{
    const Rows substitute = RowsOf(0);
    EXPECT_NE(InkRows(substitute), (std::pair{0, 0}));
    for (int c : {1, 9, 10, 31, 127, 128, 200, 255}) {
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
            EXPECT_EQ(end, Font::CELL_HEIGHT) << "descender must reach the last row";
        } else {
            EXPECT_EQ(end, BASELINE_ROW + 1);
        }
        if (std::isupper(c) || std::isdigit(c)) {
            EXPECT_EQ(end - top, 9) << "capitals and digits are nine rows high";
        }
    }
}

} // namespace
