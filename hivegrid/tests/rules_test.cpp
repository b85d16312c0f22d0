// The board rules on fixed boards: the bees are placed by the tests, not by chance.
#include "hivegrid_testing.h"

#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/lib_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/io.h"
#include "gamekit/platform/null_terminal_control.h"

#include <algorithm>
#include <set>

namespace {

using namespace Hivegrid;
using namespace HivegridTesting;

class Rules : public GameTest {};

std::set<Cell> AsSet(const std::vector<Cell>& cells)
{
    return {cells.begin(), cells.end()};
}

TEST_F(Rules, SentinelRingSurroundsTheFieldOfEachLevel)
{
    for (const char level : {'b', 'i', 'p'}) {
        SCOPED_TRACE(level);
        SetLevel(level);
        gCoordAr[3][3].bij = true;
        gCoordAr[3][3].aangeklikt = true;
        InitialiseerSpel();
        const std::uint32_t n = gGrootteBord;
        for (std::uint32_t i = 0; i <= n + 1; ++i) {
            for (std::uint32_t j = 0; j <= n + 1; ++j) {
                const GegevensRc& c = gCoordAr[i][j];
                const bool ring = i == 0 || j == 0 || i == n + 1 || j == n + 1;
                if (ring) {
                    EXPECT_EQ(c.aantalBijen, RAND_WAARDE) << i << "," << j;
                }
                EXPECT_FALSE(c.bij || c.aangeklikt || c.misschienBij) << i << "," << j;
            }
        }
    }
}

TEST_F(Rules, NeighbourCountsSeeSixNeighboursAndNeverTheRing)
{
    FixedBoard(5, {{3, 3}, {1, 1}, {5, 5}});
    // Each bee counts for its six neighbours; bees in the ring's direction count for nobody.
    const std::uint32_t counts[6][6] = {
        {},
        {0, 10, 1, 0, 0, 0},
        {0, 1, 0, 1, 1, 0},
        {0, 0, 1, 10, 1, 0},
        {0, 0, 1, 1, 0, 1},
        {0, 0, 0, 0, 1, 10},
    };
    for (std::uint32_t i = 1; i <= 5; ++i)
        for (std::uint32_t j = 1; j <= 5; ++j)
            EXPECT_EQ(gCoordAr[i][j].aantalBijen, counts[i][j]) << i << "," << j;
}

struct MoveCase {
    std::uint32_t i, j;
    char key;
    std::uint32_t toI, toJ; // Equal to (i, j) when the move is refused.
};
// The beginner field, N = 9.
constexpr MoveCase MOVES[] = {
    {5, 5, '7', 5, 4}, {5, 5, '8', 6, 4}, {5, 5, '9', 6, 5}, {5, 5, '1', 4, 5}, {5, 5, '2', 4, 6},
    {5, 5, '3', 5, 6}, {9, 5, '8', 9, 5}, // The i = N edge, although j - 1 is on the field.
    {5, 1, '8', 5, 1}, {9, 3, '9', 9, 3}, {4, 1, '7', 4, 1}, {4, 9, '3', 4, 9}, {1, 5, '2', 1, 5},
    {5, 9, '2', 5, 9}, {1, 4, '1', 1, 4}, {9, 9, '9', 9, 9}, {1, 1, '7', 1, 1}, {1, 1, '9', 2, 1},
    {9, 9, '1', 8, 9}, {5, 5, '4', 5, 5}, {5, 5, '5', 5, 5}, {5, 5, '6', 5, 5}, {5, 5, 'a', 5, 5},
    {5, 5, 'H', 5, 5}, {5, 5, 'P', 5, 5}, {5, 5, 'K', 5, 5}, {5, 5, 'M', 5, 5}, {5, 5, 0, 5, 5},
    {5, 5, 72, 5, 5},  {5, 5, 80, 5, 5},  {5, 5, 13, 5, 5},
};

TEST_F(Rules, MovesFollowTheKeypadAndStopAtTheEdge)
{
    FixedBoard(9, {{2, 2}});
    BijenEnTijdTellen(0, 0);
    for (const MoveCase& c : MOVES) {
        SCOPED_TRACE(testing::Message() << "(" << c.i << "," << c.j << ") key " << int(c.key));
        for (bool firstPhase : {true, false}) {
            gTijd = 7;
            gCoordAr[c.i][c.j].kleur = KLEUR_CURSOR;
            TekenZeshoek(c.i, c.j, false);
            const Platform::Picture before = Kit::GraphTesting::CopyPicture();
            std::uint32_t i = c.i;
            std::uint32_t j = c.j;
            Beweeg(i, j, static_cast<unsigned char>(c.key), firstPhase);
            EXPECT_EQ(i, c.toI);
            EXPECT_EQ(j, c.toJ);
            const bool moved = i != c.i || j != c.j;
            EXPECT_EQ(gTijd, moved ? 8u : 7u);
            if (moved) {
                EXPECT_EQ(gCoordAr[c.i][c.j].kleur, KLEUR_BEDEKT);
                EXPECT_EQ(gCoordAr[i][j].kleur, KLEUR_CURSOR);
                gCoordAr[i][j].kleur = KLEUR_BEDEKT;
                TekenZeshoek(i, j, false);
            } else {
                EXPECT_TRUE(Kit::SamePixels(before, Kit::GraphTesting::CopyPicture())) << "the board changed";
            }
        }
    }
}

TEST_F(Rules, TimeCountsAcceptedMovesOnly)
{
    FixedBoard(9, {{9, 9}, {8, 9}});
    std::uint32_t i = 1;
    std::uint32_t j = 1;
    gCoordAr[1][1].kleur = KLEUR_CURSOR;
    struct Step {
        char key;
        std::uint32_t tijd;
    };
    // Moves count; a refused move, a mark, an unmark, ENTER and other keys do not.
    const Step steps[] = {{'9', 1}, {'7', 1}, {'0', 1}, {'0', 1}, {'3', 2}, {'4', 2}, {'1', 3}, {'1', 3}};
    for (const Step& s : steps) {
        Beweeg(i, j, static_cast<unsigned char>(s.key), false);
        EXPECT_EQ(gTijd, s.tijd) << "after key " << s.key;
    }
    CheckVakje(i, j);
    EXPECT_EQ(gTijd, 3u);
}

TEST_F(Rules, FloodUncoversTheEmptyRegionAndItsBorderOnly)
{
    // A wall of bees at j = 3: column 1 is empty, column 2 shows numbers.
    FixedBoard(5, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}});
    CheckVakje(3, 1);
    std::set<Cell> expected;
    for (std::uint32_t i = 1; i <= 5; ++i) {
        expected.insert({i, 1});
        expected.insert({i, 2});
    }
    EXPECT_EQ(AsSet(Uncovered()), expected); // Nothing of the ring, nothing behind the numbers.
    for (const Cell& c : expected)
        EXPECT_EQ(gCoordAr[c.i][c.j].kleur, (c == Cell{3, 1}) ? KLEUR_CURSOR : KLEUR_OPEN);
}

