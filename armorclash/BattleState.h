#pragma once
// The battle's module state, visible to its tests and benchmark; the game itself reaches it only
// through Battle.cpp. Arrays are 0-based: enemy t, shell slot p and the like sit at t - 1, p - 1.
#include "Screens.h"

#include <array>
#include <cstdint>

namespace Battle {

constexpr std::size_t ENEMIES = 5;
constexpr std::size_t SHELLS = 5;

// Shell slots of the enemies, [enemy][slot]. Every enemy fires from its first slot only.
struct VijandProjectielArrRec {
    std::array<std::array<float, SHELLS>, ENEMIES> afstand{}; // Distance travelled.
    std::array<std::array<float, SHELLS>, ENEMIES> hoek{};    // Direction.
    std::array<std::array<float, SHELLS>, ENEMIES> x{};
    std::array<std::array<float, SHELLS>, ENEMIES> y{};
    std::array<std::array<float, SHELLS>, ENEMIES> disttank{}; // Squared distance to the player.
    std::array<std::uint32_t, ENEMIES> nummer{};               // Slot of the latest shot (1-based).
    std::array<std::uint32_t, ENEMIES> kogelnr{};              // Slot updated this frame (1-based).
    std::array<std::array<bool, SHELLS>, ENEMIES> trigger{};   // In flight.
};

// Everything is owned by the game thread.
struct State {
    float verplx = 0, verply = 0; // Player position.
    float hoekrijz = 0;           // Driving direction.
    float hoekkijkz = 0;          // View and firing direction.
    std::uint32_t credit = 10;    // Armour left.
    std::uint32_t score = 0;      // Enemies destroyed.
    std::uint32_t aantalkogels = 0;
    bool schieten = false;            // Fire request of this frame's key.
    bool oponsaanhetschieten = false; // An enemy shell reached the player this frame.
    std::uint32_t prjctnr = 0;        // Last player shell slot used, cycling 1..5.
    unsigned char x = 0;              // Last key read.
    float tankx = 100, tanky = 1000, tankrot = 0;
    float alfa = 0;
    std::uint32_t AIvar = 0;
    Screens::StringArr ScoreString{}, AantalkogelsString{}, creditString{}, Nameplayer{};

    std::array<float, SHELLS> xprojectiel{}, yprojectiel{}, schiethoekz{}, afstandprojectiel{},
        afstandtottank{};
    std::array<bool, SHELLS> schiettrigger{};

    std::array<std::array<float, 3>, ENEMIES> vijandARR{}; // x, y, heading.
    std::array<bool, ENEMIES> vijandschietARR{};
    VijandProjectielArrRec vijandpr{};
    std::array<std::array<float, 2>, ENEMIES> vijandARR2D{};      // Radar offsets u, w.
    std::array<std::array<float, 2>, ENEMIES> vijandARR2Dnarot{}; // Blip drawn last, as (y, x).
};

enum class FrameEnd { Going, Destroyed, Quit };

// The state, for tests and the benchmark.
State& StateForTesting();
// Start values, and the enemies placed at random (after the window is open).
void StartBattle();
// One frame's work without its pacing wait: viewer, key, hit flash, scenery, numbers, enemies, fire
// and player shells; then whether the battle goes on.
FrameEnd PlayFrame();
// One enemy's turn (t from 1 to 5) and the player's shells, as PlayFrame runs them.
void EnemyTurn(std::size_t t);
void PlayerShells();
// The bearing from (ex, ey) to the player, in [0, 2 pi]; the heading when they stand on one point.
float BearingToPlayer(float ex, float ey, float heading);
// Sphere figure of enemy t's shell, and of the player's shell slot p.
std::uint32_t EnemyShellFigure(std::size_t t);

} // namespace Battle
