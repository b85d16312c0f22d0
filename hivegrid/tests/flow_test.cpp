// The game flow with keys in the console queue: level choice, the play loop, best time, end dialog.
#include "hivegrid_testing.h"

#include "gamekit/internal/console.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/io.h"
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <cstring>

namespace {

using namespace Hivegrid;
using namespace HivegridTesting;
using Platform::Picture;

class Flow : public GameTest {
protected:
    // The key left in the queue proves that the flow read no further than it should.
    static void ExpectLeftInQueue(unsigned char key)
    {
        std::optional<Platform::KeyEvent> next = Kit::Console::TryPop();
        while (next && !next->keyDown) // The key-up of the last key read.
            next = Kit::Console::TryPop();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->character, key);
    }
    static std::string Console()
    {
        (void)IO::KeyPressed(); // Writes out what is buffered.
        return NullTerminal::Output();
    }
};

TEST_F(Flow, LevelChoiceTakesLowerCaseLettersOnly)
{
    struct LevelCase {
        char key;
        std::uint32_t n, bees;
        float x;
    };
    const LevelCase levels[] = {{'b', 9, 12, 235.0f}, {'i', 13, 30, 120.0f}, {'p', 19, 70, -32.0f}};
    for (const LevelCase& c : levels) {
        SCOPED_TRACE(c.key);
        Push("BIPx\r");
        Push(std::string(1, c.key) + "z");
        Verderspelen();
        EXPECT_EQ(gLevel, c.key);
        EXPECT_EQ(gGrootteBord, c.n);
        EXPECT_EQ(gAantalBijen, c.bees);
        EXPECT_EQ(gXcoordBegin, c.x);
        EXPECT_EQ(Console(), std::string(5, '\n'));
        ExpectLeftInQueue('z');
    }
}

TEST_F(Flow, WinIsSeenBeforeTheNextKey)
{
    FixedBoard(3, {{3, 3}});
    for (std::uint32_t i = 1; i <= 3; ++i)
        for (std::uint32_t j = 1; j <= 3; ++j)
            gCoordAr[i][j].aangeklikt = !gCoordAr[i][j].bij && !(i == 1 && j == 1);
    gLevel = 'b';
    // ENTER uncovers the last free cell, but the bee is not marked: play goes on. Four moves reach the
    // bee; its mark wins at once: the name, a key and the end dialog's answer follow.
    Push("\r9933"
         "0"
         "Maja\r"
         "x"
         "n"
         "z");
    VerdereBeweging(1, 1);
    ExpectLeftInQueue('z');
    EXPECT_EQ(gTijd, 4u);
    EXPECT_EQ(gHighScore.tijd, 4u);
    EXPECT_STREQ(gHighScore.naam.data(), "Maja");
    EXPECT_EQ(gHighScore.niveau, 'b');
    EXPECT_FALSE(gVerderSpelen);
    EXPECT_TRUE(Console().ends_with("boe")); // After the name's echo, where the console echoes.
}

TEST_F(Flow, EnterOnAMarkDoesNothingAndOnABeeStings)
{
    FixedBoard(9, {{5, 5}, {1, 1}});
    gCoordAr[1][1].misschienBij = true;
    gBijenAangeduid = 1;
    // ENTER on the marked cursor cell, eight moves to the bee at (5, 5), ENTER there.
    Push("\r"
         "99993333"
         "\r"
         "n"
         "z");
    VerdereBeweging(1, 1);
    ExpectLeftInQueue('z');
    EXPECT_FALSE(gCoordAr[1][1].aangeklikt);
    EXPECT_TRUE(gCoordAr[1][1].misschienBij);
    EXPECT_FALSE(gCoordAr[5][5].aangeklikt);
    EXPECT_EQ(gTijd, 8u);
    EXPECT_FALSE(gVerderSpelen);
    EXPECT_EQ(Console(), "boe");
    EXPECT_GT(
        Kit::Testing::CountOf(Kit::Testing::Crop(Kit::GraphTesting::CopyPicture(), {10, 20, 300, 33}), GREY),
        0u);
}

struct RecordCase {
    const char* what;
    std::uint32_t recordTime;
    std::uint32_t tijd;
    char level;
    bool newRecord;
    bool panel;
};
const RecordCase RECORDS[] = {
    {"faster", 40, 39, 'p', true, true},
    {"equal", 40, 40, 'i', false, true},
    {"shared by the levels", 40, 45, 'p', false, true},
    {"first win", 1000, 999, 'b', true, true},
    {"1000 moves", 1000, 1000, 'b', false, false},
};

TEST_F(Flow, BestTimePanel)
{
    for (const RecordCase& c : RECORDS) {
        SCOPED_TRACE(c.what);
        gHighScore = {};
        gHighScore.tijd = c.recordTime;
        std::strcpy(gHighScore.naam.data(), "Oud");
        gHighScore.niveau = 'b';
        gTijd = c.tijd;
        gLevel = c.level;
        gVerderSpelen = true;
        if (c.newRecord)
            Push("Nieuw\r");
        Push("xnz"); // Any key, then "n" in the end dialog.
        Highscore();
        ExpectLeftInQueue('z');
        EXPECT_EQ(gHighScore.tijd, c.newRecord ? c.tijd : c.recordTime);
        EXPECT_STREQ(gHighScore.naam.data(), c.newRecord ? "Nieuw" : "Oud");
        EXPECT_EQ(gHighScore.niveau, c.panel ? c.level : 'b');
        EXPECT_FALSE(gVerderSpelen);
        (void)Console();
    }
}

TEST_F(Flow, EndDialogAcceptsLowerCaseAnswersOnly)
{
    Push("JNx"
         "j"
         "P"
         "i"
         "z");
    Einde(false);
    ExpectLeftInQueue('z');
    EXPECT_TRUE(gVerderSpelen);
    EXPECT_EQ(gLevel, 'i');
    EXPECT_EQ(gGrootteBord, 13u);
    EXPECT_EQ(Console(), "\n"); // For the rejected level key.
    // After "j" and a level the screen is cleared for the next board.
    EXPECT_EQ(Kit::Testing::CountOf(Kit::GraphTesting::CopyPicture(), DARK_RED), 1022u * 758u);
}

TEST_F(Flow, StungEndDialogMatchesItsGoldenPicture)
{
    const Platform::Rect stingLine{10, 20, 300, 33};
    for (const bool stung : {false, true}) {
        Push("n");
        Einde(stung);
        EXPECT_EQ(Console(), "boe");
        const Picture p = Kit::GraphTesting::CopyPicture();
        EXPECT_EQ(Kit::Testing::CountOf(Kit::Testing::Crop(p, stingLine), GREY) > 0, stung);
        if (stung)
            ExpectGolden(p, "end_dialog_stung");
    }
}

} // namespace
