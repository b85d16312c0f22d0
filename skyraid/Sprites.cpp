// The plane raid's sprites, drawn cell by cell from colour letters, its title and its screens.
//
// Sections: Sprite data, Sprite drawing, Title, Screens
#include "Skyraid.h"
#include "StandardSound.h"

#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"

#include <string_view>

namespace Skyraid {

using StandardSound::InitSound;
using StandardSound::PlaySoundEvent;
using StandardSound::SoundEventEn;

namespace {

// ---------------------------------------------------------------------------------------------------
// Section: Sprite data

// The player's plane, facing right.
constexpr std::array<std::string_view, 22> FRIENDLY_ROWS = {
    "zzzzzzzzzzzddzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzmmmmmmmmmzzzzzzzzzz",
    "zzzzzzzzzzddddzzzzzzzzzzzzzzzzzzzzzzzzzzzzmmmmmmmmmmmmmmzzzzzzzz",
    "zzzzzzzzzzdddddzzzzzzzzzzzzzzzzzzzzzzjzzzzmmmmmmmmmmmmmmzzzzzzzz",
    "zzzzzzzzzzddddddzzzzzzzzzzzzzzzzzzzzzjjjzzzzzmmmmmmmmmzzzzzzzzzz",
    "zzzzzzzzzzdddddddzzzzzzzzzzzzzzzzzzzzzjjjzzzzzmmzzzzmmzzzzhhzzzz",
    "zzzzzzzzzzddddddddzzzzzzzzzzzzzzzzzzzzjjjjzzzzmmzzzzmmzzzzhhzzzz",
    "zzzzzzzzzzddddddddddddddddddzzzzzzzzddddddddddmmddddmmzzzzhhzzzz",
    "zzzzzzzzzzdddddddddddddddddddzzzzzzzddddddddddmmddddmmzzzzhhzzzz",
    "zzzzzzzzzzddddddddddddddddddddzzzzzzddddddddddmmddddmmddddhhzzzz",
    "zzzzzzzzzzdddddaaaooobbbdddddddzzzzdddddddddddmmddddmmddddhhzzzz",
    "zzzzzzzzzzdddddaaaooobbbddddddddddddddddddddddmmddddmmddddhhzzzz",
    "zzzzzzzzzzzddddaaaooobbbddddddddddddddddddddidmmdidimmdiddhhzzzz",
    "zzzzzzzzzzzzdddaaaooobbbddddddddddddddddddddddmmddddmmddzzhhzzzz",
    "zzzzzzzzzzzzzdddddddddddddddddddddddddddddddddmmddddmmddzzhhzzzz",
    "zzzzzzzzzzzzzzzdddddddddddddddddddddddddddddddmmddddmmzzzzhhzzzz",
    "zzzzzzzzzzzzzzzzzdddddddddddddddddddddddddddddmmddddmmzzzzhhzzzz",
    "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzmmzzzzmmzzzzzzzzzz",
    "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzmmzzzzmmzzzzzzzzzz",
    "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzmmmmmmmmmzzzzzzzzzz",
    "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzmmmmmmmmmmmmmmzzzzzzzz",
    "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzmmmmmmmmmmmmmmzzzzzzzz",
    "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzmmmmmmmmmzzzzzzzzzz",
};

// An enemy plane, facing left.
constexpr std::array<std::string_view, 22> ENEMY_ROWS = {
    "zzzzzzzzzzmmmmmmmmmzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzeezzzzzzzzzzz",
    "zzzzzzzzmmmmmmmmmmmmmmzzzzzzzzzzzzzzzzzzzzzzzzzzzzeeeezzzzzzzzzz",
    "zzzzzzzzmmmmmmmmmmmmmmmzzzjzzzzzzzzzzzzzzzzzzzzzzeeeeezzzzzzzzzz",
    "zzzzzzzzzzmmmmmmmmmzzzzzjjjzzzzzzzzzzzzzzzzzzzzzeeeeeezzzzzzzzzz",
    "zzzzhhzzzzmmzzzzmmzzzzzjjjzzzzzzzzzzzzzzzzzzzzzeeeeeeezzzzzzzzzz",
    "zzzzhhzzzzmmzzzzmmzzzzjjjjzzzzzzzzzzzzzzzzzzzzezezzzeezzzzzzzzzz",
    "zzzzhhzzeemmeeeemmeeeeeeeeeezzzzzzzzeeeeeeeeeeezezeeeezzzzzzzzzz",
    "zzzzhhzzeemmeeeemmeeeeeeeeeezzzzzzzzeeeeeeeeeeezzzzzeezzzzzzzzzz",
    "zzzzhheeeemmeeeemmeeeeeeeeeezzzzzzeeeeeeeeeeeeeeezezeezzzzzzzzzz",
    "zzzzhheeeemmeeeemmeeeeeeeeeezzzzzzeeeeeeeeeeeeezzzezezzzzzzzzzzz",
    "zzzzhheeeemmeeeemmeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeezzzzzzzzzzz",
    "zzzzhheeiemmieiemmeieeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeezzzzzzzzzzzz",
    "zzzzhhzzeemmeeeemmeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeezzzzzzzzzzzzz",
    "zzzzhhzzeemmeeeemmeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeezzzzzzzzzzzzzz",
    "zzzzhhzzzzmmeeeemmeeeeeeeeeeeeeeeeeeeeeeeeeeeeeezzzzzzzzzzzzzzzz",
    "zzzzhhzzzzmmeeeemmeeeeeeeeeeeeeeeeeeeeeeeeeeeezzzzzzzzzzzzzzzzzz",
    "zzzzzzzzzzmmzzzzmmzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
    "zzzzzzzzzzmmzzzzmmzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
    "zzzzzzzzzzmmmmmmmmmzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
    "zzzzzzzzmmmmmmmmmmmmmmzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
    "zzzzzzzzmmmmmmmmmmmmmmmzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
    "zzzzzzzzzzmmmmmmmmmzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
};

// The explosion.
constexpr std::array<std::string_view, 32> EXPLOSION_ROWS = {
    "aaaaaaaaaaaaaaaaoaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaoooaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "aaaaaaaaaaaaaaoooooaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaooooooaaaaaaaaaaaaaaaaaaaaaaaaa",
    "maaaaaaaaaaaaoooooooooaaaaaaaaaaaaaaaaamaaaaa", "ammaaaaaaaaaoooooooooooaaaaaaaaaaaaaammmaaaaa",
    "ammmmaaaaaaaoooooooomooooaaaaaaaaaammmmaaaaaa", "ammmmmmaaaaaoooooooomoooooaaaaaaaammmmaaaaaaa",
    "aammmmmmmaaoooooooommmoooooaaaaammmmmmaaaaaaa", "aaammmmmmmmoooooooommmooooooaammmmmmmaaaaaaaa",
    "aaammmmmmmmmmooooommmmmoooooommmmmmmmaaaaaoaa", "aaaammmmmmmmmmmooommmmmooooommmmmmmmaaaaaoaaa",
    "aaaaammmmmmmmmmmmmmmmmmmooommmmmmmmmaaaooaaaa", "aaaaaammmmmmmmommmmmmmmmoommmommmmmaaooooaaaa",
    "aaaaaaammmmmmmmoommmmmmmmmmoommmmmooooooaaaaa", "aaaaaaoommmmmmmmooommmmmoooommmmmmoooooaaaaaa",
    "aaaaaoooommmmmmmmooooooooommmmmmmooooooaaaaaa", "aaaooooooommmmmmmoooooooooommmmmmooooaaaaaaaa",
    "aoooooooooommmmmoooooooooooommmmooooaaaaaaaaa", "ooooooooooommmmooooooommooommmmmooooaaaaaaaaa",
    "aaaooooooooommmmooooommmmmoommmmooooooaaaaaaa", "aaaaaoooooommmmmmooommmmmmmmmmmoooooooooaaaaa",
    "aaaaaaaaommmmmmmmmommmmmmmmmmmmoooooooooaaaaa", "aaaaaaaammmmmmmmmmmmmmmmmmmmmmmmmmaooooooaaaa",
    "aaaaaaammmmmmmmmmmmmmmmmmmmmmmmmmmmaaaoooaaaa", "aaaaammmmmmmmmmmmmmmmmmmmmmmmmmmmmmmaaaaaoaaa",
    "aaaammmmmmmmmmmoommmmmmmmmooooaaaaaaaaaaaaaaa", "aaammmmmmmoooooooommmmmmoooooooaaaaaaaaaaaaaa",
    "ammmmmmaaaaaoooooommmmmmooooooooaaaaaaaaaaaaa", "mmmaaaaaaaaaaoooooammmmmooooooooaaaaaaaaaaaaa",
    "maaaaaaaaaaaaaooooaaammmoaaaoooooaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaooaaaammoaaaaaooooaaaaaaaaaaa",
};

// The bomb, pointing right.
constexpr std::array<std::string_view, 20> BOMB_ROWS = {
    "ccccczzzzzzzzzzzzzzzzzzzzzzzzzzz", "cccccczzzzzzzzzzzzzzzzzzzzzzzzzz",
    "ccccccczzzzzzzzzzzzzzzzzzzzzzzzz", "cccccccczzzzzzzzzzzzzzzzzzzzzzzz",
    "dddddddddddddddddddddzzzzzzzzzzz", "ddddddddddddddddddddddddzzzzzzzz",
    "ddddddddddddddddddddddddddzzzzzz", "ddddddddddddddddddddddddddddzzzz",
    "dddddddddddddddddddddddddddddzzz", "ddddddddddddddddddddddddddddddcz",
    "ccccccccccddddddddddddddddddddcc", "ddddddddddddddddddddddddddddddcz",
    "ddddddddddddddddddddddddddddddzz", "dddddddddddddddddddddddddddddzzz",
    "ddddddddddddddddddddddddddzzzzzz", "ddddddddddddddddddddddddzzzzzzzz",
    "ddddddddddddddddddddzzzzzzzzzzzz", "cccccccczzzzzzzzzzzzzzzzzzzzzzzz",
    "ccccccczzzzzzzzzzzzzzzzzzzzzzzzz", "ccccczzzzzzzzzzzzzzzzzzzzzzzzzzz",
};

// Block letters of the title, 5 x 7 cells, each cell shown 2 columns wide and 3 rows high.
constexpr std::string_view TITLE_TEXT = "SKYRAID";
struct Glyph {
    char letter;
    std::array<std::string_view, 7> rows;
};
constexpr std::array<Glyph, 7> TITLE_GLYPHS = {{
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
}};
constexpr std::size_t TITLE_ROWS = 28;
constexpr std::size_t TITLE_COLUMNS = 121;
constexpr std::size_t GLYPH_SCALE_X = 2;
constexpr std::size_t GLYPH_SCALE_Y = 3;
constexpr std::size_t GLYPH_GAP = 4;
// Centred on the 119 columns the 599-pixel window shows.
constexpr std::size_t TITLE_LEFT = 12;
constexpr std::size_t TITLE_TOP = 4;

// The credits are the game's own characters.
constexpr std::array<std::string_view, 4> DEVELOPERS = {" Rudi Roerstang ", " Berta Bommenluik ",
                                                        " Kees Kanonkogel ", " Tilly Trimvlak "};
constexpr std::string_view TEACHER = " Meester Motorkap ";
constexpr std::string_view CLOSING_LINE = " Thanks for flying with us - see you on the next raid! ";

constexpr std::array<std::string_view, 5> CONTROLS = {
    "           CONTROLS: ",
    "           press 'up arrow' to move up  ",
    "           press 'down arrow' to move down ",
    "           press 'spacebar' to shoot ",
    "           press '0' for bomb ",
};
constexpr std::string_view BATTLE_CRY = " AND NOW LET'S KICK SOME GERMAN ASS!! ";

constexpr std::uint32_t WHITE = 15; // Colour 15 of the window's palette.
constexpr std::uint32_t SLIDE_MS = 14;
constexpr std::uint32_t SCREEN_PAUSE_MS = 2500;

template <std::size_t ROWS, std::size_t COLUMNS>
void Fill(Sprite<ROWS, COLUMNS>& sprite, const std::array<std::string_view, ROWS>& rows)
{
    for (std::size_t i = 0; i < ROWS; ++i)
        for (std::size_t j = 0; j < COLUMNS; ++j)
            sprite[i][j] = j < rows[i].size() ? rows[i][j] : 'z';
}

void PlayMapping()
{
    for (std::uint32_t k = 0; k < gColorMap.size(); ++k)
        gColorMap[k] = k < 16 ? k : 0;
}

// A cell of a plane or the explosion: column j, row i, both from 1; one pixel in the kit, since a
// filled rectangle leaves out its right and bottom edges.
void Cell(std::int32_t x, std::int32_t y, std::int32_t j, std::int32_t i, char letter)
{
    Graph::Rectangle(x + j, y + i - 1, x + j + 2, y + i + 1, ColourOf(letter), true);
}

// Draws a plane record cell by cell the first time and captures it; blits the capture after.
template <typename Record> void DrawPlane(Record& r, const BitmapAr& bitmap)
{
    if (r.gesaved) {
        Graph::PutImage(r.x1 + 1, r.y1 + 1, r.bitmapid, Graph::_GPSET);
        return;
    }
    for (std::int32_t j = 1; j <= 64; ++j)
        for (std::int32_t i = 1; i <= 22; ++i)
            Cell(r.x1, r.y1, j, i, bitmap[i - 1][j - 1]);
    Graph::GetImage(r.x1 + 1u, r.y1 + 1u, r.x1 + 64u, r.y1 + 22u, r.bitmapid);
    r.gesaved = true;
}

void ClearWindow()
{
    Graph::Rectangle(1, 1, 600, 600, 0, true);
}

} // namespace

std::uint32_t ColourOf(char letter)
{
    if (letter < 'a' || letter > 'z')
        return 0;
    return gColorMap[static_cast<std::size_t>(letter - 'a')];
}

// ---------------------------------------------------------------------------------------------------
// Section: Sprite drawing

void TekenVliegtuig(VliegtuigRc& a, const BitmapAr& bitmap)
{
    DrawPlane(a, bitmap);
}

void DrawBitEnemy(const BitmapAr& bitmap, VijandRc& c, bool b)
{
    if (b)
        DrawPlane(c, bitmap);
    else
        Graph::Rectangle(c.x1, c.y1, c.x1 + 65, c.y1 + 25, 0, true);
}

void Kogelx(const KogelsRc& k, bool b)
{
    const auto x = static_cast<std::int32_t>(k.x);
    const auto y = static_cast<std::int32_t>(k.y);
    Graph::Line(x, y, x + 10, y, b ? 14 : 0);
}

void TekenBom(std::uint32_t x, std::uint32_t y, const BitmapBomAr& bmp)
{
    for (std::int32_t i = 1; i <= 20; ++i)
        for (std::int32_t j = 1; j <= 32; ++j)
            Graph::Plot(static_cast<std::int32_t>(x) + j, static_cast<std::int32_t>(y) + i,
                        ColourOf(bmp[i - 1][j - 1]));
}

void TekenExplosie(const BitmapArExpl& bitmap, std::uint32_t& xe, std::uint32_t& ye)
{
    IO::WrStr("explosie");
    const auto x = static_cast<std::int32_t>(xe);
    const auto y = static_cast<std::int32_t>(ye);
    for (std::int32_t j = 1; j <= 45; ++j)
        for (std::int32_t i = 1; i <= 32; ++i)
            Cell(x, y, j, i, bitmap[i - 1][j - 1]);
    Lib::Delay(50);
    Graph::Rectangle(x, y, x + 65, y + 35, 0, true);
}

void CreateFriendlyBitmap()
{
    PlayMapping();
    Fill(bitvliegtuig, FRIENDLY_ROWS);
}

void CreateEnemyBitmap()
{
    Fill(bitvijand, ENEMY_ROWS);
}

void CreateBitExplosie()
{
    PlayMapping();
    Fill(bitexplosie, EXPLOSION_ROWS);
}

void Bomb()
{
    PlayMapping();
    Fill(gBomb, BOMB_ROWS);
}

// ---------------------------------------------------------------------------------------------------
// Section: Title

void TekenTitel()
{
    PlayMapping();
    gColorMap['c' - 'a'] = 8;
    gColorMap['i' - 'a'] = 2;
    Sprite<TITLE_ROWS, TITLE_COLUMNS> picture;
    for (auto& row : picture)
        row.fill('z');
    for (std::size_t n = 0; n < TITLE_TEXT.size(); ++n) {
        const Glyph& glyph = TITLE_GLYPHS[n];
        const std::size_t left = TITLE_LEFT + n * (5 * GLYPH_SCALE_X + GLYPH_GAP);
        for (std::size_t r = 0; r < 7 * GLYPH_SCALE_Y; ++r)
            for (std::size_t c = 0; c < 5 * GLYPH_SCALE_X; ++c)
                if (glyph.rows[r / GLYPH_SCALE_Y][c / GLYPH_SCALE_X] == '#')
                    picture[TITLE_TOP + r][left + c] = 'c';
    }
    for (std::int32_t j = 1; j <= static_cast<std::int32_t>(TITLE_COLUMNS); ++j)
        for (std::int32_t i = 1; i <= static_cast<std::int32_t>(TITLE_ROWS); ++i)
            Graph::Rectangle(5 * j, 5 * i + 30, 5 * (j + 1), 5 * (i + 1) + 30,
                             ColourOf(picture[i - 1][j - 1]), true);
}

// ---------------------------------------------------------------------------------------------------
// Section: Screens

void Intro()
{
    PlaySoundEvent(SoundEventEn::Trompa);
    ClearWindow();
    TekenTitel();
    for (std::int32_t x = 600; x >= 200; --x) {
        for (std::size_t k = 0; k < CONTROLS.size(); ++k)
            Graph::RawOutText(x, 280 + 30 * static_cast<std::int32_t>(k), WHITE, CONTROLS[k]);
        Lib::Delay(SLIDE_MS);
    }
    for (std::int32_t x = 0; x <= 200; ++x) {
        Graph::RawOutText(x, 440, WHITE, BATTLE_CRY);
        Lib::Delay(SLIDE_MS);
    }
    Lib::Delay(SCREEN_PAUSE_MS);
}

void Kies()
{
    ClearWindow();
    TekenTitel();
    Graph::RawOutText(150, 200, WHITE, "Your mission: drop a bomb on the bunker of the enemy, ");
    Graph::RawOutText(170, 250, WHITE, "after you survived an enemy air attack!!");
    Graph::RawOutText(200, 300, WHITE, "Make your choice: ");
    Graph::RawOutText(200, 330, WHITE, "Press <e> for easy");
    Graph::RawOutText(200, 360, WHITE, "Press <n> for normal");
    Graph::RawOutText(200, 390, WHITE, "Press <h> for hard");
    Graph::RawOutText(200, 420, WHITE, "Press <q> to quit");
}

void Outro()
{
    PlaySoundEvent(SoundEventEn::Trompa);
    ClearWindow();
    TekenTitel();
    for (std::int32_t y = 600; y >= 200; --y) {
        Graph::Rectangle(0, 210, 600, 600, 0, true);
        Graph::RawOutText(140, y + 10, WHITE, " Dankzij ");
        Graph::RawOutText(220, y + 50, WHITE, " Spiel Entwicklung Team: ");
        for (std::size_t k = 0; k < DEVELOPERS.size(); ++k)
            Graph::RawOutText(270, y + 80 + 30 * static_cast<std::int32_t>(k), WHITE, DEVELOPERS[k]);
        Graph::RawOutText(220, y + 210, WHITE, " Und naturlich auch unserer Unterrichter: ");
        Graph::RawOutText(270, y + 240, WHITE, TEACHER);
        Graph::RawOutText(140, y + 320, WHITE, CLOSING_LINE);
        Lib::Delay(SLIDE_MS);
    }
    Lib::Delay(SCREEN_PAUSE_MS);
}

void Sound()
{
    InitSound(true);
}

} // namespace Skyraid
