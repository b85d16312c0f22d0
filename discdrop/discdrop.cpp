// Sections: Board and moves; Four in a row; Computer player; Screens and the graphics window.
#include "discdrop/discdrop.h"

#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"

#include <cassert>
#include <cmath>
#include <string>

namespace discdrop {
namespace {

// The fall of a disc pauses this long in every row it passes.
constexpr std::uint32_t FALL_ROW_MS = 30;
// DoSomeBusyWaiting sleeps instead of computing: the loading bar's 290 steps of 50000 rounds take
// about two seconds, and every other count sleeps in proportion.
constexpr double PAUSE_MS_PER_ROUND = 2000.0 / (290.0 * 50000.0);

constexpr std::int32_t CELL = 100;
constexpr std::int32_t DISC_RADIUS = 45;
constexpr std::uint32_t BLACK = 0;
constexpr std::uint32_t BOARD_COLOUR = 1;
constexpr std::uint32_t TITLE_COLOUR = 9;
constexpr std::uint32_t TEXT_COLOUR = 15;

constexpr std::array<const char*, 4> AUTHORS = {"Anna Vierling", "Bram Schijfman", "Carla Rijvers",
                                                "Daan Zetmaker"};

struct State {
    double owedPauseMs = 0; // Game thread only: the part of a millisecond the last pause did not sleep.
};
State g;

std::int32_t CentreX(std::uint32_t column)
{
    return CELL * static_cast<std::int32_t>(column) - CELL / 2;
}

std::int32_t CentreY(std::uint32_t row)
{
    return CELL * (static_cast<std::int32_t>(ROWS) + 1 - static_cast<std::int32_t>(row)) - CELL / 2;
}

// The column number, drawn inside its hole of the top row.
void TekenLabel(std::uint32_t column)
{
    const char digit[2] = {static_cast<char>('0' + column), 0};
    Graph::RawOutText(CELL * (static_cast<std::int32_t>(column) - 1) + 45, 45, TEXT_COLOUR, digit);
}

bool Playable(std::uint32_t column)
{
    return Hoogte(column) <= ROWS;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Section: Board and moves

void Initialisatie()
{
    for (auto& row : A)
        row.fill(EMPTY);
    keuze = 0;
    nbr_zetten = 0;
    n_volle = 0;
    VOR = 0;
    MatchNul = false;
    stop = false;
    STOP = false;
    wie = 0;
    instel = 3;
}

std::uint32_t Hoogte(std::uint32_t y)
{
    assert(y <= COLUMNS + 1);
    std::uint32_t r = 0;
    do {
        ++r;
    } while (r < FULL && A[r][y] != EMPTY);
    return r;
}

std::uint32_t Kolom(std::uint32_t Speler)
{
    for (;;) {
        if (keuze == 1) {
            IO::WrStr("Het is nu de beurt van speler ");
            IO::WrCard(Speler == PLAYER_ONE ? 1 : 2, 1);
            IO::WrStr(".");
            IO::WrLn();
        }
        IO::WrStr("Geef a.u.b. het nummer van de kolom in. (Antwoord 0 => wedstrijd stopt)");
        std::uint32_t x;
        do {
            x = IO::RdCard();
        } while (x > COLUMNS);
        IO::WrLn();
        if (Hoogte(x) != FULL)
            return x;
        IO::WrStr("Deze kolom is reeds vol. Speel a.u.b. opnieuw.");
        IO::WrLn();
    }
}

void Speel(std::uint32_t Speler, std::uint32_t x)
{
    if (x == 0) {
        stop = true;
        return;
    }
    assert(x <= COLUMNS);
    ++nbr_zetten;
    const std::uint32_t h = Hoogte(x);
    assert(h <= ROWS);
    A[h][x] = Speler;
    Teken(Speler, x, h);
    if (h == ROWS) {
        ++n_volle;
        if (n_volle == COLUMNS)
            MatchNul = true;
    }
    if (VOR_Test(h, x, Speler))
        VOR = Speler;
}

void Teken(std::uint32_t Speler, std::uint32_t x, std::uint32_t h)
{
    if (h > ROWS)
        return;
    for (std::uint32_t row = ROWS; row >= h; --row) {
        Graph::Disc(CentreX(x), CentreY(row), DISC_RADIUS, Speler);
        Lib::Delay(FALL_ROW_MS);
        if (row == h)
            break;
        Graph::Disc(CentreX(x), CentreY(row), DISC_RADIUS, BLACK);
        if (row == ROWS)
            TekenLabel(x); // The erasing disc covered it.
    }
}

// ---------------------------------------------------------------------------------------------------
// Section: Four in a row

namespace {

// Cells of value Sp next to (r, k) in the direction (dr, dk), nearest first, at most three. The border
// holds 0, so the walk stops before it can leave the board.
std::uint32_t Run(std::uint32_t r, std::uint32_t k, std::int32_t dr, std::int32_t dk, std::uint32_t Sp)
{
    std::int32_t row = static_cast<std::int32_t>(r) + dr;
    std::int32_t column = static_cast<std::int32_t>(k) + dk;
    std::uint32_t n = 0;
    while (n < 3 && A[row][column] == Sp) {
        ++n;
        row += dr;
        column += dk;
    }
    return n;
}

// One of the four windows of four cells through (r, k) along a line has its other three cells taken
// exactly when the taken cells on both sides of it add up to three.
bool Completes(std::uint32_t r, std::uint32_t k, std::int32_t dr, std::int32_t dk, std::uint32_t Sp)
{
    return Run(r, k, -dr, -dk, Sp) + Run(r, k, dr, dk, Sp) >= 3;
}

} // namespace

bool VOR_Test(std::uint32_t h1, std::uint32_t x1, std::uint32_t Sp)
{
    assert(h1 >= 1 && h1 <= ROWS && x1 >= 1 && x1 <= COLUMNS);
    assert(Sp != EMPTY);
    // The newest disc is the highest of its column: only the cells below it count.
    return Run(h1, x1, -1, 0, Sp) == 3 || Completes(h1, x1, 0, 1, Sp) || Completes(h1, x1, 1, 1, Sp) ||
           Completes(h1, x1, 1, -1, Sp);
}

// ---------------------------------------------------------------------------------------------------
// Section: Computer player

namespace {

// Two of the human's discs and one gap among three cells.
bool Pattern(std::uint32_t first, std::uint32_t second, std::uint32_t third)
{
    const std::uint32_t H = PLAYER_TWO, E = EMPTY;
    return (first == H && second == H && third == E) || (first == E && second == H && third == H) ||
           (first == H && second == E && third == H);
}

// TRUE when no reply of the human, into any column that is not full, completes four after the
// computer has played d.
bool Safe(std::uint32_t d)
{
    std::uint32_t tel = 0;
    for (std::uint32_t j = 1; j <= COLUMNS; ++j) {
        if (j != d) {
            if (Playable(d) && Playable(j)) {
                const std::uint32_t hd = Hoogte(d), hj = Hoogte(j);
                A[hd][d] = COMPUTER;
                if (!VOR_Test(hj, j, PLAYER_TWO))
                    ++tel;
                A[hd][d] = EMPTY;
            }
        } else if (Hoogte(d) + 1 <= ROWS) {
            const std::uint32_t hd = Hoogte(d);
            A[hd][d] = COMPUTER;
            if (!VOR_Test(hd + 1, d, PLAYER_TWO))
                ++tel;
            A[hd][d] = EMPTY;
        }
    }
    return tel == COLUMNS - n_volle;
}

} // namespace

std::uint32_t Computer(std::uint32_t Instelling)
{
    const std::uint32_t H = PLAYER_TWO, M = COMPUTER;
    std::uint32_t toReturn = 0;

    if (Hoogte(4) < ROWS) {
        toReturn = 4;
    } else {
        for (std::uint32_t k = COLUMNS; k >= 1; --k) {
            if (Playable(k))
                toReturn = k;
        }
    }

    if (Instelling >= 2) {
        // Candidates from the edges inwards, 1, 7, 2, 6, 3, 5, 4: the last safe one wins.
        for (std::uint32_t i = 1; i <= COLUMNS; ++i) {
            const std::uint32_t d = i % 2 == 1 ? i / 2 + 1 : 8 - i / 2;
            if (Safe(d))
                toReturn = d;
        }
    }

    if (Instelling >= 3) {
        for (std::uint32_t k = 5; k <= 7; ++k) {
            const std::uint32_t h = Hoogte(k);
            if (h <= 2 && A[h + 4][k - 4] == EMPTY && Hoogte(k - 4) == h + 4 &&
                Pattern(A[h + 1][k - 1], A[h + 2][k - 2], A[h + 3][k - 3]))
                toReturn = k;
        }
        for (std::uint32_t k = 1; k <= 3; ++k) {
            const std::uint32_t h = Hoogte(k);
            if (h <= 2 && A[h + 4][k + 4] == EMPTY && Hoogte(k + 4) == h + 4 &&
                Pattern(A[h + 1][k + 1], A[h + 2][k + 2], A[h + 3][k + 3]))
                toReturn = k;
            if (A[h][k + 4] == EMPTY && Hoogte(k + 4) == h && Pattern(A[h][k + 1], A[h][k + 2], A[h][k + 3]))
                toReturn = k;
        }
    }

    // A win or a block overrides everything; the highest such column is taken.
    for (std::uint32_t k = 1; k <= COLUMNS; ++k) {
        if (!Playable(k))
            continue;
        const std::uint32_t h = Hoogte(k);
        const std::uint32_t b = VOR_Test(h, k, H) ? k : toReturn;
        toReturn = VOR_Test(h, k, M) ? k : b;
    }
    return toReturn;
}

// ---------------------------------------------------------------------------------------------------
// Section: Screens and the graphics window

void WrLine(const char* text)
{
    IO::WrStr(text);
    IO::WrLn();
}

namespace {

std::uint32_t ReadInRange(std::uint32_t low, std::uint32_t high)
{
    std::uint32_t n;
    do {
        n = IO::RdCard();
    } while (n < low || n > high);
    return n;
}

// A pause in place of the processor work the count once stood for, so the game uses no processor
// while it waits.
void DoSomeBusyWaiting(std::uint32_t nbr)
{
    g.owedPauseMs += nbr * PAUSE_MS_PER_ROUND;
    const double whole = std::floor(g.owedPauseMs);
    g.owedPauseMs -= whole;
    Lib::Delay(static_cast<std::uint32_t>(whole));
}

void Laden()
{
    Graph::Rectangle(195, 545, 505, 595, TEXT_COLOUR, false);
    Graph::Rectangle(195, 545, 505, 595, BLACK, true);
    Graph::Rectangle(200, 550, 500, 590, TEXT_COLOUR, false);
    for (std::int32_t i = 1; i <= 290; ++i) {
        Graph::Rectangle(200 + i, 550, 210 + i, 590, TEXT_COLOUR, true);
        DoSomeBusyWaiting(50000);
    }
    DoSomeBusyWaiting(50);
}

} // namespace

void Scherm_wissen()
{
    for (int i = 0; i < 25; ++i)
        IO::WrLn();
}

void Voorblad()
{
    WrLine("  Eindwerk Programmeertechnieken -- Eerste Bachelor Informatica");
    WrLine(" ___________________");
    IO::WrLn();
    WrLine("  Prof. A. Zuilenburg");
    WrLine("  Ass. B. Kolomvaart");
    WrLine(" __________________");
    for (int i = 0; i < 4; ++i)
        IO::WrLn();
    WrLine("                   _______________________________ ");
    IO::WrLn();
    WrLine("                    D I S C D R O P");
    IO::WrStr("                   _______________________________");
    for (int i = 0; i < 4; ++i)
        IO::WrLn();
    WrLine(" DOOR :");
    IO::WrLn();
    for (const char* author : AUTHORS) {
        IO::WrStr("   * ");
        WrLine(author);
    }
    IO::WrStr("                                        Druk op enter om te beginnen ...");
    IO::RdStr(p);
}

std::uint32_t Keuze()
{
    Scherm_wissen();
    WrLine("  Maak uw keuze tussen :");
    WrLine("     1. een wedstrijd tussen twee spelers");
    WrLine("     2. een wedstrijd tegen de computer");
    WrLine("     3. spelregels");
    WrLine("     4. afsluiten.");
    IO::WrLn();
    WrLine("(Tijdens het spel is het steeds mogelijk te stoppen. Hiervoor kolom 0 intikken.)");
    IO::WrStr("  Voer hier het overeenkomstige cijfer in : ");
    return ReadInRange(1, 4);
}

std::uint32_t Instelling_Computer()
{
    Scherm_wissen();
    WrLine(" Tik nu het gewenste niveau in (1 tot 3) :");
    WrLine(" (niveau 1 is gemakkelijker te verslaan dan niveau 3)");
    return ReadInRange(1, 3);
}

void Speelveld()
{
    if (!Graph::Init(320, 80, 705, 625)) {
        WrLine("Sorry, grafische verwerking blokkeert.");
        return;
    }
    Graph::Rectangle(1, 1, 700, 600, TITLE_COLOUR, true);
    Graph::Rectangle(60, 60, 640, 540, BLACK, true);
    Graph::RawOutText(300, 280, TEXT_COLOUR, "DISCDROP");
    for (std::size_t i = 0; i < AUTHORS.size(); ++i)
        Graph::RawOutText(350, 350 + 20 * static_cast<std::int32_t>(i), TEXT_COLOUR,
                          std::string("> ") + AUTHORS[i]);
    Laden();
    DoSomeBusyWaiting(10000000);

    Graph::Rectangle(1, 1, 700, 600, BOARD_COLOUR, true);
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(ROWS); ++row) {
        for (std::int32_t column = 0; column < static_cast<std::int32_t>(COLUMNS); ++column) {
            Graph::Disc(CELL * column + 50, CELL * row + 50, DISC_RADIUS, BLACK);
            if (row == 0)
                TekenLabel(static_cast<std::uint32_t>(column) + 1);
        }
    }
}

void Final()
{
    Scherm_wissen();
    WrLine("   Met dank aan :");
    WrLine("   ______________");
    IO::WrLn();
    IO::WrLn();
    WrLine("     * Prof. A. Zuilenburg, voor de cursus Programmeertechnieken");
    IO::WrLn();
    WrLine("     * Ass. B. Kolomvaart, voor de oefeningen en de tips");
}

} // namespace discdrop
