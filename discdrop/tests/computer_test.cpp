// The computer's choice of column at its three levels.
#include "discdrop/discdrop.h"
#include "discdrop/tests/boards.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace discdrop;

struct ChoiceCase {
    const char* name;
    Boards::Rows rows;
    std::uint32_t column[3]; // At levels 1, 2 and 3; 0 where the case says nothing about a level.
};

const ChoiceCase CHOICE_CASES[] = {
    {"empty board", {".......", ".......", ".......", ".......", ".......", "......."}, {4, 4, 4}},
    // The human completes in 6, the computer in 3: a block counts as much as a win, and the higher
    // column is taken.
    {"block in the higher column before a win",
     {".......", ".......", ".......", "..M..H.", "..M..H.", "..M..H."},
     {6, 6, 6}},
    {"win in the higher column before a block",
     {".......", ".......", ".......", "..H..M.", "..H..M.", "..H..M."},
     {6, 6, 6}},
    // Column 4 with only its top cell free: level 1 takes the leftmost column, and the safety scan
    // never counts a candidate that would fill its column, so 5 is the last safe one.
    {"column 4 with five discs",
     {".......", "...H...", "...M...", "...H...", "...M...", "...H..."},
     {1, 5, 5}},
    // The only column where anyone completes four is 4, with its top cell the landing row.
    {"a full-to-be column still blocks",
     {".......", "..HH...", ".HHM...", "HMMM...", "MHHH...", "MHMM..."},
     {4, 4, 4}},
    // The five-cell diagonal from (1, 7) to (5, 3): both ends playable now, H H and a gap between.
    // A disc in 4 would let the human complete row 2 on top of it; every other candidate is safe.
    {"the scan passes over a column that lifts the human to four",
     {".......", ".......", ".......", "M......", "HHH....", "MHM...."},
     {4, 5, 5}},
    {"level 3 takes the end of a rising diagonal",
     {".......", ".......", "..M....", "..H.H..", "..HMHH.", "..MHMM."},
     {0, 0, 7}},
    {"level 3 takes the end of a falling diagonal",
     {".......", ".......", "....M..", "..H.H..", ".HHMH..", ".MMHM.."},
     {0, 0, 1}},
    {"level 3 takes the end of a row",
     {".......", ".......", ".......", ".......", ".M.....", ".HH...."},
     {4, 4, 1}},
};

TEST(Computer, ChoosesAsItsLevelSays)
{
    for (const ChoiceCase& c : CHOICE_CASES) {
        for (std::uint32_t level = 1; level <= 3; ++level) {
            if (c.column[level - 1] == 0)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
            Boards::Set(c.rows);
            const Board before = A;
            EXPECT_EQ(Computer(level), c.column[level - 1]);
            EXPECT_EQ(A, before) << Boards::Show();
        }
    }
}

// Random games from the empty board: at every position each level answers a playable column and
// leaves the board as it found it.
TEST(Computer, AnswersAPlayableColumnAndLeavesTheBoardAlone)
{
    std::mt19937 random(20240611);
    for (int game = 0; game < 60; ++game) {
        Initialisatie();
        std::uint32_t side = PLAYER_TWO;
        for (int move = 0; move < 42; ++move) {
            for (std::uint32_t level = 1; level <= 3; ++level) {
                const Board before = A;
                const std::uint32_t column = Computer(level);
                ASSERT_EQ(A, before) << "level " << level << "\n" << Boards::Show();
                ASSERT_GE(column, 1u);
                ASSERT_LE(column, COLUMNS);
                ASSERT_LE(Hoogte(column), ROWS) << "level " << level << " chose a full column\n"
                                                << Boards::Show();
            }
            std::uint32_t column;
            do {
                column = std::uniform_int_distribution<std::uint32_t>(1, COLUMNS)(random);
            } while (Hoogte(column) > ROWS);
            const std::uint32_t h = Hoogte(column);
            A[h][column] = side;
            if (h == ROWS)
                ++n_volle;
            if (VOR_Test(h, column, side) || n_volle == COLUMNS)
                break;
            side = side == PLAYER_TWO ? COMPUTER : PLAYER_TWO;
        }
    }
}

} // namespace
