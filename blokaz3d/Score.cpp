#include "blokaz3d/Score.h"

#include "blokaz3d/Bitmap.h"
#include "gamekit/graph.h"

#include <utility>

using Bitmap::BLACK;
using Bitmap::GREEN;
using Bitmap::LIGHTGREEN;
using Bitmap::MAGENTA;
using Bitmap::RED;
using Bitmap::WHITE;

namespace Score {
namespace {

constexpr int GLYPH_ROWS = 14;
constexpr int GLYPH_COLUMNS = 7;
constexpr char FIRST_GLYPH = '0';
constexpr char LAST_GLYPH = 'Z';
constexpr char SET_CELL = 'z';

using Glyph = std::array<std::array<char, GLYPH_COLUMNS>, GLYPH_ROWS>;
using GlyphRows = std::array<std::string_view, GLYPH_ROWS>;

// "z" cells are drawn, "w" cells are not. The codes between "9" and "A" have no glyph.
const std::pair<char, GlyphRows> GLYPHS[] = {
    {'0',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'1',
     {"wwwzwww", "wwwzwww", "wzzzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww",
      "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wzzzzzw"}},
    {'2',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "wwwwwzw", "wwwwzww", "wwwzwww", "wwzwwww",
      "wzwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zzzzzzz"}},
    {'3',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "wwwwwwz", "wwwwwwz", "wwwwwzw", "wwzzzww", "wwwwwzw", "wwwwwwz",
      "wwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'4',
     {"wwwwwzw", "wwwwzzw", "wwwwzzw", "wwwzwzw", "wwzwwzw", "wwzwwzw", "wzwwwzw", "wzwwwzw", "zwwwwzw",
      "zwwwwzw", "zzzzzzz", "wwwwwzw", "wwwwwzw", "wwwwwzw"}},
    {'5',
     {"wzzzzzz", "wzwwwww", "wzwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "wzzzzww", "wwwwwzw", "wwwwwwz",
      "wwwwwwz", "wwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'6',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwww", "zwwwwww", "zwwwwww", "zwzzzww", "zzwwwzw", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'7',
     {"zzzzzzz", "wwwwwwz", "wwwwwzw", "wwwwwzw", "wwwwzww", "wwwwzww", "wwwwzww", "wwwzwww", "wwwzwww",
      "wwzwwww", "wwzwwww", "wzwwwww", "wzwwwww", "wzwwwww"}},
    {'8',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww", "wzwwwzw", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'9',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzz", "wwzzzwz", "wwwwwwz", "wwwwwwz",
      "wwwwwwz", "wwwwwwz", "wwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'A',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zzzzzzz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz"}},
    {'B',
     {"zzzzzww", "zwwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwzw", "zzzzzww", "zwwwwzw", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwzw", "zzzzzww"}},
    {'C',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww",
      "zwwwwww", "zwwwwww", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'D',
     {"zzzzzww", "zwwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwzw", "zzzzzww"}},
    {'E',
     {"zzzzzzz", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zzzzzzz", "zwwwwww", "zwwwwww",
      "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zzzzzzz"}},
    {'F',
     {"zzzzzzz", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zzzzzzz", "zwwwwww", "zwwwwww",
      "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww"}},
    {'G',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwww", "zwwwwww", "zwwwwww", "zwzzzzz", "zwwwwwz", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'H',
     {"zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zzzzzzz", "zwwwwwz", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz"}},
    {'I',
     {"zzzzzzz", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww",
      "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "zzzzzzz"}},
    {'J',
     {"zzzzzzz", "wwwwwwz", "wwwwwwz", "wwwwwwz", "wwwwwwz", "wwwwwwz", "wwwwwwz", "wwwwwwz", "wwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'K',
     {"zwwwwwz", "zwwwwwz", "zwwwwzw", "zwwwzww", "zwwzwww", "zwzwwww", "zzwwwww", "zzwwwww", "zwzwwww",
      "zwwzwww", "zwwwzww", "zwwwwzw", "zwwwwwz", "zwwwwwz"}},
    {'L',
     {"zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww",
      "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zzzzzzz"}},
    {'M',
     {"zwwwwwz", "zwwwwwz", "zzwwwzz", "zzwwwzz", "zwzwzwz", "zwzwzwz", "zwwzwwz", "zwwzwwz", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz"}},
    {'N',
     {"zwwwwwz", "zwwwwwz", "zzwwwwz", "zzwwwwz", "zwzwwwz", "zwzwwwz", "zwwzwwz", "zwwzwwz", "zwwwzwz",
      "zwwwzwz", "zwwwwzz", "zwwwwzz", "zwwwwwz", "zwwwwwz"}},
    {'O',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'P',
     {"zzzzzww", "zwwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwzw", "zzzzzww", "zwwwwww", "zwwwwww",
      "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww", "zwwwwww"}},
    {'Q',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz",
      "zwwwwwz", "zwzzzwz", "zzwwwzz", "wzwwwzw", "wwzzzwz"}},
    {'R',
     {"zzzzzww", "zwwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwzw", "zzzzzww", "zwwzwww", "zwwwzww",
      "zwwwzww", "zwwwwzw", "zwwwwzw", "zwwwwwz", "zwwwwwz"}},
    {'S',
     {"wwzzzww", "wzwwwzw", "zwwwwwz", "zwwwwww", "zwwwwww", "zwwwwww", "wzwwwww", "wwzzzww", "wwwwwzw",
      "wwwwwwz", "wwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'T',
     {"zzzzzzz", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww",
      "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww"}},
    {'U',
     {"zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz",
      "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wwzzzww"}},
    {'V',
     {"zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wzwwwzw", "wzwwwzw",
      "wzwwwzw", "wwzwzww", "wwzwzww", "wwwzwww", "wwwzwww"}},
    {'W',
     {"zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwzwwz", "zwwzwwz", "zwzwzwz",
      "zwzwzwz", "zzwwwzz", "zzwwwzz", "zwwwwwz", "zwwwwwz"}},
    {'X',
     {"zwwwwwz", "zwwwwwz", "wzwwwzw", "wzwwwzw", "wwzwzww", "wwzwzww", "wwwzwww", "wwzwzww", "wzwwwzw",
      "wzwwwzw", "zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz"}},
    {'Y',
     {"zwwwwwz", "zwwwwwz", "zwwwwwz", "zwwwwwz", "wzwwwzw", "wzwwwzw", "wwzwzww", "wwwzwww", "wwwzwww",
      "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww", "wwwzwww"}},
    {'Z',
     {"zzzzzzz", "wwwwwwz", "wwwwwzw", "wwwwwzw", "wwwwzww", "wwwwzww", "wwwzwww", "wwwzwww", "wwzwwww",
      "wwzwwww", "wzwwwww", "wzwwwww", "zwwwwww", "zzzzzzz"}},
};

struct State {
    std::array<Glyph, LAST_GLYPH - FIRST_GLYPH + 1> charAr{}; // Game thread only, like all of it.
    StringAr cijfers{};                                       // The digits of the last number drawn.
    std::uint32_t aantal = 0;                                 // Their count.
    std::uint32_t font = 1;                                   // Block size of the information text.
};
State g;

void FillFont()
{
    g.charAr = {};
    for (const auto& [ch, rows] : GLYPHS)
        for (int row = 0; row < GLYPH_ROWS; ++row)
            for (int col = 0; col < GLYPH_COLUMNS; ++col)
                g.charAr[ch - FIRST_GLYPH][row][col] = rows[row][col];
}

void Number(std::int32_t x0, std::int32_t y0, std::uint32_t getal)
{
    MaakCijfers(getal, g.cijfers, g.aantal);
    BigChar(std::string_view(g.cijfers.data(), g.aantal), g.aantal, x0, y0, 1, GREEN);
}

void Clear(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    Graph::Rectangle(x1, y1, x2, y2, BLACK, true);
}

} // namespace

void BigChar(std::string_view string, std::uint32_t aantal, std::int32_t x0, std::int32_t y0,
             std::uint32_t block_size, std::uint32_t kleur)
{
    const auto bs = static_cast<std::int32_t>(block_size);
    for (std::uint32_t i = 1; i <= aantal && i <= string.size(); ++i) {
        const char ch = string[i - 1];
        if (ch < FIRST_GLYPH || ch > LAST_GLYPH)
            continue;
        const Glyph& glyph = g.charAr[ch - FIRST_GLYPH];
        const std::int32_t off = static_cast<std::int32_t>(i - 1) * 8 * bs;
        for (std::int32_t row = 1; row <= GLYPH_ROWS; ++row)
            for (std::int32_t col = 1; col <= GLYPH_COLUMNS; ++col) {
                if (glyph[row - 1][col - 1] != SET_CELL)
                    continue;
                if (bs == 1) {
                    Graph::Plot(x0 + col + off, y0 + row, kleur);
                } else {
                    const std::int32_t x = x0 + col * bs + off;
                    const std::int32_t y = y0 + (row - 1) * bs;
                    Graph::Rectangle(x, y, x + bs, y + bs, kleur, true);
                }
            }
    }
}

void MaakCijfers(std::uint32_t getal, StringAr& cijfers, std::uint32_t& aantal)
{
    // Every CARDINAL fits: ten digits at most.
    std::array<char, 10> reversed{};
    aantal = 0;
    do {
        reversed[aantal++] = static_cast<char>('0' + getal % 10);
        getal /= 10;
    } while (getal != 0);
    for (std::uint32_t i = 0; i < aantal; ++i)
        cijfers[i] = reversed[aantal - 1 - i];
}

void TelChar(std::string_view string, std::uint32_t& aantal)
{
    aantal = 0;
    while (aantal < string.size() && string[aantal] != 0)
        ++aantal;
}

void ScoreBord(AktieEn aktie, std::string_view string, std::uint32_t getal)
{
    switch (aktie) {
    case SCORE_ACT:
        Clear(720, 176, 870, 196);
        Number(720, 178, getal);
        break;
    case CUBES_PLAYED_ACT:
        Clear(720, 226, 870, 246);
        Number(720, 228, getal);
        break;
    case HIGH_SCORE_ACT:
        Clear(720, 327, 870, 347);
        Number(720, 329, getal);
        break;
    case GAME_INFO_ACT: {
        Clear(700, 250, 900, 306);
        std::uint32_t n = 0;
        TelChar(string, n);
        g.font = n < 8 ? 4 : n < 10 ? 3 : n < 14 ? 2 : 1;
        BigChar(string, n, 700, 250, g.font, MAGENTA);
        break;
    }
    case LEVEL_ACT:
        Number(905, 131, getal);
        break;
    case PIT_ACT:
        BigChar("8 X 8 X 12", 10, 730, 428, 1, GREEN);
        break;
    case BLOCK_SET_ACT: {
        std::uint32_t n = 0;
        TelChar(string, n);
        BigChar(string, n, 720, 488, 1, GREEN);
        break;
    }
    }
}

void InitScoreBord()
{
    FillFont();
    BigChar("BLOKAZ", 6, 690, 10, 4, LIGHTGREEN);
    BigChar("3D", 2, 690, 75, 5, LIGHTGREEN);
    Graph::Rectangle(695, 155, 930, 520, RED, false);
    Graph::Rectangle(710, 175, 890, 197, RED, false);
    Graph::Rectangle(710, 225, 890, 247, RED, false);
    Graph::Rectangle(710, 326, 890, 348, RED, false);
    BigChar("SCORE", 5, 710, 157, 1, WHITE);
    BigChar("CUBES PLAYED", 12, 710, 205, 1, WHITE);
    BigChar("HIGH SCORE", 10, 710, 306, 1, WHITE);
}

} // namespace Score
