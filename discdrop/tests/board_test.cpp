// The board: landing rows, the four-in-a-row test, moves and the end of a match, the column question
// and the falling disc.
#include "discdrop/discdrop.h"
#include "discdrop/tests/boards.h"

#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/io.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

using namespace discdrop;
using Platform::KeyEvent;
using Platform::VirtualKey;

constexpr unsigned WATCHDOG_SECONDS = 20;

// What the default palette shows for the game's colours.
constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t DARK_BLUE = 0x000080; // 4, player 1.
constexpr std::uint32_t GREEN = 0x00FF00;     // 14, player 2 and the human.
constexpr std::uint32_t YELLOW = 0xFFFF00;    // 15, the column numbers.

class BoardTest : public testing::Test {
protected:
    void SetUp() override
    {
        alarm(WATCHDOG_SECONDS);
        Kit::Console::Clear();
        IO::RdLn();
        NullTerminal::Reset();
        NullPlatform::Reset();
        Initialisatie();
    }
    void TearDown() override
    {
        Graph::Exit();
        alarm(0);
    }
};

TEST_F(BoardTest, HoogteIsTheLowestFreeRowOrSevenForAFullColumn)
{
    Boards::Set({
        "..H....",
        "..M....",
        "..H....",
        "..M...M",
        "..H...H",
        "..M.HMH",
    });
    const std::uint32_t expected[] = {1, 1, 1, 7, 1, 2, 2, 4, 1}; // Border columns 0 and 8 included.
    for (std::uint32_t y = 0; y <= COLUMNS + 1; ++y)
        EXPECT_EQ(Hoogte(y), expected[y]) << "column " << y;
}

struct LineCase {
    const char* name;
    Boards::Rows rows;
    std::uint32_t row;
    std::uint32_t column;
    bool four;
};

// Each board leaves (row, column) empty; the test asks about a human disc there.
const LineCase LINE_CASES[] = {
    {"horizontal, completed in its middle",
     {".......", ".......", ".......", ".......", ".......", "HH.H..."},
     1,
     3,
     true},
    {"horizontal, completed at its right end",
     {".......", ".......", ".......", ".......", ".......", "MHHH..."},
     1,
     5,
     true},
    {"horizontal, completed at its left end",
     {".......", ".......", ".......", ".......", ".......", "...HHH."},
     1,
     3,
     true},
    {"horizontal, three with a foreign disc between",
     {".......", ".......", ".......", ".......", ".......", "HHM.H.."},
     1,
     4,
     false},
    {"horizontal, two on each side",
     {".......", ".......", ".......", ".......", ".......", ".HH.HH."},
     1,
     4,
     true},
    {"vertical, three below", {".......", ".......", "...H...", "...H...", "...H...", "...M..."}, 5, 4, true},
    {"vertical, three below from the bottom",
     {".......", ".......", ".......", "...H...", "...H...", "...H..."},
     4,
     4,
     true},
    {"vertical, broken", {".......", ".......", ".......", "...H...", "...M...", "...H..."}, 4, 4, false},
    {"rising diagonal, completed at its lower end",
     {".......", ".......", "...H...", "..HM...", ".HMM...", ".MMH..."},
     1,
     1,
     true},
    {"rising diagonal, completed at its upper end",
     {".......", ".......", ".......", "..HM...", ".HMM...", "HMMH..."},
     4,
     4,
     true},
    {"rising diagonal, completed in its middle",
     {".......", ".......", "...H...", "...M...", ".HMM...", "HMMH..."},
     3,
     3,
     true},
    {"falling diagonal, completed at its lower end",
     {".......", ".......", "...H...", "...MH..", "...MMH.", "...HMM."},
     1,
     7,
     true},
    {"falling diagonal, completed at its upper end",
     {".......", ".......", ".......", "...MH..", "...MMH.", "...HMMH"},
     4,
     4,
     true},
    {"falling diagonal, completed in its middle",
     {".......", ".......", "...H...", "...M...", "...MMH.", "...HMMH"},
     3,
     5,
     true},
    {"diagonal of three that runs into the border",
     {".......", ".......", ".......", "......H", ".....HM", ".....MM"},
     1,
     5,
     false},
    {"the other side's discs do not count",
     {".......", ".......", ".......", ".......", ".......", "MMM...."},
     1,
     4,
     false},
};

