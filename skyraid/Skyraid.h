#pragma once
// The plane raid: the player's biplane near the left edge climbs and dives, shoots enemy planes
// that come from the right and drops a bomb on the bunker that slides in after the last of them.
// Game rules and the mission live in Skyraid.cpp; sprites and screens in Sprites.cpp. Game thread only.
//
// The game's tables are exported so that the program's main body and the tests can reach them.
// Tables indexed 1..N keep the game's numbering; element 0 is never used.
#include <array>
#include <cstdint>

namespace Skyraid {

// Positions of planes, bunker and bomb; the game keeps them within 1..800.
using Coord = std::uint16_t;

struct VliegtuigRc {
    Coord x1 = 0;
    Coord y1 = 0;
    std::uint32_t levend = 0; // Lives left.
    bool gesaved = false;     // Its picture has been captured into bitmapid.
    std::uint32_t bitmapid = 0;
};

struct VijandRc {
    Coord x1 = 0;
    Coord y1 = 0;
    bool levend = false;
    bool gesaved = false;
    std::uint32_t bitmapid = 0;
};

struct GebouwRc {
    Coord x1 = 0;
    Coord y1 = 0;
    bool levend = false; // The bunker is moving.
};

struct BomRc {
    Coord x1 = 0;
    Coord y1 = 0;
    bool levend = false; // The bomb is falling.
};

// A bullet: the left end of a 10-pixel horizontal line.
struct KogelsRc {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t LENGTE = 0;
    std::uint32_t STAP = 0;
};

constexpr std::uint32_t AANTAL_VIJANDEN = 80;
constexpr std::uint32_t MAX_KOGELS = 10000; // Bullets of each side per mission; more are not fired.

// ---------------------------------------------------------------------------------------------------
// Game state

inline VliegtuigRc vliegtuig1;
inline GebouwRc gebouw1;
inline BomRc bom1;
inline std::array<VijandRc, AANTAL_VIJANDEN + 1> vijanden{};
inline std::array<bool, AANTAL_VIJANDEN + 1> enemy{};          // Enemy z is still flying.
inline std::array<std::uint32_t, AANTAL_VIJANDEN + 1> shoot{}; // Frames since enemy z last fired.
inline std::array<KogelsRc, MAX_KOGELS + 1> kogel{};
inline std::array<bool, MAX_KOGELS + 1> bullet{};
inline std::array<KogelsRc, MAX_KOGELS + 1> vijandkogel{};
inline std::array<bool, MAX_KOGELS + 1> vijandbullet{};
inline std::uint32_t playerShots = 0; // Player bullet slots used this mission.
inline std::uint32_t enemyShots = 0;  // Enemy bullet slots used this mission.
inline std::uint32_t aantal = 0;      // Enemies that have appeared this mission.
inline std::uint32_t countervijand = 0;
inline char niveau = 0;
inline bool exit = false;  // The mission ends after this frame.
inline bool exit2 = false; // The program ends.

// Level constants, set by SetLevel.
inline std::uint32_t SNELHEID_VIJAND = 3;       // Enemy pixels per frame.
inline std::uint32_t SCHIET_SNELHEID = 35;      // Frames between an enemy's shots.
inline std::uint32_t SNELHEID_VIJANDKOGEL = 10; // Enemy bullet pixels per frame.
inline std::uint32_t SNELHEID_VERSCHIJN = 30;   // Frames between appearances.

constexpr std::uint32_t FRAME_MS = 40;
constexpr std::uint32_t MISSION_END_PAUSE_MS = 2000;

// ---------------------------------------------------------------------------------------------------
// Flow and mission (Skyraid.cpp)

// e, n, h: sets the level constants and returns TRUE; any other key changes nothing.
bool SetLevel(char key);
// One mission at the current level: start, frames until exit, end with its 2-second pause.
void Start();
// The parts of Start: the set-up, one frame without its wait, and the end with its pause.
void MissionStart();
void MissionFrame();
void MissionEnd();

// ---------------------------------------------------------------------------------------------------
// Rules (Skyraid.cpp)

// Moves and redraws an enemy; FALSE when it has left the screen or is dead.
bool TekenVijand(VijandRc& c);
// One step of a player bullet (hit test before the step); FALSE when it is gone.
bool StatusKogel(KogelsRc& k);
// The highest-numbered living enemy the bullet hits, 0 for none.
std::uint32_t VijandGeraakt(const KogelsRc& k);
// Explodes enemy i and marks it dead.
void VijandDood(std::uint32_t i);
// One step of an enemy bullet; FALSE when it is gone (a hit or the left edge).
bool VijandSchiet(KogelsRc& k);
// TRUE, and one life less, when the enemy bullet hits the plane.
bool IkGeraakt(const KogelsRc& k, VliegtuigRc& a);
// Reads the extended code after a 0 key: Up climbs (not above 20), Down dives, 15 pixels.
void ReadArrowKey(VliegtuigRc& a);
// Releases the bomb under the plane, only when none is falling, and makes its first step.
void DropBomb(BomRc& b);
// One step of a falling bomb: 10 pixels down, or its explosion on the ground.
void StatusBom(BomRc& bomx);
// The winning test: a falling bomb low enough while the bunker's left edge is under it.
void GebouwGeraakt(BomRc bomx, GebouwRc building);
// Slides the bunker 3 pixels left once every enemy has appeared; lost when it reaches the edge.
void BeweegGebouw(GebouwRc& building);
void TekenGebouw(GebouwRc building);
// The plane against the ground, the enemies and the bunker.
void StatusVlucht(VliegtuigRc& a);
// Explosion at (x, y) and the loss of every life.
void Crash(std::uint32_t x, std::uint32_t y, VliegtuigRc& a);
void TekenGrond();
void StatusBalk();
// Lost lives as a bar of colour 1 growing leftward from the right end of the status frame.
void VulStatusBalk(const VliegtuigRc& a);

// ---------------------------------------------------------------------------------------------------
// Sprites and screens (Sprites.cpp)

// A sprite: rows of colour letters a..z, top row first; each letter's colour is gColorMap[letter - 'a'].
template <std::size_t ROWS, std::size_t COLUMNS> using Sprite = std::array<std::array<char, COLUMNS>, ROWS>;
using BitmapAr = Sprite<22, 64>;
using BitmapArExpl = Sprite<32, 45>;
using BitmapBomAr = Sprite<20, 32>;

inline std::array<std::uint32_t, 26> gColorMap{};
inline BitmapAr bitvliegtuig{};
inline BitmapAr bitvijand{};
inline BitmapArExpl bitexplosie{};
inline BitmapBomAr gBomb{};

// The colour of a letter under the current mapping; 0 for anything outside a..z.
std::uint32_t ColourOf(char letter);

// The player's plane at (x1, y1): drawn cell by cell and captured the first time, blitted after.
void TekenVliegtuig(VliegtuigRc& a, const BitmapAr& bitmap);
// An enemy plane: b TRUE draws it as TekenVliegtuig does, FALSE erases its 65 x 25 box.
void DrawBitEnemy(const BitmapAr& bitmap, VijandRc& c, bool b);
// A bullet in colour 14, or erased in colour 0.
void Kogelx(const KogelsRc& k, bool b);
// The bomb, one point per cell, at x + 1.. and y + 1..
void TekenBom(std::uint32_t x, std::uint32_t y, const BitmapBomAr& bmp);
// Writes "explosie" on the console, shows the explosion for 50 ms and leaves a black box.
void TekenExplosie(const BitmapArExpl& bitmap, std::uint32_t& xe, std::uint32_t& ye);

// Sprite set-up; all but CreateEnemyBitmap install the play mapping (a..p to 0..15).
void CreateFriendlyBitmap();
void CreateEnemyBitmap();
void CreateBitExplosie();
void Bomb();

// The title in 5-pixel blocks from (5, 35); installs the title mapping (c to 8, i to 2).
void TekenTitel();
// The intro with its fanfare and sliding key help.
void Intro();
// The choice screen; the key is read by the caller.
void Kies();
// The closing screen with its fanfare and scrolling credits.
void Outro();
// Starts the sound module, asynchronous.
void Sound();

} // namespace Skyraid
