// The plane raid's rules with positions set by the test: hits, the bomb, the bunker, collisions,
// the status bar, the enemies' arrival and the bullet tables' limit.
#include "game_fixture.h"

#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/internal/picture.h"
#include "gamekit/io.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

namespace {

using namespace Skyraid;
using SkyraidTesting::ConsoleText;
using SkyraidTesting::CropAt;
using SkyraidTesting::Picture;
using SkyraidTesting::Rgb;
using SkyraidTesting::TextPicture;

using Rules = SkyraidTesting::Game;

void PlaceEnemy(std::uint32_t z, Coord x1, Coord y1)
{
    vijanden[z] = {x1, y1, true, false, 0};
}

// Whether the text is drawn at (x, y) as the kit draws it.
bool TextAt(std::string_view text, std::uint32_t colour, std::int32_t x, std::int32_t y)
{
    const Platform::Picture expected = TextPicture(text, colour);
    return Kit::SamePixels(CropAt(Picture(), x, y, expected.width, expected.height), expected);
}

TEST_F(Rules, FirstEnemiesComeAtTheReproducibleHeightsAndTimes)
{
    struct Case {
        char level;
        std::uint32_t firstFrame, between;
    };
    for (const Case c : {Case{'e', 16, 31}, Case{'n', 6, 21}}) {
        SCOPED_TRACE(c.level);
        SetUp();
        ASSERT_TRUE(SetLevel(c.level));
        MissionStart();
        std::array<std::uint32_t, 4> arrival{};
        for (std::uint32_t frame = 1; aantal < 3 && frame < 200; ++frame) {
            MissionFrame();
            if (arrival[aantal] == 0)
                arrival[aantal] = frame;
        }
        ASSERT_EQ(aantal, 3u);
        EXPECT_EQ(vijanden[1].y1, 346);
        EXPECT_EQ(vijanden[2].y1, 124);
        EXPECT_EQ(vijanden[3].y1, 403);
        EXPECT_EQ(arrival[1], c.firstFrame);
        EXPECT_EQ(arrival[2], c.firstFrame + c.between);
        EXPECT_EQ(arrival[3], c.firstFrame + 2 * c.between);
        EXPECT_FALSE(Skyraid::exit);
    }
}

TEST_F(Rules, LevelKeysSetTheirConstants)
{
    struct Case {
        char key;
        bool known;
        std::uint32_t vijand, schiet, kogel, verschijn;
    };
    const Case cases[] = {
        {'e', true, 3, 35, 10, 30},  {'n', true, 4, 25, 20, 20},  {'h', true, 5, 25, 20, 20},
        {'q', false, 5, 25, 20, 20}, {'E', false, 5, 25, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SetLevel(c.key), c.known);
        EXPECT_EQ(SNELHEID_VIJAND, c.vijand);
        EXPECT_EQ(SCHIET_SNELHEID, c.schiet);
        EXPECT_EQ(SNELHEID_VIJANDKOGEL, c.kogel);
        EXPECT_EQ(SNELHEID_VERSCHIJN, c.verschijn);
    }
}

TEST_F(Rules, PlayerBulletHitsTheLastLivingEnemyItReaches)
{
    struct Case {
        const char* what;
        Coord x1, y1;
        bool alive;
        std::uint32_t bx, by;
        std::uint32_t hit;
    };
    // Enemy 5 is the one placed; enemy 9 stays where it cannot be hit unless a case moves it.
    const Case cases[] = {
        {"left edge just reached", 309, 200, true, 300, 212, 5},
        {"left edge not reached", 310, 200, true, 300, 212, 0},
        {"far behind the left edge still hits", 100, 200, true, 300, 212, 5},
        {"at the top edge", 309, 200, true, 300, 200, 0},
        {"just below the top edge", 309, 200, true, 300, 201, 5},
        {"just above the bottom edge", 309, 200, true, 300, 224, 5},
        {"at the bottom edge", 309, 200, true, 300, 225, 0},
        {"dead enemy", 309, 200, false, 300, 212, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vijanden[5] = {c.x1, c.y1, c.alive, false, 0};
        EXPECT_EQ(VijandGeraakt(KogelsRc{c.bx, c.by, 0, 0}), c.hit);
    }
    PlaceEnemy(5, 300, 200);
    PlaceEnemy(9, 250, 205);
    EXPECT_EQ(VijandGeraakt(KogelsRc{300, 212, 0, 0}), 9u);
}

TEST_F(Rules, PlayerBulletStepsOrKillsOrLeaves)
{
    KogelsRc k{100, 300, 0, 0};
    ASSERT_TRUE(StatusKogel(k));
    EXPECT_EQ(k.x, 110u);
    const Platform::Picture p = Picture();
    EXPECT_EQ(Kit::Testing::BoxOf(p, Rgb(14)), (Platform::Rect{110, 300, 120, 301}));

    PlaceEnemy(3, 115, 290);
    EXPECT_FALSE(StatusKogel(k));
    EXPECT_FALSE(vijanden[3].levend);
    EXPECT_EQ(k.x, 110u) << "a hit bullet stays where it hit";
    EXPECT_EQ(ConsoleText(), "explosie");

    KogelsRc edge{590, 100, 0, 0};
    EXPECT_FALSE(StatusKogel(edge));
    KogelsRc last{589, 100, 0, 0};
    EXPECT_TRUE(StatusKogel(last));
}

TEST_F(Rules, EnemyBulletHitsThePlaneOrLeavesAtTheEdge)
{
    struct Case {
        const char* what;
        std::uint32_t bx, by;
        bool hit;
    };
    // The plane is at (10, 75): hit when x < 75 and 75 < y < 100.
    const Case cases[] = {
        {"nose reached", 74, 88, true},     {"nose not reached", 75, 88, false},
        {"top edge", 50, 75, false},        {"below the top edge", 50, 76, true},
        {"above the bottom", 50, 99, true}, {"bottom edge", 50, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VliegtuigRc a{10, 75, 10, false, 0};
        EXPECT_EQ(IkGeraakt(KogelsRc{c.bx, c.by, 0, 0}, a), c.hit);
        EXPECT_EQ(a.levend, c.hit ? 9u : 10u);
    }

    vliegtuig1 = {10, 75, 10, false, 0};
    SetLevel('n');
    struct Step {
        std::uint32_t x;
        bool flying;
        std::uint32_t after;
    };
    // Far from the plane's height: the bullet flies to the edge; at 15 or less it is gone.
    for (const Step s : {Step{200, true, 180}, Step{16, true, 0}, Step{15, false, 15}}) {
        SCOPED_TRACE(s.x);
        KogelsRc k{s.x, 300, 0, 0};
        EXPECT_EQ(VijandSchiet(k), s.flying);
        EXPECT_EQ(k.x, s.after);
    }
    KogelsRc hitting{60, 88, 0, 0};
    EXPECT_FALSE(VijandSchiet(hitting));
    EXPECT_EQ(vliegtuig1.levend, 9u);
}

TEST_F(Rules, TheLastLifeGoesOnceWhateverHitsInItsFrame)
{
    vliegtuig1 = {10, 75, 1, false, 0};
    KogelsRc first{60, 88, 0, 0};
    KogelsRc second{60, 90, 0, 0};
    EXPECT_TRUE(IkGeraakt(first, vliegtuig1));
    EXPECT_TRUE(IkGeraakt(second, vliegtuig1));
    EXPECT_EQ(vliegtuig1.levend, 0u);
}

TEST_F(Rules, BombFallsOnlyOneAtATimeAndExplodesOnTheGround)
{
    vliegtuig1 = {10, 75, 10, false, 0};
    DropBomb(bom1);
    EXPECT_TRUE(bom1.levend);
    EXPECT_EQ(bom1.x1, 15);
    EXPECT_EQ(bom1.y1, 110) << "released under the plane and one step at once";

    vliegtuig1.y1 = 300;
    DropBomb(bom1);
    EXPECT_EQ(bom1.y1, 110) << "a second bomb while one falls changes nothing";

    int steps = 0;
    while (bom1.levend && steps < 100) {
        StatusBom(bom1);
        ++steps;
    }
    ASSERT_FALSE(bom1.levend);
    // It falls while y1 + 25 < 525, to 500, and explodes at the next step, keeping its place.
    EXPECT_EQ(steps, (500 - 110) / 10 + 1);
    EXPECT_EQ(bom1.y1, 500);
    EXPECT_EQ(ConsoleText(), "explosie");

    DropBomb(bom1);
    EXPECT_TRUE(bom1.levend);
    EXPECT_EQ(bom1.y1, 335);
}

TEST_F(Rules, MissionIsWonOnlyInTheBombsWindowOverTheBunker)
{
    struct Case {
        const char* what;
        Coord bombY;
        bool falling;
        Coord bunkerX;
        bool won;
    };
    const Case cases[] = {
        {"low bomb, bunker close", 391, true, 49, true},
        {"bomb too high", 390, true, 49, false},
        {"bunker not close yet", 391, true, 50, false},
        {"bomb exploded already", 500, false, 10, false},
        {"lowest fall, bunker at the edge", 500, true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        GebouwGeraakt(BomRc{15, c.bombY, c.falling}, GebouwRc{c.bunkerX, 0, false});
        EXPECT_EQ(Skyraid::exit, c.won);
        EXPECT_EQ(TextAt("Mission succeeded!", 15, 250, 250), c.won);
        EXPECT_EQ(TextAt("Wir kommen zuruch in Weltkrieg 3..", 1, 230, 270), c.won);
    }
}

TEST_F(Rules, BunkerSlidesAfterTheLastEnemyAndEscapes)
{
    gebouw1.x1 = 400;
    aantal = AANTAL_VIJANDEN - 1;
    BeweegGebouw(gebouw1);
    EXPECT_EQ(gebouw1.x1, 400);
    EXPECT_FALSE(gebouw1.levend);

    aantal = AANTAL_VIJANDEN;
    int moves = 0;
    while (!Skyraid::exit && moves < 200) {
        BeweegGebouw(gebouw1);
        moves += gebouw1.levend;
    }
    EXPECT_EQ(moves, 132);
    EXPECT_EQ(gebouw1.x1, 4);
    EXPECT_FALSE(gebouw1.levend);
    EXPECT_TRUE(TextAt("Mission Failed", 15, 250, 250));
    // The bunker as drawn at its last place: grey with three stripes in its middle.
    const Platform::Picture p = Picture();
    EXPECT_EQ(p.At(5, 460), Rgb(7));
    EXPECT_EQ(p.At(90, 475), Rgb(0));
    EXPECT_EQ(p.At(90, 485), Rgb(1));
    EXPECT_EQ(p.At(90, 495), Rgb(14));
    EXPECT_EQ(p.At(202, 460), Rgb(7));
    EXPECT_EQ(p.At(203, 460), Rgb(0)) << "the old places are erased";
}

TEST_F(Rules, WinAndEscapeInOneFrameDrawBothTextsFailedLast)
{
    MissionStart();
    aantal = AANTAL_VIJANDEN;
    countervijand = SNELHEID_VERSCHIJN + 1;
    gebouw1.x1 = 4;
    bom1 = {15, 400, true};
    MissionFrame();
    EXPECT_TRUE(Skyraid::exit);
    EXPECT_TRUE(TextAt("Mission Failed", 15, 250, 250));
    // The longer text shows past the end of the shorter one written over it.
    const Platform::Picture tail = TextPicture("ded!", 15);
    EXPECT_TRUE(Kit::SamePixels(CropAt(Picture(), 250 + 14 * 6, 250, tail.width, tail.height), tail));
    EXPECT_TRUE(TextAt("Wir kommen zuruch in Weltkrieg 3..", 1, 230, 270));
}

TEST_F(Rules, PlaneTouchingTheGroundCrashes)
{
    for (const Coord y1 : {Coord{500}, Coord{501}}) {
        SCOPED_TRACE(y1);
        SetUp();
        VliegtuigRc a{10, y1, 10, false, 0};
        StatusVlucht(a);
        const bool crashed = y1 + 25 > 525;
        EXPECT_EQ(a.levend, crashed ? 0u : 10u);
        EXPECT_EQ(ConsoleText(), crashed ? "explosie" : "");
    }
}

TEST_F(Rules, EachCollisionPrintsItsText)
{
    struct Case {
        const char* what;
        Coord enemyX, enemyY;
        Coord planeY;
        Coord bunkerX;
        const char* console; // Collision text, then the enemy's and the plane's explosions.
        bool crashed;
    };
    const Case cases[] = {
        {"same height", 60, 200, 200, 400, "Botsingexplosieexplosie", true},
        {"enemy below the plane's top", 60, 224, 200, 400, "Botsing2explosieexplosie", true},
        {"enemy above the plane's top", 60, 176, 200, 400, "Botsing3explosieexplosie", true},
        {"enemy clear above", 60, 175, 200, 400, "", false},
        {"enemy not at the nose yet", 75, 200, 200, 400, "", false},
        {"down at the bunker", 60, 300, 425, 75, "explosie", true},
        {"low but short of the bunker", 60, 300, 425, 76, "", false},
        {"not low enough for the bunker", 60, 300, 424, 75, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        PlaceEnemy(7, c.enemyX, c.enemyY);
        gebouw1.x1 = c.bunkerX;
        VliegtuigRc a{10, c.planeY, 10, false, 0};
        StatusVlucht(a);
        EXPECT_EQ(ConsoleText(), c.console);
        EXPECT_EQ(a.levend, c.crashed ? 0u : 10u);
        EXPECT_EQ(vijanden[7].levend, std::string_view(c.console).starts_with("Botsing") ? false : true);
    }
    // Two enemies touching in one frame: each one's text, each one dies, each one crashes the plane.
    SetUp();
    PlaceEnemy(2, 40, 200);
    PlaceEnemy(4, 50, 210);
    VliegtuigRc a{10, 200, 10, false, 0};
    StatusVlucht(a);
    EXPECT_EQ(ConsoleText(), "BotsingexplosieexplosieBotsing2explosieexplosie");
    EXPECT_FALSE(vijanden[2].levend);
    EXPECT_FALSE(vijanden[4].levend);
}

TEST_F(Rules, StatusBarShowsLostLives)
{
    struct Case {
        std::uint32_t lives;
        Platform::Rect bar; // Colour 1 inside the frame; empty at full lives.
    };
    for (const Case c : {Case{10, {}}, Case{5, {400, 545, 549, 572}}, Case{0, {250, 545, 549, 572}}}) {
        SCOPED_TRACE(c.lives);
        SetUp();
        StatusBalk();
        VulStatusBalk(VliegtuigRc{10, 75, c.lives, false, 0});
        const Platform::Picture p = Picture();
        const Platform::Rect bar = Kit::Testing::BoxOf(p, Rgb(1));
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(Kit::Testing::CountOf(p, Rgb(1)),
                  static_cast<std::size_t>(c.bar.Width()) * static_cast<std::size_t>(c.bar.Height()));
        // The frame: top row, left and right sides in colour 7, where the bar leaves them.
        EXPECT_EQ(p.At(400, 543), Rgb(7));
        EXPECT_EQ(p.At(550, 560), Rgb(7));
        EXPECT_EQ(p.At(250, 543), Rgb(7));
        EXPECT_EQ(p.At(250, 560), c.lives == 0 ? Rgb(1) : Rgb(7));
        EXPECT_TRUE(TextAt("Your Status: ", 15, 150, 548));
    }
}

TEST_F(Rules, ArrowKeysClimbAndDive)
{
    struct Case {
        Coord from;
        std::uint16_t scan;
        Coord to;
    };
    for (const Case c : {Case{75, 72, 60}, Case{21, 72, 6}, Case{20, 72, 20}, Case{75, 80, 90},
                         Case{510, 80, 525}, Case{75, 75, 75}}) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.scan);
        Kit::Console::Clear();
        Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Other, c.scan, 0));
        VliegtuigRc a{10, c.from, 10, false, 0};
        ASSERT_EQ(IO::RdKey(), 0) << "the frame reads the 0 that comes first";
        ReadArrowKey(a);
        EXPECT_EQ(a.y1, c.to);
    }
}

TEST_F(Rules, QuitAndShotsFromTheKeyboard)
{
    MissionStart();
    Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Space, 57, ' '));
    MissionFrame();
    ASSERT_EQ(playerShots, 1u);
    EXPECT_TRUE(bullet[1]);
    EXPECT_EQ(kogel[1].x, 10u + 65 + 20) << "a bullet fired in a frame moves twice in it";
    EXPECT_EQ(kogel[1].y, 75u + 12);
    EXPECT_FALSE(Skyraid::exit);

    Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Other, 16, 'q'));
    MissionFrame();
    EXPECT_TRUE(Skyraid::exit);
    EXPECT_FALSE(TextAt("Mission Failed", 15, 250, 250)) << "quitting ends a mission without a message";
}

