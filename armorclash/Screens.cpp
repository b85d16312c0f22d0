// Scenery, crash animation and final page of the tank battle.
#include "Screens.h"

#include "Engine.h"
#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"
#include "gamekit/standardlib.h"
#include "gamekit/str.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Engine::DrawTank;
using Engine::Kijker;
using Engine::Tank;

namespace Screens {
namespace {

struct State {
    DelayProcedure delay = Lib::Delay; // Game thread; replaced only by tests.
};
State g;

// Palette entries used by the screens.
constexpr std::uint32_t BLACK = 0;
constexpr std::uint32_t DARK_BLUE = 4;
constexpr std::uint32_t GREY = 11;
constexpr std::uint32_t DARK_GREY = 12;
constexpr std::uint32_t GREEN = 14;
constexpr std::uint32_t YELLOW = 15;

constexpr float VIEW_YAW = -0.221f;
constexpr float FRAME_SECONDS = 0.05f;
constexpr unsigned char KEY_QUIT = 113; // q; Q does not end the page.

struct Point {
    std::int32_t x, y;
};

constexpr std::array<Point, 16> MOUNTAINS = {{{0, 275},
                                              {100, 200},
                                              {200, 250},
                                              {275, 125},
                                              {300, 230},
                                              {350, 80},
                                              {400, 100},
                                              {500, 240},
                                              {600, 180},
                                              {730, 250},
                                              {760, 180},
                                              {830, 100},
                                              {880, 140},
                                              {920, 250},
                                              {970, 130},
                                              {1050, 275}}};

constexpr std::array<Point, 18> STARS = {{{50, 200},
                                          {100, 100},
                                          {150, 50},
                                          {200, 200},
                                          {500, 190},
                                          {190, 75},
                                          {300, 120},
                                          {400, 30},
                                          {150, 150},
                                          {240, 40},
                                          {850, 35},
                                          {685, 185},
                                          {630, 120},
                                          {747, 150},
                                          {877, 115},
                                          {700, 95},
                                          {930, 150},
                                          {980, 50}}};

struct Crack {
    Point from, to;
    std::uint32_t waitMs;
};
constexpr std::array<Crack, 7> CRACKS = {{{{485, 150}, {600, 50}, 200},
                                          {{625, 190}, {720, 370}, 200},
                                          {{482, 365}, {400, 345}, 500},
                                          {{500, 172}, {370, 150}, 500},
                                          {{570, 80}, {450, 30}, 500},
                                          {{715, 360}, {790, 250}, 200},
                                          {{430, 160}, {365, 270}, 2500}}};

// How often one pass of the page looks at the queue at most: a backlog of keys typed during the
// crash clears in a pass or two, and keys arriving faster than they are read still let it go on.
constexpr std::uint32_t MAX_LOOKS_PER_PASS = 1024;
// KeyPressed answers FALSE both for a key-up it drops and for an empty queue. Key-ups follow one
// another only for keys released together, never this many, so a run this long means nothing waits.
constexpr std::uint32_t FALSE_ANSWERS_WHEN_EMPTY = 16;

// A page key, once KeyPressed has seen one. The second code of a two-code key is what the next
// RdKey returns, at once; it is not read here, since Ctrl or Alt with a letter gives 0 without one,
// and a second read would then wait for the next key and take it, q too.
bool QuitKeyRead()
{
    return IO::RdKey() == KEY_QUIT;
}

// Reads the keys waiting at this pass up to the first q; true when there was one. Reading only one
// key a pass would hold q behind every key typed before it.
bool QuitKeyWaiting()
{
    std::uint32_t falseInARow = 0;
    for (std::uint32_t look = 0; look < MAX_LOOKS_PER_PASS && falseInARow < FALSE_ANSWERS_WHEN_EMPTY;
         ++look) {
        if (!IO::KeyPressed()) {
            ++falseInARow;
            continue;
        }
        falseInARow = 0;
        if (QuitKeyRead())
            return true;
    }
    return false;
}

void PageTexts(const StringArr& name, const StringArr& shots, const StringArr& percentage,
               const StringArr& finalScore, std::string_view verdict)
{
    Graph::RawOutText(465, 73, GREEN, "SORRY ");
    Graph::RawOutText(525, 73, YELLOW, Text(name));
    Graph::RawOutText(465, 120, DARK_BLUE, "GAME OVER !!!");
    Graph::RawOutText(465, 168, GREEN, "Used Bullets : ");
    Graph::RawOutText(560, 168, YELLOW, Text(shots));
    Graph::RawOutText(465, 188, GREEN, "Kill Percentage : ");
    Graph::RawOutText(575, 188, YELLOW, Text(percentage));
    Graph::RawOutText(621, 188, GREEN, "% ");
    Graph::RawOutText(465, 208, GREEN, "Your score is :");
    Graph::RawOutText(563, 208, YELLOW, Text(finalScore));
    Graph::RawOutText(465, 228, GREEN, "Verdict :");
    Graph::RawOutText(465, 348, GREEN, "Tank you and come again!");
    Graph::RawOutText(522, 228, YELLOW, verdict);
}

} // namespace

void SetDelayForTesting(DelayProcedure delay)
{
    g.delay = delay ? delay : Lib::Delay;
}

void Pause(std::uint32_t ms)
{
    g.delay(ms);
}

std::uint32_t FrameRestMs(float elapsed)
{
    // A clock that ran backwards (midnight) must not turn into a wait of a day.
    const float rest = std::fmin(FRAME_SECONDS - elapsed, FRAME_SECONDS);
    return rest > 0.0f ? static_cast<std::uint32_t>(rest * 1000.0f) : 0;
}

std::string_view Text(const StringArr& s)
{
    return {s.data(), strnlen(s.data(), s.size())};
}

StringArr ToStringArr(std::string_view text)
{
    StringArr s{};
    std::memcpy(s.data(), text.data(), std::min(text.size(), s.size()));
    return s;
}

void Achtergrond()
{
    Graph::Rectangle(450, 0, 600, 150, GREEN, false);
    Graph::Disc(525, 75, 2, GREEN);

    Graph::Circle(525, 300, 12, GREEN);
    Graph::Line(525, 285, 525, 315, GREEN);
    Graph::Line(510, 300, 540, 300, GREEN);

    // The crescent: a full moon with a black disc over its right side.
    Graph::Disc(70, 50, 40, GREY);
    Graph::Disc(95, 50, 35, BLACK);

    Graph::Line(0, 275, 1050, 275, GREY);
    for (std::size_t i = 1; i < MOUNTAINS.size(); ++i)
        Graph::Line(MOUNTAINS[i - 1].x, MOUNTAINS[i - 1].y, MOUNTAINS[i].x, MOUNTAINS[i].y, GREY);

    for (const Point& star : STARS)
        Graph::RawOutText(star.x, star.y, GREY, "*");

    Graph::RawOutText(630, 10, GREEN, "Tanks Destroyed: ");
    Graph::RawOutText(630, 30, GREEN, "Bullets Used: ");
    Graph::RawOutText(630, 50, GREEN, "Armour: ");
}

void CrashWindow1()
{
    constexpr std::array<char, 26> message = {'Y', 'o', 'u', ' ', 'h', 'a', 'v', 'e', ' ',
                                              'b', 'e', 'e', 'n', ' ', 'd', 'e', 's', 't',
                                              'r', 'o', 'y', 'e', 'd', '.', '.', '.'};

    Graph::Line(525, 225, 475, 400, YELLOW);
    Graph::Line(525, 225, 485, 150, YELLOW);
    Graph::Line(517, 212, 650, 180, YELLOW);
    Graph::Disc(525, 225, 15, BLACK);
    Graph::Circle(525, 225, 15, YELLOW);
    Pause(1000);

    for (const Crack& crack : CRACKS) {
        Graph::Line(crack.from.x, crack.from.y, crack.to.x, crack.to.y, YELLOW);
        Pause(crack.waitMs);
    }

    for (std::int32_t r = 1; r <= 600; r += 5) {
        Graph::Disc(525, 225, r, DARK_GREY);
        Pause(8);
    }
    Pause(500);

    Graph::Rectangle(410, 219, 680, 239, BLACK, true);
    for (std::size_t i = 1; i <= message.size(); ++i) {
        Graph::RawOutText(410 + 10 * static_cast<std::int32_t>(i), 220, GREEN,
                          std::string_view(&message[i - 1], 1));
        Pause(20);
    }
    Pause(2500);
}

double KillPercentage(std::uint32_t kills, std::uint32_t shots)
{
    if (shots == 0)
        return 0.0;
    return static_cast<double>(kills) / static_cast<double>(shots) * 100.0;
}

bool HasNameBonus(const StringArr& name)
{
    return (name[0] == 'p' || name[0] == 'P') && name[1] == 'i' && name[2] == 'm';
}

std::string_view Verdict(double finalScore, const StringArr& name)
{
    if (HasNameBonus(name))
        return "Pim = Special NameBonus: + 500 points! :o)";
    // The whole part decides: 199.6 shows as 200 but earns the verdict below 200.
    const double whole = std::trunc(finalScore);
    if (whole < 200)
        return "You're playing like an Earthworm!";
    if (whole < 400)
        return "Loser!!!";
    if (whole < 600)
        return "My granny can do better than that!";
    if (whole < 800)
        return "Pretty nice for a seven year old child!";
    if (whole < 1000)
        return "Not too bad...";
    return "You're ready to conquer the world!";
}

void Lastpage(std::uint32_t AantalGedoodeTanks, std::uint32_t AantalKogelsInCard, StringArr DeNaam,
              StringArr DeKogels)
{
    Graph::ClearScreen(0);
    IO::WrStr("To Exit the Window, press Q");
    IO::WrLn();
    Kijker(0, 0, 0, 0, 0, VIEW_YAW);

    const double percentage = KillPercentage(AantalGedoodeTanks, AantalKogelsInCard);
    const double finalScore = AantalGedoodeTanks * percentage;
    StringArr percentageText{};
    StringArr finalScoreText{};
    bool ok = true; // Too long a text keeps its start, which is all the page can show anyway.
    Str::FixRealToStr(percentage, 2, percentageText, ok);
    Str::FixRealToStr(finalScore, 0, finalScoreText, ok);
    const std::string_view verdict = Verdict(finalScore, DeNaam);

    std::array<float, 2> distance = {6000.0f, 0.0f};
    for (;;) {
        StandardLib::StartChrono();
        PageTexts(DeNaam, DeKogels, percentageText, finalScoreText, verdict);
        Tank(-250.0f, distance[0], 0.0f, 1);
        Tank(300.0f, distance[1], 0.0f, 2);
        DrawTank(1, GREEN);
        DrawTank(2, GREEN);
        for (float& d : distance)
            d = d < 12000.0f ? d + 150.0f : 0.0f;
        if (QuitKeyWaiting())
            return;
        // Paced like a battle frame, so the parade is seen and the waiting page stays idle.
        Pause(FrameRestMs(StandardLib::StopChrono()));
    }
}

} // namespace Screens