TEST_F(Rules, FloodLeavesMarksCoveredAndWhatOnlyTheyReach)
{
    FixedBoard(5, {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}});
    // Three marks wall off the corner (5, 1); one stands inside the empty region.
    const std::vector<Cell> marks = {{4, 1}, {4, 2}, {5, 2}};
    for (const Cell& m : marks)
        gCoordAr[m.i][m.j].misschienBij = true;
    gBijenAangeduid = 3;
    CheckVakje(1, 1);
    std::set<Cell> expected;
    for (std::uint32_t i = 1; i <= 5; ++i)
        for (std::uint32_t j = 1; j <= 4; ++j)
            expected.insert({i, j});
    for (const Cell& m : marks)
        expected.erase(m);
    expected.erase({5, 1});
    EXPECT_EQ(AsSet(Uncovered()), expected);
    for (const Cell& m : marks)
        EXPECT_TRUE(gCoordAr[m.i][m.j].misschienBij);
}

TEST_F(Rules, MarksAreLimitedToTheNumberOfBees)
{
    FixedBoard(9, {{1, 1}, {9, 9}});
    std::uint32_t i = 5;
    std::uint32_t j = 5;
    Beweeg(i, j, '0', true); // No marks before the first ENTER.
    EXPECT_FALSE(gCoordAr[5][5].misschienBij);
    Beweeg(i, j, '0', false);
    Beweeg(i, j, '9', false);
    Beweeg(i, j, '0', false);
    EXPECT_EQ(gBijenAangeduid, 2u);
    EXPECT_EQ(gCoordAr[6][5].kleur, KLEUR_AANGEDUID); // The marked cursor cell shows as marked.
    Beweeg(i, j, '9', false);
    Beweeg(i, j, '0', false); // A third mark with two bees: nothing.
    EXPECT_FALSE(gCoordAr[7][5].misschienBij);
    EXPECT_EQ(gBijenAangeduid, 2u);
    Beweeg(i, j, '1', false);
    EXPECT_EQ(gCoordAr[7][5].kleur, KLEUR_BEDEKT);
    EXPECT_EQ(gCoordAr[6][5].kleur, KLEUR_CURSOR);
    Beweeg(i, j, '0', false); // Unmarking works at the limit.
    EXPECT_FALSE(gCoordAr[6][5].misschienBij);
    EXPECT_EQ(gBijenAangeduid, 1u);
    EXPECT_EQ(gCoordAr[6][5].kleur, KLEUR_CURSOR);
    Beweeg(i, j, '1', false);
    EXPECT_EQ(gCoordAr[5][5].kleur, KLEUR_CURSOR);
    EXPECT_TRUE(gCoordAr[5][5].misschienBij);
    Beweeg(i, j, '7', false);
    EXPECT_EQ(gCoordAr[5][5].kleur, KLEUR_AANGEDUID); // A marked cell left behind.
    CheckVakje(i, j);
    ASSERT_TRUE(gCoordAr[5][4].aangeklikt);
    Beweeg(i, j, '0', false); // Never on an uncovered cell.
    EXPECT_FALSE(gCoordAr[5][4].misschienBij);
    EXPECT_EQ(gBijenAangeduid, 1u);
}