TEST_F(Rules, ShotsBeyondTheBulletTablesAreIgnored)
{
    MissionStart();
    playerShots = MAX_KOGELS;
    bullet[MAX_KOGELS] = false;
    Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Space, 57, ' '));
    // An enemy about to fire, with the enemy table full as well.
    aantal = 1;
    PlaceEnemy(1, 400, 300);
    enemy[1] = true;
    shoot[1] = SCHIET_SNELHEID - 1;
    enemyShots = MAX_KOGELS;
    countervijand = SNELHEID_VERSCHIJN + 1;
    MissionFrame();
    EXPECT_EQ(playerShots, MAX_KOGELS);
    EXPECT_EQ(enemyShots, MAX_KOGELS);
    EXPECT_FALSE(bullet[MAX_KOGELS]);
    EXPECT_EQ(shoot[1], 0u) << "the enemy's shot counter starts again all the same";
    EXPECT_FALSE(Skyraid::exit);
}

TEST_F(Rules, MissionEndClearsEnemiesAndTheirBullets)
{
    aantal = 3;
    for (std::uint32_t z = 1; z <= 3; ++z) {
        PlaceEnemy(z, 300, static_cast<Coord>(100 * z));
        enemy[z] = true;
        shoot[z] = 7;
    }
    enemyShots = 2;
    vijandbullet[1] = vijandbullet[2] = true;
    MissionEnd();
    for (std::uint32_t z = 1; z <= 3; ++z) {
        EXPECT_FALSE(vijanden[z].levend);
        EXPECT_FALSE(enemy[z]);
        EXPECT_EQ(shoot[z], 0u);
    }
    EXPECT_FALSE(vijandbullet[1] || vijandbullet[2]);
}

} // namespace
