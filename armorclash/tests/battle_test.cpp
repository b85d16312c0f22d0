// The battle's rules with the reproducible random numbers: enemies, shells, hits, armour and keys.
#include "Battle.h"
#include "BattleState.h"

#include "Engine.h"
#include "Screens.h"
#include "armorclash_testing.h"
#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

namespace {

using ArmorTesting::PushChar;
using ArmorTesting::PushScan;
using ArmorTesting::SKY_BLUE;
using ArmorTesting::YELLOW;
using Battle::FrameEnd;
using Kit::Testing::CountOf;
using Kit::Testing::Crop;

using namespace std::chrono_literals;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float FAR_AWAY = -50000.0f;

class BattleTest : public ArmorTesting::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Battle::StartBattle();
        // Enemies out of the way unless a test places them.
        for (auto& enemy : s().vijandARR)
            enemy = {FAR_AWAY, FAR_AWAY, 0};
    }
    static Battle::State& s() { return Battle::StateForTesting(); }
    static void PlaceEnemy(std::size_t t, float x, float y, float heading)
    {
        s().vijandARR[t - 1] = {x, y, heading};
    }
};

TEST_F(BattleTest, FarEnemyOnlyTurnsOrAdvances)
{
    struct Case {
        float heading;
        float x, y, expectedHeading;
    };
    // The player is at the origin, due south of the enemy: the bearing is pi.
    const Case cases[] = {
        {PI, 0, 5000 - 5, PI}, // Aimed: advances 5 along its heading.
        {PI - 0.2f, 5 * std::sin(PI - 0.2f), 5000 + 5 * std::cos(PI - 0.2f), PI - 0.2f},
        {0, 0, 5000, PI / 2}, // Far off the bearing: turns halfway, stays put.
        {PI + 0.3f, 0, 5000, PI + 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        PlaceEnemy(1, 0, 5000, c.heading);
        s().vijandpr.trigger[0][0] = false;
        Battle::EnemyTurn(1);
        EXPECT_NEAR(s().vijandARR[0][0], c.x, 1e-3);
        EXPECT_NEAR(s().vijandARR[0][1], c.y, 1e-3);
        EXPECT_NEAR(s().vijandARR[0][2], c.expectedHeading, 1e-5);
        EXPECT_FALSE(s().vijandpr.trigger[0][0]) << "a far enemy never fires";
    }
}

TEST_F(BattleTest, NearEnemyFiresWhenAimedAndItsShellIsFree)
{
    PlaceEnemy(2, 0, 1000, PI - 0.1f);
    Battle::EnemyTurn(2);
    const auto& pr = s().vijandpr;
    ASSERT_TRUE(pr.trigger[1][0]);
    EXPECT_NEAR(s().vijandARR[1][2], PI - 0.05f, 1e-5) << "turns halfway towards the player";
    EXPECT_FLOAT_EQ(pr.afstand[1][0], 30);
    EXPECT_NEAR(pr.x[1][0], 30 * std::sin(PI - 0.05f), 1e-3);
    EXPECT_NEAR(pr.y[1][0], 1000 + 30 * std::cos(PI - 0.05f), 1e-3);
    EXPECT_FLOAT_EQ(s().vijandARR[1][1], 1000) << "firing does not move the tank";

    // Still aimed, the shell in flight: creeps 2 and does not fire again.
    Battle::EnemyTurn(2);
    EXPECT_FLOAT_EQ(pr.afstand[1][0], 60);
    EXPECT_NEAR(s().vijandARR[1][1], 1000 + 2 * std::cos(PI - 0.05f), 1e-3);
}

TEST_F(BattleTest, NearEnemyOffItsAimNeverFires)
{
    for (int turn = 0; turn < 200; ++turn) {
        PlaceEnemy(3, 0, 1000, 0.5f); // Pi - 0.5 away from the bearing.
        Battle::EnemyTurn(3);
        ASSERT_FALSE(s().vijandpr.trigger[2][0]) << "turn " << turn;
        EXPECT_LE(std::fabs(s().vijandARR[2][2] - 0.5f), PI / 6 + (PI - 0.5f) / 2 + 1e-4);
    }
}

TEST_F(BattleTest, EachEnemyShellHasItsOwnSphere)
{
    PlaceEnemy(1, -500, 1000, 2.7f);
    PlaceEnemy(4, 500, 1000, 3.6f);
    Battle::EnemyTurn(1);
    Battle::EnemyTurn(4);
    ASSERT_TRUE(s().vijandpr.trigger[0][0]);
    ASSERT_TRUE(s().vijandpr.trigger[3][0]);
    EXPECT_NE(Battle::EnemyShellFigure(1), Battle::EnemyShellFigure(4));
    // Each sphere is centred on its own enemy's shell: its equator ring averages to the centre.
    for (const std::size_t t : {1u, 4u}) {
        SCOPED_TRACE(t);
        const auto& equator = Engine::SphereFigure(Battle::EnemyShellFigure(t))[0][3];
        float x = 0, y = 0;
        for (const auto& p : equator)
            x += p[0] / 8, y += p[1] / 8;
        EXPECT_NEAR(x, s().vijandpr.x[t - 1][0], 0.1);
        EXPECT_NEAR(y, s().vijandpr.y[t - 1][0], 0.1);
    }
}

TEST_F(BattleTest, ShellsEndPastTheirRange)
{
    struct Case {
        float travelled;
        bool flying;
    };
    // Player shells travel 70 a frame, enemy shells 30; both end once past 4500.
    for (const Case c : {Case{4430, true}, Case{4431, false}}) {
        SCOPED_TRACE(c.travelled);
        s().schiettrigger[0] = true;
        s().afstandprojectiel[0] = c.travelled;
        s().xprojectiel[0] = 0;
        s().yprojectiel[0] = 0;
        Battle::PlayerShells();
        EXPECT_EQ(s().schiettrigger[0], c.flying);
    }
    for (const Case c : {Case{4470, true}, Case{4471, false}}) {
        SCOPED_TRACE(c.travelled);
        auto& pr = s().vijandpr;
        pr.trigger[0][0] = true;
        pr.afstand[0][0] = c.travelled;
        pr.x[0][0] = pr.y[0][0] = 20000;
        Battle::EnemyTurn(1);
        EXPECT_EQ(pr.trigger[0][0], c.flying);
    }
}

TEST_F(BattleTest, PlayerShellHitsCloserThan115)
{
    struct Case {
        float miss;
        bool hit;
    };
    for (const Case c : {Case{114.9f, true}, Case{115.0f, false}, Case{-114.9f, true}}) {
        SCOPED_TRACE(c.miss);
        s().score = 0;
        PlaceEnemy(2, 0, 1000, 0);
        // One step of 70 along +y brings the shell level with the enemy, c.miss to its side.
        s().schiettrigger[0] = true;
        s().afstandprojectiel[0] = 0;
        s().schiethoekz[0] = 0;
        s().xprojectiel[0] = c.miss;
        s().yprojectiel[0] = 930;
        NullTerminal::Output();
        Battle::PlayerShells();
        EXPECT_EQ(s().score, c.hit ? 1u : 0u);
        EXPECT_EQ(s().schiettrigger[0], !c.hit);
        const bool moved = s().vijandARR[1][0] != 0 || s().vijandARR[1][1] != 1000;
        EXPECT_EQ(moved, c.hit) << "a destroyed enemy reappears elsewhere";
        EXPECT_EQ(NullTerminal::Output(), c.hit ? "Tank Destroyed!\n" : "");
    }
}

TEST_F(BattleTest, EnemyShellHitsCloserThan100)
{
    struct Case {
        float miss;
        bool hit;
    };
    for (const Case c : {Case{99.9f, true}, Case{100.0f, false}}) {
        SCOPED_TRACE(c.miss);
        s().oponsaanhetschieten = false;
        auto& pr = s().vijandpr;
        pr.trigger[0][0] = true;
        pr.afstand[0][0] = 0;
        pr.hoek[0][0] = 0;
        pr.x[0][0] = c.miss;
        pr.y[0][0] = -30;
        Battle::EnemyTurn(1);
        EXPECT_EQ(s().oponsaanhetschieten, c.hit);
        EXPECT_EQ(pr.trigger[0][0], !c.hit);
    }
}

TEST_F(BattleTest, SixthShellRestartsSlotOne)
{
    for (int shot = 1; shot <= 6; ++shot) {
        PushChar(' ');
        ASSERT_EQ(Battle::PlayFrame(), FrameEnd::Going);
    }
    EXPECT_EQ(s().aantalkogels, 6u);
    EXPECT_EQ(s().prjctnr, 1u);
    EXPECT_FLOAT_EQ(s().afstandprojectiel[0], 70) << "slot 1 starts again from the player";
    EXPECT_FLOAT_EQ(s().yprojectiel[0], 70);
    EXPECT_FLOAT_EQ(s().afstandprojectiel[1], 5 * 70);
    for (const bool flying : s().schiettrigger)
        EXPECT_TRUE(flying);
}

TEST_F(BattleTest, TenHitsEndTheBattle)
{
    int frames = 0;
    FrameEnd end = FrameEnd::Going;
    while (end == FrameEnd::Going && frames < 20) {
        s().oponsaanhetschieten = true;
        end = Battle::PlayFrame();
        ++frames;
    }
    EXPECT_EQ(end, FrameEnd::Destroyed);
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(s().credit, 0u);
    // Each hit flashes the window for 20 ms.
    EXPECT_EQ(delays, std::vector<std::uint32_t>(10, 20));
}

TEST_F(BattleTest, LastHitByARealShellShowsArmourZeroThenEnds)
{
    s().credit = 1;
    auto& pr = s().vijandpr;
    pr.trigger[0][0] = true;
    pr.hoek[0][0] = 0;
    pr.x[0][0] = 0;
    pr.y[0][0] = -40;
    EXPECT_EQ(Battle::PlayFrame(), FrameEnd::Going) << "the hit counts in the next frame";
    EXPECT_TRUE(s().oponsaanhetschieten);
    EXPECT_EQ(Battle::PlayFrame(), FrameEnd::Destroyed);
    const Platform::Picture picture = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(Screens::Text(s().creditString), "0");
    EXPECT_GT(CountOf(Crop(picture, {685, 50, 691, 63}), YELLOW), 0u);
}

TEST_F(BattleTest, ArmourTenToNineBlanksTheSecondDigit)
{
    ASSERT_EQ(Battle::PlayFrame(), FrameEnd::Going);
    const Platform::Rect secondDigit{691, 50, 697, 63};
    ASSERT_GT(CountOf(Crop(Kit::GraphTesting::CopyPicture(), secondDigit), YELLOW), 0u) << "\"10\" drawn";
    s().credit = 9;
    ASSERT_EQ(Battle::PlayFrame(), FrameEnd::Going);
    const Platform::Picture picture = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(CountOf(Crop(picture, secondDigit), YELLOW), 0u);
    EXPECT_GT(CountOf(Crop(picture, {685, 50, 691, 63}), YELLOW), 0u) << "\"9\" drawn";
}

TEST_F(BattleTest, LowerQuitsAndUpperDoesNothing)
{
    PushChar('Q');
    EXPECT_EQ(Battle::PlayFrame(), FrameEnd::Going);
    EXPECT_EQ(s().x, 0) << "a key other than q is forgotten after its frame";
    PushChar('q');
    EXPECT_EQ(Battle::PlayFrame(), FrameEnd::Quit);
}

TEST_F(BattleTest, KeysDriveTurnAndFire)
{
    struct Case {
        const char* name;
        unsigned char character; // 0: a key with a scan code only.
        std::uint16_t scan;
        float dx, dy, hull, view;
        bool fire;
    };
    const float h = 0.3f; // Driving direction, so forward is (sin h, cos h).
    const Case cases[] = {
        {"8", '8', 0, 100 * std::sin(h), 100 * std::cos(h), 0, 0, false},
        {"Up", 0, 72, 100 * std::sin(h), 100 * std::cos(h), 0, 0, false},
        {"H", 'H', 0, 100 * std::sin(h), 100 * std::cos(h), 0, 0, false},
        {"2", '2', 0, -100 * std::sin(h), -100 * std::cos(h), 0, 0, false},
        {"Down", 0, 80, -100 * std::sin(h), -100 * std::cos(h), 0, 0, false},
        {"4", '4', 0, 0, 0, -0.02f, 0, false},
        {"Left", 0, 75, 0, 0, -0.02f, 0, false},
        {"6", '6', 0, 0, 0, 0.02f, 0, false},
        {"Right", 0, 77, 0, 0, 0.02f, 0, false},
        {"7", '7', 0, 0, 0, 0, -0.02f, false},
        {"9", '9', 0, 0, 0, 0, 0.02f, false},
        {"space", ' ', 0, 0, 0, 0, 0, true},
        {"a", 'a', 0, 0, 0, 0, 0, false},
        {"F1", 0, 59, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle::State& st = s();
        st.verplx = st.verply = 0;
        st.hoekrijz = h;
        st.hoekkijkz = 1;
        st.schieten = false;
        if (c.character != 0)
            PushChar(c.character);
        else
            PushScan(c.scan);
        Battle::KeysTankKijker(st.verplx, st.verply, st.hoekkijkz, st.tankx, st.tanky, st.tankrot, st.x,
                               st.schieten);
        EXPECT_NEAR(st.verplx, c.dx, 1e-4);
        EXPECT_NEAR(st.verply, c.dy, 1e-4);
        EXPECT_NEAR(st.hoekrijz, h + c.hull, 1e-6);
        EXPECT_NEAR(st.hoekkijkz, 1 + c.view, 1e-6);
        EXPECT_EQ(st.schieten, c.fire);
        EXPECT_EQ(st.x, c.character != 0 ? c.character : c.scan);
    }
}

TEST_F(BattleTest, BearingByQuadrantAndOnThePlayersSpot)
{
    struct Case {
        float ex, ey, bearing;
    };
    // The player stands at the origin.
    const Case cases[] = {
        {-1000, -1000, PI / 4},    // Player to the north-east.
        {-1000, 1000, 3 * PI / 4}, // South-east.
        {1000, 1000, 5 * PI / 4},  // South-west.
        {1000, -1000, 7 * PI / 4}, // North-west.
        {0, -1000, 2 * PI},        // Due north comes out as 2 pi, not 0.
        {0, 1000, PI},
        {0, 0, 1.25f}, // On the player's spot: the enemy's own heading.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ex << ", " << c.ey);
        EXPECT_NEAR(Battle::BearingToPlayer(c.ex, c.ey, 1.25f), c.bearing, 1e-5);
    }
}

TEST_F(BattleTest, OddPositionsKeepEveryNumberFinite)
{
    // Exactly on the player, a hair beside it, and far enough out for the squares to overflow.
    const std::array<std::array<float, 2>, 5> spots = {
        {{0, 0}, {1e-30f, 0}, {3e-3f, -1e-38f}, {1e20f, 1e20f}, {-3e38f, 5}}};
    for (const auto& spot : spots) {
        SCOPED_TRACE(testing::Message() << spot[0] << ", " << spot[1]);
        PlaceEnemy(5, spot[0], spot[1], 0.4f);
        for (int turn = 0; turn < 5; ++turn)
            Battle::EnemyTurn(5);
        const float bearing = Battle::BearingToPlayer(spot[0], spot[1], 0.4f);
        EXPECT_TRUE(std::isfinite(bearing));
        EXPECT_TRUE(std::isfinite(s().vijandARR[4][2]));
        EXPECT_TRUE(std::isfinite(s().alfa));
    }
}

TEST_F(BattleTest, RadarBlipsStayInsideTheFrame)
{
    struct Case {
        float ex, ey;
        bool shown;
    };
    // 75 units a pixel from the radar centre (525, 75), the view pointing up.
    const Case cases[] = {
        {750, 0, true},    // Blip at (535, 75).
        {5475, 0, false},  // Column 598: past the frame's right side.
        {-5475, 0, false}, // Its left side.
        {0, 3000, true},   // Ahead: (525, 35).
        {0, 5500, false},  // Row 1.7: past the top.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ex << ", " << c.ey);
        Graph::ClearScreen(0);
        s().vijandARR2Dnarot[0] = {0, 0};
        PlaceEnemy(1, c.ex, c.ey, 0);
        Battle::EnemyTurn(1);
        const Platform::Picture picture = Kit::GraphTesting::CopyPicture();
        EXPECT_EQ(CountOf(picture, SKY_BLUE) > 0, c.shown);
        if (c.shown) {
            const Platform::Rect box = Kit::Testing::BoxOf(picture, SKY_BLUE);
            EXPECT_TRUE(box.left > 450 && box.right < 600 && box.top > 0 && box.bottom < 150);
        }
    }
}

TEST_F(BattleTest, BlipOfTheLastFrameIsErased)
{
    PlaceEnemy(1, 750, 0, 0);
    Battle::EnemyTurn(1);
    const Platform::Rect first = Kit::Testing::BoxOf(Kit::GraphTesting::CopyPicture(), SKY_BLUE);
    PlaceEnemy(1, -750, 1500, 0);
    Battle::EnemyTurn(1);
    const Platform::Picture picture = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(CountOf(Crop(picture, first), SKY_BLUE), 0u);
    EXPECT_GT(CountOf(picture, SKY_BLUE), 0u);
}

TEST_F(BattleTest, BattleFrameGolden)
{
    Battle::StartBattle(); // Enemies where the reproducible draws put them.
    for (const unsigned char key : {'9', ' ', '8', ' ', '6', '6', '7'}) {
        PushChar(key);
        ASSERT_EQ(Battle::PlayFrame(), FrameEnd::Going);
    }
    for (int frame = 0; frame < 8; ++frame)
        ASSERT_EQ(Battle::PlayFrame(), FrameEnd::Going);
    ArmorTesting::ExpectGolden(Kit::GraphTesting::CopyPicture(), "battle_frame");
}

// The whole program on the headless platform: the name is asked with no window open, and the window
// opens, with the battle, only once the name is typed.
TEST(BattleStart, TheWindowOpensOnlyAfterTheName)
{
    NullPlatform::Reset();
    NullTerminal::Reset();
    Kit::Console::Clear();
    Engine::ResetForTesting();
    Screens::SetDelayForTesting([](std::uint32_t) {});
    bool ran = false;
    // The program's own thread; the test looks on from this one.
    std::thread program([&ran] {
        ran = Battle::Run();
        Graph::Exit();
    });
    const auto waitFor = [](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return done();
    };

    std::string shown;
    EXPECT_TRUE(waitFor([&shown] {
        shown += NullTerminal::WrittenOut();
        return shown.find("Your name: ") != std::string::npos;
    })) << shown;
    // The prompt is out and the program waits for the line: no window has opened yet.
    EXPECT_EQ(shown, "Your name: ");
    EXPECT_EQ(NullPlatform::OpenCount(), 0u);
    EXPECT_FALSE(NullPlatform::WindowIsOpen());

    for (const char c : std::string_view("Pim\r"))
        PushChar(static_cast<unsigned char>(c));
    EXPECT_TRUE(waitFor([] { return NullPlatform::WindowIsOpen(); }));
    EXPECT_EQ(NullPlatform::OpenCount(), 1u);
    const NullPlatform::WindowInfo window = NullPlatform::Window();
    EXPECT_EQ(window.width, 1050);
    EXPECT_EQ(window.height, 450);

    // q ends the battle, the second q the final page.
    PushChar('q');
    PushChar('q');
    program.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(Screens::Text(Battle::StateForTesting().Nameplayer), "Pim");
    Screens::SetDelayForTesting(nullptr);
    Kit::Console::Clear();
}

} // namespace