TEST_F(BoardTest, VorTestFindsEveryLineThroughTheCell)
{
    for (const LineCase& c : LINE_CASES) {
        SCOPED_TRACE(c.name);
        Boards::Set(c.rows);
        ASSERT_EQ(A[c.row][c.column], EMPTY);
        EXPECT_EQ(VOR_Test(c.row, c.column, PLAYER_TWO), c.four);
        A[c.row][c.column] = PLAYER_TWO; // The cell's own content is not read.
        EXPECT_EQ(VOR_Test(c.row, c.column, PLAYER_TWO), c.four);
    }
}

TEST_F(BoardTest, SpeelDropsTheDiscAndCountsTheMove)
{
    Speel(PLAYER_ONE, 5);
    Speel(PLAYER_TWO, 5);
    EXPECT_EQ(A[1][5], PLAYER_ONE);
    EXPECT_EQ(A[2][5], PLAYER_TWO);
    EXPECT_EQ(nbr_zetten, 2u);
    EXPECT_EQ(VOR, 0u);
    EXPECT_FALSE(stop);

    Speel(PLAYER_ONE, 0);
    EXPECT_TRUE(stop);
    EXPECT_EQ(nbr_zetten, 2u);
    EXPECT_EQ(Boards::Show(), ".......\n.......\n.......\n.......\n....H..\n....P..\n");
}

TEST_F(BoardTest, SpeelSetsTheWinner)
{
    Boards::Set({".......", ".......", ".......", ".......", "MMM....", "HHH...."});
    Speel(COMPUTER, 4);
    EXPECT_EQ(VOR, 0u) << "the computer's disc only blocks the human's three";
    Speel(COMPUTER, 4);
    EXPECT_EQ(VOR, COMPUTER);
    EXPECT_FALSE(MatchNul);
}

// A full board without four in a row for either side, but for the top right cell.
const Boards::Rows DRAWN = {
    "MHMHMH.", "MHMHMHM", "HMHMHMH", "HMHMHMH", "MHMHMHM", "MHMHMHM",
};
// The same with the human's three below that cell.
const Boards::Rows DRAWN_BUT_FOR_A_LINE = {
    "MHMHMH.", "MHMHMHH", "HMHMHMH", "HMHMHMH", "MHMHMHM", "MHMHMHM",
};