TEST_F(Rules, EndTestCountsUncoveredCellsOnly)
{
    FixedBoard(3, {{3, 3}, {1, 3}});
    for (std::uint32_t i = 1; i <= 3; ++i)
        for (std::uint32_t j = 1; j <= 3; ++j)
            gCoordAr[i][j].aangeklikt = !gCoordAr[i][j].bij;
    CheckEindeSpel();
    EXPECT_TRUE(gEindeSpel);
    gCoordAr[2][2].aangeklikt = false;
    gCoordAr[2][2].misschienBij = true; // A mark does not stand in for an uncovered cell.
    CheckEindeSpel();
    EXPECT_FALSE(gEindeSpel);
}

TEST_F(Rules, FirstCellNeverHoldsABeeForAnyClockSeed)
{
    // RANDOMIZE seeds with second * hundredths, 0 to 5841; every such seed and many first cells.
    for (const char level : {'b', 'i', 'p'}) {
        SetLevel(level);
        const std::uint32_t n = gGrootteBord;
        for (std::uint32_t seed = 0; seed <= 59 * 99; ++seed) {
            const std::uint32_t i0 = 1 + seed % n;
            const std::uint32_t j0 = 1 + (seed / n) % n;
            InitialiseerBord();
            Kit::LibTesting::SeedForTesting(seed);
            PlaceBees(i0, j0);
            ASSERT_FALSE(gCoordAr[i0][j0].bij) << level << " seed " << seed;
            std::uint32_t bees = 0;
            for (std::uint32_t i = 0; i <= BORD_RAND; ++i)
                for (std::uint32_t j = 0; j <= BORD_RAND; ++j)
                    if (gCoordAr[i][j].bij) {
                        ASSERT_TRUE(i >= 1 && i <= n && j >= 1 && j <= n) << level << " seed " << seed;
                        ++bees;
                    }
            ASSERT_EQ(bees, gAantalBijen) << level << " seed " << seed;
        }
    }
}

TEST_F(Rules, FirstEnterScrollsTheConsoleAndUncoversTheCursorCell)
{
    SetLevel('p');
    RecordVullen();
    InitialiseerSpel();
    (void)NullTerminal::Output();
    UncoverFirstCell(10, 10);
    EXPECT_EQ(NullTerminal::Output(), std::string(30, '\n'));
    const GegevensRc& first = gCoordAr[10][10];
    EXPECT_TRUE(first.aangeklikt);
    EXPECT_FALSE(first.bij);
    EXPECT_EQ(first.kleur, KLEUR_CURSOR);
    EXPECT_LE(first.aantalBijen, 6u);
    // The flood opened exactly the first cell's region: every uncovered empty cell has only
    // uncovered neighbours.
    for (const Cell& c : Uncovered())
        if (gCoordAr[c.i][c.j].aantalBijen == 0)
            for (std::uint32_t d = 0; d < RICHTINGEN; ++d) {
                const GegevensRc& n = gCoordAr[c.i + gBewegingVectoren[d].x][c.j + gBewegingVectoren[d].y];
                EXPECT_TRUE(n.aangeklikt || n.aantalBijen == RAND_WAARDE);
            }
}

} // namespace
