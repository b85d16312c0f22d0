#pragma once
// The right-hand side of the game screen: the title in block letters, the framed board with its
// labels and numbers, and a one-line information field. All text is drawn with the module's own
// 7 x 14 font, one pixel or one filled square per font cell.
#include <array>
#include <cstdint>
#include <string_view>

namespace Score {

// Texts of the board (design index 1 is element 0); a text ends at its first 0.
using StringAr = std::array<char, 30>;

enum AktieEn : std::uint8_t {
    LEVEL_ACT = 0,
    SCORE_ACT = 1,
    CUBES_PLAYED_ACT = 2,
    GAME_INFO_ACT = 3,
    HIGH_SCORE_ACT = 4,
    PIT_ACT = 5,
    BLOCK_SET_ACT = 6,
};

// Fills the font and draws the title, the frames and the labels (not the numbers).
void InitScoreBord();
// Clears one field and draws getal or string in it.
void ScoreBord(AktieEn aktie, std::string_view string, std::uint32_t getal);
// The first aantal characters of string at (x0, y0): a character cell is 8 blocks wide. Block size 1
// plots pixels starting one pixel right of and below (x0, y0); larger blocks start one block right of
// x0 and at y0. Characters without a glyph keep their place.
void BigChar(std::string_view string, std::uint32_t aantal, std::int32_t x0, std::int32_t y0,
             std::uint32_t block_size, std::uint32_t kleur);
// The decimal digits of getal in cijfers[0 .. aantal - 1], most significant first (no 0 added).
void MaakCijfers(std::uint32_t getal, StringAr& cijfers, std::uint32_t& aantal);
// The number of characters before the first 0.
void TelChar(std::string_view string, std::uint32_t& aantal);

} // namespace Score