TEST_F(BoardTest, TheFortySecondDiscEndsTheMatchAsADraw)
{
    struct Case {
        const char* name;
        const Boards::Rows* rows;
        std::uint32_t disc;
        std::uint32_t winner;
    };
    const Case cases[] = {
        {"no line", &DRAWN, COMPUTER, 0},
        {"with a line", &DRAWN_BUT_FOR_A_LINE, PLAYER_TWO, PLAYER_TWO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boards::Set(*c.rows);
        ASSERT_EQ(n_volle, 6u);
        nbr_zetten = 41;
        Speel(c.disc, 7);
        EXPECT_EQ(nbr_zetten, 42u);
        EXPECT_EQ(n_volle, 7u);
        EXPECT_TRUE(MatchNul);
        EXPECT_EQ(VOR, c.winner);
    }
}

// Types text as the console queues it: each key down, then up. "\n" is Enter.
void Type(std::string_view text)
{
    for (char c : text) {
        KeyEvent key =
            Kit::MakeKeyEvent(c == '\n' ? VirtualKey::Enter : VirtualKey::Other, c == '\n' ? 28 : 2,
                              c == '\n' ? '\r' : static_cast<unsigned char>(c));
        Kit::Console::Push(key);
        key.keyDown = false;
        Kit::Console::Push(key);
    }
}

const std::string ASK = "Geef a.u.b. het nummer van de kolom in. (Antwoord 0 => wedstrijd stopt)";
const std::string TURN_1 = "Het is nu de beurt van speler 1.\n";
const std::string TURN_2 = "Het is nu de beurt van speler 2.\n";
const std::string FULL_COLUMN = "Deze kolom is reeds vol. Speel a.u.b. opnieuw.\n";

struct ColumnCase {
    const char* name;
    std::uint32_t keuze;
    std::uint32_t speler;
    std::string_view typed;
    std::uint32_t column;
    std::string output;
};

// Column 2 is full on every board of these cases.
const ColumnCase COLUMN_CASES[] = {
    {"a column", 2, PLAYER_TWO, "6\n", 6, ASK + "\n"},
    {"numbers above 7 are read over", 2, PLAYER_TWO, "9\n12 8\n3\n", 3, ASK + "\n"},
    {"zero stops", 2, PLAYER_TWO, "0\n", 0, ASK + "\n"},
    {"a word stops", 2, PLAYER_TWO, "stop\n", 0, ASK + "\n"},
    {"leading digits count", 2, PLAYER_TWO, "3x\n", 3, ASK + "\n"},
    {"a full column is asked again", 2, PLAYER_TWO, "2\n7\n", 7, ASK + "\n" + FULL_COLUMN + ASK + "\n"},
    {"player 1 is told whose turn it is", 1, PLAYER_ONE, "5\n", 5, TURN_1 + ASK + "\n"},
    {"player 2 likewise", 1, PLAYER_TWO, "5\n", 5, TURN_2 + ASK + "\n"},
    {"and again after a full column", 1, PLAYER_ONE, "2\n1\n", 1,
     TURN_1 + ASK + "\n" + FULL_COLUMN + TURN_1 + ASK + "\n"},
};

TEST_F(BoardTest, KolomAsksUntilItHasAColumnThatIsNotFull)
{
    for (const ColumnCase& c : COLUMN_CASES) {
        SCOPED_TRACE(c.name);
        Boards::Set({".H.....", ".M.....", ".H.....", ".M.....", ".H.....", ".M....."});
        keuze = c.keuze;
        Kit::Console::Clear();
        IO::RdLn();
        NullTerminal::Output();
        Type(c.typed);
        EXPECT_EQ(Kolom(c.speler), c.column);
        EXPECT_EQ(NullTerminal::Output(), c.output);
    }
}

TEST_F(BoardTest, KolomReadsKeysTypedInTheGraphicsWindow)
{
    ASSERT_TRUE(Graph::Init(320, 80, 705, 625));
    keuze = 2;
    for (char c : std::string_view("6\r")) {
        Platform::WindowEvent e;
        e.kind = Platform::WindowEvent::Kind::Key;
        e.key = Kit::MakeKeyEvent(c == '\r' ? VirtualKey::Enter : VirtualKey::Other, c == '\r' ? 28 : 7,
                                  static_cast<unsigned char>(c));
        NullPlatform::InjectEvent(e);
        e.key.keyDown = false;
        NullPlatform::InjectEvent(e);
    }
    EXPECT_EQ(Kolom(PLAYER_TWO), 6u);
}

TEST_F(BoardTest, TekenLeavesTheDiscInItsRowAndRestoresTheColumnNumber)
{
    ASSERT_TRUE(Graph::Init(320, 80, 705, 625));
    const Platform::Picture before = Kit::GraphTesting::CopyPicture();
    Teken(PLAYER_ONE, 2, 7); // A full column: nothing is drawn.
    EXPECT_TRUE(Kit::Testing::ChangedBox(before, Kit::GraphTesting::CopyPicture()).Empty());

    Teken(PLAYER_TWO, 2, 2);
    const Platform::Picture p = Kit::GraphTesting::CopyPicture();
    // Row 2 of column 2 is centred at (150, 450); the filled disc stops a pixel short at the right
    // and bottom.
    EXPECT_EQ(Kit::Testing::BoxOf(p, GREEN), (Platform::Rect{105, 405, 194, 494}));
    EXPECT_EQ(p.At(150, 550), BLACK) << "the disc never reaches row 1";
    EXPECT_EQ(p.At(150, 350), BLACK) << "row 3 is erased";
    EXPECT_EQ(p.At(150, 80), BLACK) << "row 6 is erased";
    const Platform::Rect label = Kit::Testing::BoxOf(p, YELLOW);
    EXPECT_FALSE(label.Empty());
    EXPECT_GE(label.left, 145);
    EXPECT_LE(label.right, 151);
    EXPECT_GE(label.top, 45);
    EXPECT_LE(label.bottom, 58);
    EXPECT_EQ(Kit::Testing::CountOf(p, DARK_BLUE), 0u);
}

} // namespace
