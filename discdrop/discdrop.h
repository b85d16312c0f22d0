#pragma once
// Four in a row: the board with its border, the players' moves and the falling disc, the test for four
// in a row, the computer player, and the console screens and graphics window around a match.
// Game thread only. The game's variables are exported, as they are the state every part of the game
// (and its tests) reads and sets.
#include <array>
#include <cstdint>

namespace discdrop {

// Disc values, which are also their colour indices.
constexpr std::uint32_t EMPTY = 0;
constexpr std::uint32_t PLAYER_ONE = 4;  // Player 1 of a two-player match.
constexpr std::uint32_t PLAYER_TWO = 14; // Player 2 of a two-player match; the human against the computer.
constexpr std::uint32_t COMPUTER = 13;

constexpr std::uint32_t COLUMNS = 7;
constexpr std::uint32_t ROWS = 6;
constexpr std::uint32_t FULL = ROWS + 1; // Hoogte of a full column.

// A[row][column]: rows 1 (bottom) to 6 and columns 1 to 7 are played; rows 0 and 7 and columns 0 and
// 8 are a border that always holds 0, so every scan away from a playing cell stops inside the array.
using Board = std::array<std::array<std::uint32_t, COLUMNS + 2>, ROWS + 2>;
inline Board A{};

inline std::uint32_t keuze = 0;      // Menu choice: 1 two players, 2 against the computer, 3 rules, 4 stop.
inline std::uint32_t nbr_zetten = 0; // Moves played in this match, both sides.
inline std::uint32_t n_volle = 0;    // Full columns.
inline std::uint32_t VOR = 0;        // Value of the winner's discs; 0 while nobody has won.
inline bool MatchNul = false;        // The board is full.
inline bool stop = false;            // A player typed column 0: the match ends at once.
inline bool STOP = false;            // The user chose to leave the program.
inline std::uint32_t wie = 0;        // Who begins against the computer (2: the computer).
inline std::uint32_t instel = 3;     // Computer level 1..3.
inline std::uint32_t kolom_computer = 1; // The column the computer played last.
inline std::array<char, 10> p{};         // Receives the line typed to go on; its content is ignored.

// Empties the board (border included) and resets the match variables.
void Initialisatie();
// The row a disc dropped into column y (0..8) lands in: 1..6, or 7 when the column is full.
std::uint32_t Hoogte(std::uint32_t y);
// Asks the human whose discs have value Speler for a column: 0..7, 0 stopping the match; a full
// column is refused and asked again, numbers above 7 are read over.
std::uint32_t Kolom(std::uint32_t Speler);
// Plays a disc of value Speler into column x (0: stop), with its fall, and updates the match state.
void Speel(std::uint32_t Speler, std::uint32_t x);
// Draws a disc of colour Speler falling down column x to row h, about 30 ms a row.
void Teken(std::uint32_t Speler, std::uint32_t x, std::uint32_t h);
// TRUE when a disc of value Sp in the playing cell (h1, x1) completes four in a row with the discs
// already on the board. The cell itself is not read, so a disc not yet placed can be tried.
bool VOR_Test(std::uint32_t h1, std::uint32_t x1, std::uint32_t Sp);
// The computer's column, 1..7 and not full, at level Instelling 1..3. Leaves the board as it was.
// Not to be called on a full board.
std::uint32_t Computer(std::uint32_t Instelling);

// Writes text and a line end to the console.
void WrLine(const char* text);
// Clears the console with 25 line ends.
void Scherm_wissen();
// The title page; waits for Enter.
void Voorblad();
// The main menu; returns a choice 1..4, other numbers read over.
std::uint32_t Keuze();
// Asks the computer's level; returns 1..3, other numbers read over.
std::uint32_t Instelling_Computer();
// Opens the graphics window and draws the title picture, the loading bar and the empty board, which
// takes a few seconds. When the window cannot be opened it says so and the match goes on in the console.
void Speelveld();
// The thank-you screen.
void Final();

} // namespace discdrop
