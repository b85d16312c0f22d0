// The plane raid's rules and its mission loop.
//
// Sections: Level and mission, Enemies and bullets, Bomb and bunker, Plane, Ground and status bar
#include "Skyraid.h"

#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"
#include "gamekit/standardlib.h"

#include <string_view>

// Every run of the plane raid sees the same enemy heights.
const bool StandardLib::PSEUDO_RANDOM_START = true;

namespace Skyraid {

using StandardLib::RandomCard;

namespace {

constexpr std::string_view MISSION_FAILED = "Mission Failed";
constexpr std::string_view MISSION_SUCCEEDED = "Mission succeeded!";
constexpr std::string_view WIN_MOTTO = "Wir kommen zuruch in Weltkrieg 3..";
constexpr std::string_view STATUS_LABEL = "Your Status: ";

constexpr std::uint32_t YELLOW = 15;
constexpr std::uint32_t DARK_RED = 1;

constexpr Coord PLANE_WIDTH = 65;
constexpr Coord PLANE_HEIGHT = 25;
constexpr Coord GROUND_Y = 525;
constexpr Coord BUNKER_TOP = 450;
constexpr Coord ENEMY_START_X = 535;

struct LevelRc {
    char key;
    std::uint32_t vijand, schiet, kogel, verschijn;
};
constexpr std::array<LevelRc, 3> LEVELS = {{
    {'e', 3, 35, 10, 30},
    {'n', 4, 25, 20, 20},
    {'h', 5, 25, 20, 20},
}};

void MissionFailed()
{
    exit = true;
    Graph::RawOutText(250, 250, YELLOW, MISSION_FAILED);
}

// Takes the next free slot of a bullet table, or 0 once the mission has used all of them.
std::uint32_t NextSlot(std::uint32_t& used)
{
    if (used >= MAX_KOGELS)
        return 0;
    return ++used;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Section: Level and mission

bool SetLevel(char key)
{
    for (const LevelRc& level : LEVELS) {
        if (level.key == key) {
            SNELHEID_VIJAND = level.vijand;
            SCHIET_SNELHEID = level.schiet;
            SNELHEID_VIJANDKOGEL = level.kogel;
            SNELHEID_VERSCHIJN = level.verschijn;
            return true;
        }
    }
    return false;
}

void MissionStart()
{
    vliegtuig1 = {10, 75, 10, false, 0};
    gebouw1.x1 = 400;
    gebouw1.levend = false;
    bom1.levend = false;
    playerShots = 0;
    enemyShots = 0;
    bullet.fill(false);
    aantal = 0;
    countervijand = 15;
    exit = false;
    Graph::Rectangle(1, 1, 600, 600, 0, true);
    TekenGrond();
    StatusBalk();
    CreateEnemyBitmap();
    CreateFriendlyBitmap();
    CreateBitExplosie();
    Bomb();
}

void MissionFrame()
{
    TekenGrond();
    StatusBalk();
    TekenVliegtuig(vliegtuig1, bitvliegtuig);

    if (countervijand == SNELHEID_VERSCHIJN && aantal < AANTAL_VIJANDEN) {
        ++aantal;
        VijandRc& v = vijanden[aantal];
        v = {ENEMY_START_X, static_cast<Coord>(RandomCard(20, 480)), true, false, 0};
        enemy[aantal] = TekenVijand(v);
        countervijand = 0;
    } else {
        ++countervijand;
    }

    if (IO::KeyPressed()) {
        switch (IO::RdKey()) {
        case 'q':
            exit = true;
            break;
        case '0':
            DropBomb(bom1);
            break;
        case ' ':
            Lib::Delay(10);
            if (const std::uint32_t s = NextSlot(playerShots); s != 0) {
                kogel[s] = {vliegtuig1.x1 + 65u, vliegtuig1.y1 + 12u, 0, 0};
                bullet[s] = StatusKogel(kogel[s]);
            }
            break;
        case 0:
            ReadArrowKey(vliegtuig1);
            break;
        default:
            break;
        }
    }

    for (std::uint32_t s = 1; s <= playerShots; ++s)
        if (bullet[s])
            bullet[s] = StatusKogel(kogel[s]);

    StatusBom(bom1);

    for (std::uint32_t z = 1; z <= aantal; ++z) {
        if (!enemy[z])
            continue;
        enemy[z] = TekenVijand(vijanden[z]);
        if (++shoot[z] == SCHIET_SNELHEID) {
            if (const std::uint32_t s = NextSlot(enemyShots); s != 0) {
                vijandkogel[s] = {vijanden[z].x1, vijanden[z].y1 + 12u, 0, 0};
                vijandbullet[s] = VijandSchiet(vijandkogel[s]);
            }
            shoot[z] = 0;
        }
    }

    for (std::uint32_t s = 1; s <= enemyShots; ++s)
        if (vijandbullet[s])
            vijandbullet[s] = VijandSchiet(vijandkogel[s]);

    GebouwGeraakt(bom1, gebouw1);
    BeweegGebouw(gebouw1);
    StatusVlucht(vliegtuig1);

    if (vliegtuig1.levend == 0)
        MissionFailed();
    VulStatusBalk(vliegtuig1);
}

void MissionEnd()
{
    for (std::uint32_t z = 1; z <= aantal; ++z) {
        vijanden[z].levend = false;
        enemy[z] = false;
        shoot[z] = 0;
    }
    vijandbullet.fill(false);
    Lib::Delay(MISSION_END_PAUSE_MS);
}

void Start()
{
    MissionStart();
    do {
        MissionFrame();
        Lib::Delay(FRAME_MS);
    } while (!exit);
    MissionEnd();
}

// ---------------------------------------------------------------------------------------------------
// Section: Enemies and bullets

bool TekenVijand(VijandRc& c)
{
    DrawBitEnemy(bitvijand, c, false);
    if (c.x1 > SNELHEID_VIJAND && c.levend) {
        c.x1 = static_cast<Coord>(c.x1 - SNELHEID_VIJAND);
        DrawBitEnemy(bitvijand, c, true);
        return true;
    }
    c.levend = false;
    return false;
}

bool StatusKogel(KogelsRc& k)
{
    Kogelx(k, false);
    const std::uint32_t hit = VijandGeraakt(k);
    if (k.x + 10 < 600 && hit == 0) {
        k.x += 10;
        Kogelx(k, true);
        return true;
    }
    if (hit != 0)
        VijandDood(hit);
    return false;
}

std::uint32_t VijandGeraakt(const KogelsRc& k)
{
    std::uint32_t hit = 0;
    for (std::uint32_t z = 1; z <= AANTAL_VIJANDEN; ++z) {
        const VijandRc& v = vijanden[z];
        if (v.levend && v.x1 < k.x + 10 && v.y1 < k.y && k.y < v.y1 + 25u)
            hit = z;
    }
    return hit;
}

void VijandDood(std::uint32_t i)
{
    std::uint32_t x = vijanden[i].x1;
    std::uint32_t y = vijanden[i].y1;
    TekenExplosie(bitexplosie, x, y);
    vijanden[i].levend = false;
}

bool VijandSchiet(KogelsRc& k)
{
    Kogelx(k, false);
    if (k.x > 15 && !IkGeraakt(k, vliegtuig1)) {
        // A bullet just right of 15 would step below 0 at 20 pixels a frame; it stops at 0 instead
        // and is gone at its next step.
        k.x = k.x > SNELHEID_VIJANDKOGEL ? k.x - SNELHEID_VIJANDKOGEL : 0;
        Kogelx(k, true);
        return true;
    }
    return false;
}

bool IkGeraakt(const KogelsRc& k, VliegtuigRc& a)
{
    if (k.x < a.x1 + 65u && a.y1 < k.y && k.y < a.y1 + 25u) {
        // Two bullets can hit in the frame that takes the last life.
        if (a.levend > 0)
            --a.levend;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Section: Bomb and bunker

void DropBomb(BomRc& b)
{
    if (b.levend)
        return;
    b.levend = true;
    b.x1 = static_cast<Coord>(vliegtuig1.x1 + 5);
    b.y1 = static_cast<Coord>(vliegtuig1.y1 + 25);
    StatusBom(b);
}

void StatusBom(BomRc& bomx)
{
    if (!bomx.levend)
        return;
    Graph::Rectangle(bomx.x1, bomx.y1, bomx.x1 + 35, bomx.y1 + 25, 0, true);
    if (bomx.y1 + 25 < GROUND_Y) {
        bomx.y1 = static_cast<Coord>(bomx.y1 + 10);
        TekenBom(bomx.x1, bomx.y1, gBomb);
    } else {
        bomx.levend = false;
        std::uint32_t x = bomx.x1;
        std::uint32_t y = bomx.y1;
        TekenExplosie(bitexplosie, x, y);
    }
}

void GebouwGeraakt(BomRc bomx, GebouwRc building)
{
    if (bomx.levend && building.x1 < bomx.x1 + 35 && bomx.y1 + 60 > BUNKER_TOP) {
        exit = true;
        Graph::RawOutText(250, 250, YELLOW, MISSION_SUCCEEDED);
        Graph::RawOutText(230, 270, DARK_RED, WIN_MOTTO);
    }
}

void BeweegGebouw(GebouwRc& building)
{
    if (aantal == AANTAL_VIJANDEN && building.x1 >= 5) {
        building.levend = true;
        Graph::Rectangle(building.x1, BUNKER_TOP, building.x1 + 200, GROUND_Y, 0, true);
        building.x1 = static_cast<Coord>(building.x1 - 3);
        TekenGebouw(building);
        return;
    }
    building.levend = false;
    if (building.x1 <= 5)
        MissionFailed();
}

void TekenGebouw(GebouwRc building)
{
    const std::int32_t x = building.x1;
    Graph::Rectangle(x, BUNKER_TOP, x + 200, GROUND_Y, 7, true);
    Graph::Rectangle(x + 75, 470, x + 125, 480, 0, true);
    Graph::Rectangle(x + 75, 479, x + 125, 490, 1, true);
    Graph::Rectangle(x + 75, 489, x + 125, 500, 14, true);
}

// ---------------------------------------------------------------------------------------------------
// Section: Plane

void ReadArrowKey(VliegtuigRc& a)
{
    const unsigned char code = IO::RdKey();
    if (code != IO::SCAN_UP && code != IO::SCAN_DOWN)
        return;
    if (code == IO::SCAN_UP && a.y1 <= 20)
        return;
    Graph::Rectangle(a.x1, a.y1, a.x1 + PLANE_WIDTH, a.y1 + PLANE_HEIGHT, 0, true);
    a.y1 = static_cast<Coord>(code == IO::SCAN_UP ? a.y1 - 15 : a.y1 + 15);
}

void StatusVlucht(VliegtuigRc& a)
{
    if (a.y1 + PLANE_HEIGHT > GROUND_Y) {
        Graph::Rectangle(a.x1, a.y1, a.x1 + PLANE_WIDTH, a.y1 + PLANE_HEIGHT, 0, true);
        Crash(a.x1, a.y1, a);
        return;
    }
    for (std::uint32_t z = 1; z <= AANTAL_VIJANDEN; ++z) {
        const VijandRc& v = vijanden[z];
        if (!v.levend || v.x1 >= a.x1 + PLANE_WIDTH)
            continue;
        std::string_view text;
        if (v.y1 == a.y1)
            text = "Botsing";
        else if (a.y1 < v.y1 && v.y1 < a.y1 + PLANE_HEIGHT)
            text = "Botsing2";
        else if (v.y1 < a.y1 && a.y1 < v.y1 + PLANE_HEIGHT)
            text = "Botsing3";
        if (!text.empty()) {
            IO::WrStr(text);
            VijandDood(z);
            Crash(a.x1, a.y1, a);
        } else if (a.x1 + PLANE_WIDTH >= gebouw1.x1 && a.y1 + PLANE_HEIGHT >= BUNKER_TOP) {
            Crash(a.x1, a.y1, a);
        }
    }
}

void Crash(std::uint32_t x, std::uint32_t y, VliegtuigRc& a)
{
    TekenExplosie(bitexplosie, x, y);
    a.levend = 0;
}

// ---------------------------------------------------------------------------------------------------
// Section: Ground and status bar

void TekenGrond()
{
    Graph::Rectangle(1, GROUND_Y, 600, 600, 2, true);
}

void StatusBalk()
{
    Graph::Rectangle(250, 543, 550, 545, 7, true);
    Graph::Rectangle(250, 543, 252, 573, 7, true);
    Graph::Rectangle(250, 573, 550, 573, 7, true);
    Graph::Rectangle(550, 543, 552, 573, 7, true);
    Graph::RawOutText(150, 548, YELLOW, STATUS_LABEL);
}

void VulStatusBalk(const VliegtuigRc& a)
{
    const std::int32_t lost = 10 - static_cast<std::int32_t>(a.levend);
    Graph::Rectangle(550, 545, 550 - 30 * lost, 573, DARK_RED, true);
}

} // namespace Skyraid
