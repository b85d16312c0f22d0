// The battle loop: keys, the player's tank and view, five hunting enemies with their shells, the
// radar, armour and score.
#include "Battle.h"

#include "BattleState.h"
#include "Engine.h"
#include "Screens.h"
#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/standardlib.h"
#include "gamekit/wholestr.h"

#include <cmath>

using Engine::Bol;
using Engine::DrawBol;
using Engine::DrawTank;
using Engine::Kijker;
using Engine::RotTank;
using Engine::Tank;
using Screens::Achtergrond;
using Screens::CrashWindow1;
using Screens::Lastpage;
using StandardLib::RandomCard;

namespace Battle {
namespace {

State g;

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831859f;
constexpr float VIEW_YAW = -0.221f;         // Puts the view direction at x 525, under the crosshair.
constexpr float AIM_TOLERANCE = 0.2617994f; // 15 degrees.
constexpr float FAR_SQUARED = 20000000.0f;
constexpr float STEP = 100.0f;
constexpr float TURN = 0.02f;
constexpr float PLAYER_SHELL_SPEED = 70.0f;
constexpr float ENEMY_SHELL_SPEED = 30.0f;
constexpr float SHELL_RANGE = 4500.0f;
constexpr float PLAYER_HIT_DISTANCE = 115.0f;
constexpr float ENEMY_HIT_SQUARED = 10000.0f;
constexpr float SHELL_RADIUS = 10.0f;
constexpr std::uint32_t FIELD = 3000;

constexpr std::uint32_t BLACK = 0;
constexpr float PLAYER_SHELL_COLOUR = 4;
constexpr float ENEMY_SHELL_COLOUR = 5;
constexpr std::uint32_t BLIP_COLOUR = 9;
constexpr std::uint32_t FLASH_COLOUR = 12;
constexpr float ENEMY_COLOUR = 15;
constexpr std::uint32_t NUMBER_COLOUR = 15;

constexpr unsigned char KEY_QUIT = 113;

// Radar: centre (525, 75), 75 units a pixel; blips stay inside the frame (450, 0)-(600, 150).
constexpr float RADAR_SCALE = 75.0f;
bool BlipInside(float y, float x)
{
    return y > 2.1f && x > 452.1f && y < 147.9f && x < 597.9f;
}

void Advance(float& ex, float& ey, float a, float distance)
{
    ey += distance * std::cos(a);
    ex += distance * std::sin(a);
}

float Swerve()
{
    return PI / static_cast<float>(RandomCard(6, 20));
}

void EnemyShell(std::size_t i)
{
    VijandProjectielArrRec& pr = g.vijandpr;
    pr.kogelnr[i] = 1;
    const std::size_t n = pr.kogelnr[i] - 1;
    const std::uint32_t figure = EnemyShellFigure(i + 1);
    if (pr.trigger[i][n]) {
        pr.x[i][n] += ENEMY_SHELL_SPEED * std::sin(pr.hoek[i][n]);
        pr.y[i][n] += ENEMY_SHELL_SPEED * std::cos(pr.hoek[i][n]);
        Bol(pr.x[i][n], pr.y[i][n], 0, SHELL_RADIUS, figure);
        DrawBol(figure, ENEMY_SHELL_COLOUR);
        pr.afstand[i][n] += ENEMY_SHELL_SPEED;
        const float dx = pr.x[i][n] - g.verplx;
        const float dy = pr.y[i][n] - g.verply;
        pr.disttank[i][n] = dx * dx + dy * dy;
        if (pr.disttank[i][n] < ENEMY_HIT_SQUARED) {
            pr.trigger[i][n] = false;
            DrawBol(figure, BLACK);
            g.oponsaanhetschieten = true;
        }
    }
    if (pr.afstand[i][n] > SHELL_RANGE) {
        pr.trigger[i][n] = false;
        DrawBol(figure, BLACK);
    }
}

void RadarBlip(std::size_t i, float ex, float ey)
{
    auto& last = g.vijandARR2Dnarot[i];
    if (BlipInside(last[0], last[1]))
        Graph::Disc(static_cast<std::int32_t>(last[1]), static_cast<std::int32_t>(last[0]), 2, BLACK);
    const float u = (ex - g.verplx) / RADAR_SCALE;
    const float w = -(ey - g.verply) / RADAR_SCALE;
    const float h = g.hoekkijkz;
    g.vijandARR2D[i] = {u, w};
    last[0] = std::cos(h) * w - std::sin(h) * u + 75.0f;
    last[1] = std::sin(h) * w + std::cos(h) * u + 525.0f;
    if (BlipInside(last[0], last[1]))
        Graph::Disc(static_cast<std::int32_t>(last[1]), static_cast<std::int32_t>(last[0]), 2, BLIP_COLOUR);
}

void Numbers()
{
    WholeStr::CardToStr(g.score, g.ScoreString);
    Graph::RawOutText(747, 10, NUMBER_COLOUR, Screens::Text(g.ScoreString));
    WholeStr::CardToStr(g.aantalkogels, g.AantalkogelsString);
    Graph::RawOutText(723, 30, NUMBER_COLOUR, Screens::Text(g.AantalkogelsString));
    WholeStr::CardToStr(g.credit, g.creditString);
    // Numbers are drawn over the old ones; only "10" becoming "9" leaves a digit behind.
    if (g.credit == 9)
        Graph::Rectangle(685, 50, 705, 65, BLACK, true);
    Graph::RawOutText(685, 50, NUMBER_COLOUR, Screens::Text(g.creditString));
}

void PlayerFire()
{
    if (!g.schieten)
        return;
    ++g.aantalkogels;
    g.prjctnr = g.prjctnr == SHELLS ? 1 : g.prjctnr + 1;
    const std::size_t p = g.prjctnr - 1;
    g.afstandprojectiel[p] = 0;
    g.xprojectiel[p] = g.verplx;
    g.yprojectiel[p] = g.verply;
    g.schiethoekz[p] = g.hoekkijkz;
    Bol(g.verplx, g.verply, 0, SHELL_RADIUS, g.prjctnr);
    g.schiettrigger[p] = true;
    g.schieten = false;
}

void AskName()
{
    IO::WrStr("Your name: ");
    IO::RdStr(g.Nameplayer);
}

} // namespace

State& StateForTesting()
{
    return g;
}

std::uint32_t EnemyShellFigure(std::size_t t)
{
    // One sphere per enemy, so that shells of different enemies never erase each other.
    return static_cast<std::uint32_t>(SHELLS + t);
}

float BearingToPlayer(float ex, float ey, float heading)
{
    const float dx = g.verplx - ex;
    const float dy = g.verply - ey;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (!(dist > 0.0f) || !std::isfinite(dist))
        return heading;
    // Rounding can put the ratio a hair above 1, where the arcsine has no value.
    const float s = std::fmin(std::fabs(dx) / dist, 1.0f);
    const float a = std::asin(s);
    if (dx > 0)
        return dy > 0 ? a : PI - a;
    return dy > 0 ? TWO_PI - a : PI + a;
}

void KeysTankKijker(float& verplx, float& verply, float& hoekkijkz, float& tankx, float& tanky,
                    float& tankrot, unsigned char& key, bool& schieten)
{
    (void)tankx, (void)tanky, (void)tankrot;
    if (!IO::KeyPressed())
        return;
    key = IO::RdKey();
    if (key == 0)
        key = IO::RdKey();
    switch (key) {
    case '8':
    case IO::SCAN_UP:
        verply += STEP * std::cos(g.hoekrijz);
        verplx += STEP * std::sin(g.hoekrijz);
        break;
    case '2':
    case IO::SCAN_DOWN:
        verply -= STEP * std::cos(g.hoekrijz);
        verplx -= STEP * std::sin(g.hoekrijz);
        break;
    case '4':
    case IO::SCAN_LEFT:
        g.hoekrijz -= TURN;
        break;
    case '6':
    case IO::SCAN_RIGHT:
        g.hoekrijz += TURN;
        break;
    case '7':
        hoekkijkz -= TURN;
        break;
    case '9':
        hoekkijkz += TURN;
        break;
    case ' ':
        schieten = true;
        break;
    default:
        break;
    }
}

void StartBattle()
{
    const Screens::StringArr name = g.Nameplayer;
    g = State{};
    g.Nameplayer = name;
    for (auto& enemy : g.vijandARR) {
        enemy[0] = static_cast<float>(RandomCard(0, FIELD));
        enemy[1] = static_cast<float>(RandomCard(0, FIELD));
    }
}

void EnemyTurn(std::size_t t)
{
    const std::size_t i = t - 1;
    auto& enemy = g.vijandARR[i];
    float& ex = enemy[0];
    float& ey = enemy[1];
    float& a = enemy[2];
    if (a > TWO_PI)
        a -= TWO_PI;
    if (a < -TWO_PI)
        a += TWO_PI;
    const auto figure = static_cast<std::uint32_t>(t);
    Tank(ex, ey, 0, figure);
    RotTank(-a, 3, ex, ey, 0, figure);

    g.alfa = BearingToPlayer(ex, ey, a);
    const float dx = g.verplx - ex;
    const float dy = g.verply - ey;
    // The heading is compared with the bearing unwrapped, so it may turn the long way round.
    const bool aimed = std::fabs(g.alfa - a) <= AIM_TOLERANCE;
    if (dx * dx + dy * dy > FAR_SQUARED) {
        if (!aimed)
            a += (g.alfa - a) / 2;
        else
            Advance(ex, ey, a, 5);
    } else {
        g.AIvar = RandomCard(1, 50);
        if (aimed) {
            if (g.vijandpr.trigger[i][0])
                Advance(ex, ey, a, 2);
            else {
                g.vijandschietARR[i] = true;
                a += (g.alfa - a) / 2;
            }
        } else if (g.AIvar == 1)
            a += Swerve();
        else if (g.AIvar == 2)
            a -= Swerve();
        else if (g.AIvar == 3)
            a = g.alfa - (g.alfa - a) / 2;
        else
            Advance(ex, ey, a, 5);
    }
    DrawTank(figure, ENEMY_COLOUR);

    if (g.vijandschietARR[i]) {
        VijandProjectielArrRec& pr = g.vijandpr;
        pr.nummer[i] = 1;
        const std::size_t n = pr.nummer[i] - 1;
        pr.afstand[i][n] = 0;
        pr.x[i][n] = ex;
        pr.y[i][n] = ey;
        pr.hoek[i][n] = a;
        pr.trigger[i][n] = true;
        g.vijandschietARR[i] = false;
    }
    EnemyShell(i);
    RadarBlip(i, ex, ey);
}

void PlayerShells()
{
    for (std::size_t p = 0; p < SHELLS; ++p) {
        const auto figure = static_cast<std::uint32_t>(p + 1);
        if (g.schiettrigger[p]) {
            g.xprojectiel[p] += PLAYER_SHELL_SPEED * std::sin(g.schiethoekz[p]);
            g.yprojectiel[p] += PLAYER_SHELL_SPEED * std::cos(g.schiethoekz[p]);
            Bol(g.xprojectiel[p], g.yprojectiel[p], 0, SHELL_RADIUS, figure);
            DrawBol(figure, PLAYER_SHELL_COLOUR);
            g.afstandprojectiel[p] += PLAYER_SHELL_SPEED;
        }
        for (auto& enemy : g.vijandARR) {
            const float dx = g.xprojectiel[p] - enemy[0];
            const float dy = g.yprojectiel[p] - enemy[1];
            g.afstandtottank[p] = std::sqrt(dx * dx + dy * dy);
            if (g.afstandtottank[p] < PLAYER_HIT_DISTANCE && g.schiettrigger[p]) {
                enemy[0] = static_cast<float>(RandomCard(0, FIELD));
                enemy[1] = static_cast<float>(RandomCard(0, FIELD));
                ++g.score;
                IO::WrStr("Tank Destroyed!");
                IO::WrLn();
                g.schiettrigger[p] = false;
                DrawBol(figure, BLACK);
            }
        }
        if (g.afstandprojectiel[p] > SHELL_RANGE) {
            g.schiettrigger[p] = false;
            DrawBol(figure, BLACK);
        }
    }
}

FrameEnd PlayFrame()
{
    Kijker(g.verplx, g.verply, 0, 0, 0, g.hoekkijkz + VIEW_YAW);
    KeysTankKijker(g.verplx, g.verply, g.hoekkijkz, g.tankx, g.tanky, g.tankrot, g.x, g.schieten);
    if (g.oponsaanhetschieten) {
        // Several hits in one frame cost one point.
        g.oponsaanhetschieten = false;
        --g.credit;
        Graph::Rectangle(0, 0, 1050, 450, FLASH_COLOUR, true);
        Screens::Pause(20);
        Graph::ClearScreen(0);
    }
    Achtergrond();
    Numbers();
    for (std::size_t t = 1; t <= ENEMIES; ++t)
        EnemyTurn(t);
    PlayerFire();
    PlayerShells();
    if (g.credit == 0)
        return FrameEnd::Destroyed;
    if (g.x != 0) {
        if (g.x == KEY_QUIT)
            return FrameEnd::Quit;
        g.x = 0;
    }
    return FrameEnd::Going;
}

bool Run()
{
    // The battle starts as soon as the window is there, so the window waits for the name: a player
    // still at the console would take the first shells unseen.
    AskName();
    if (!Graph::Init(1, 225, 1050, 450)) {
        IO::WrStr("Sorry, graphics doesn't work");
        IO::WrLn();
        return false;
    }
    Graph::ClearScreen(0);
    IO::WrLn();
    StartBattle();
    FrameEnd end = FrameEnd::Going;
    while (end == FrameEnd::Going) {
        StandardLib::StartChrono();
        end = PlayFrame();
        if (end == FrameEnd::Going)
            Screens::Pause(Screens::FrameRestMs(StandardLib::StopChrono()));
    }
    if (end == FrameEnd::Destroyed)
        CrashWindow1();
    Lastpage(g.score, g.aantalkogels, g.Nameplayer, g.AantalkogelsString);
    return true;
}

} // namespace Battle
