#pragma once
// The bee hunt: a board of hexagons with hidden bees. The board model and its rules, the drawing of
// the board, and the game flow (title, levels, one game, best time, end dialog). Everything here runs
// on the game's one thread; the exported globals are the game's state and are game thread only.
#include "gamekit/io.h"

#include <array>
#include <cstdint>

namespace Hivegrid {

// ---------------------------------------------------------------------------------------------------
// Board model

// Board indices run 0..BORD_RAND; the field is 1..N, the rest is the sentinel ring.
constexpr std::uint32_t BORD_RAND = 20;
constexpr std::uint32_t MAX_GROOTTE = BORD_RAND - 1;

// aantalBijen of a cell that holds a bee, and of a sentinel cell.
constexpr std::uint32_t BIJ_WAARDE = 10;
constexpr std::uint32_t RAND_WAARDE = 7;

// Fill colours of a cell.
constexpr std::uint32_t KLEUR_BEDEKT = 0;
constexpr std::uint32_t KLEUR_CURSOR = 2;
constexpr std::uint32_t KLEUR_OPEN = 9;
constexpr std::uint32_t KLEUR_AANGEDUID = 13;

struct GegevensRc {
    float positieX = 0.0f; // Centre in window pixels.
    float positieY = 0.0f;
    bool misschienBij = false; // Marked by the player.
    bool bij = false;
    bool aangeklikt = false; // Uncovered.
    std::uint32_t kleur = 0;
    std::uint32_t aantalBijen = 0; // Bees among the six neighbours; BIJ_WAARDE, RAND_WAARDE.
};

using BordAr = std::array<std::array<GegevensRc, BORD_RAND + 1>, BORD_RAND + 1>;

enum BewegingEn : std::uint8_t { UPLEFT, UP, UPRIGHT, DOWNLEFT, DOWN, DOWNRIGHT };
constexpr std::uint32_t RICHTINGEN = 6;

struct PuntRc {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline BordAr gCoordAr{};                                  // [i][j].
inline std::array<PuntRc, RICHTINGEN> gBewegingVectoren{}; // Indexed by BewegingEn.
inline std::uint32_t gGrootteBord = 0;                     // N: the field is N x N.
inline std::uint32_t gAantalBijen = 0;
inline float gXcoordBegin = 0.0f;         // Horizontal offset of the board.
inline std::uint32_t gBijenAangeduid = 0; // Cells marked; never above gAantalBijen.
inline std::uint32_t gTijd = 0;           // Accepted cursor moves this game.
inline bool gEindeSpel = false;           // Every bee-free cell uncovered.

// Keys of the game (RdKey's characters).
constexpr std::uint32_t TOETS_ENTER = IO::KEY_ENTER;
constexpr std::uint32_t TOETS_AANDUIDEN = '0';

// ---------------------------------------------------------------------------------------------------
// Rules

// Fills the direction vectors, then InitialiseerBord.
void InitialiseerSpel();
// Clears all 21 x 21 cells (aantalBijen of field cells and the positions stay) and sets the sentinel
// ring for the current N.
void InitialiseerBord();
// Writes 30 line ends to the console, seeds the generator from the clock, places the bees avoiding
// (i, j) and counts the neighbours of every field cell.
void InitialiseerSpelBord(std::uint32_t i, std::uint32_t j);
// Places gAantalBijen bees with the generator as it stands, never on (i0, j0) or on another bee.
void PlaceBees(std::uint32_t i0, std::uint32_t j0);
// BIJ_WAARDE for a bee, else the number of neighbouring bees.
std::uint32_t CheckBijPerVak(std::int32_t i, std::int32_t j);
void CheckBijHeelBord();
// Uncovers the empty region around (i, j) and its numbered border, drawing each cell; never
// uncovers or passes a marked cell.
void LegeVakjes(std::int32_t i, std::int32_t j);
// ENTER on the cursor cell after the first move (not marked, no bee): uncovers it and floods.
void CheckVakje(std::uint32_t i, std::uint32_t j);
// The first ENTER at (i0, j0): uncovers it, places the bees elsewhere, floods, shows the cursor.
void UncoverFirstCell(std::uint32_t i0, std::uint32_t j0);
// One key other than ENTER: a move (1, 2, 3, 7, 8, 9), refused at the field's edge, or a mark (0),
// ignored in the first phase. Other keys are ignored.
void Beweeg(std::uint32_t& i, std::uint32_t& j, std::uint32_t key, bool firstPhase);
// Performs a legal move: redraws the cell left and the target, lays the bee over marked ones and
// moves the cursor. Does not count the move.
void CheckBeweging(std::uint32_t& i, std::uint32_t& j, std::uint32_t key);
// gEindeSpel := every bee-free field cell is uncovered.
void CheckEindeSpel();

// ---------------------------------------------------------------------------------------------------
// Drawing

// Sprite table: index 1..6 (0 unused), 8 rows top first, 8 colour letters left first.
using gIconAr = std::array<std::array<std::array<char, 8>, 8>, 7>;
inline gIconAr gCijfers{};
inline std::array<std::uint32_t, 7> gColorMap{}; // Colour of each letter, by letter - 'a'.

// Hexagon with flat top and bottom, corners left and right, closed also as an outline.
void Zeshoek(float xMiddelpunt, float yMiddelpunt, float lengteZijde, std::uint32_t kleur, bool gevuld);
float XcoordBerekenen(std::uint32_t x, std::uint32_t y);
float YcoordBerekenen(std::uint32_t x, std::uint32_t y);
// Sets the centres of the field cells.
void RecordVullen();
// The cell in its kleur with its outline, and with its number when cijfer.
void TekenZeshoek(std::uint32_t i, std::uint32_t j, bool cijfer);
void BijenRond(std::uint32_t i, std::uint32_t j);
// Plots sprite k of icons with its top-left pixel at (l + 1, m + 1), every letter opaque.
void CijfersPlaatsen(const gIconAr& icons, std::uint32_t k, std::uint32_t l, std::uint32_t m);
void CreateBitmaps();
// The status panel: bees left to mark and the time.
void BijenEnTijdTellen(std::uint32_t marked, std::uint32_t time);
// Clears the window and draws every field cell covered, and the panel at (0, 0).
void SpelBordTekenen();
// The small bee picture over a marked cell.
void DrawMarkBee(std::uint32_t i, std::uint32_t j);

// ---------------------------------------------------------------------------------------------------
// Game flow

struct highScoreRc {
    std::array<char, 35> naam{}; // Ends at its first 0, or fills the array.
    std::uint32_t tijd = 1000;
    char niveau = 0;
};

inline char gLevel = 0;
inline bool gVerderSpelen = true;
inline highScoreRc gHighScore{};

// The title screen, the legend and the level choice. Leaves gVerderSpelen FALSE when the window
// cannot be opened.
void Intro();
void Toetsen();
// Reads keys until 'b', 'i' or 'p' and sets the level; a line end for each other key.
void Verderspelen();
// One game on the board already drawn, up to the end dialog.
void BeginSpel();
void EersteBeweging(std::uint32_t& i, std::uint32_t& j);
void VerdereBeweging(std::uint32_t i, std::uint32_t j);
// The end dialog; stung shows the sting text. Sets gVerderSpelen, or chooses the next level.
void Einde(bool gestoken);
// After a won game: the best-time panel, a key, then the end dialog.
void Highscore();

} // namespace Hivegrid
