#pragma once
// armorclash's busiest battle frame, set up alike for the native benchmark and the one in a page.
#include "Battle.h"
#include "BattleState.h"

#include <cstddef>

namespace Scene {

// Enemies spread across the view 1500 to 2500 ahead, aimed at the player with shells on the way,
// and the player's five shells between them.
inline void BusyBattle()
{
    Battle::State& s = Battle::StateForTesting();
    s.verplx = s.verply = 0;
    s.hoekkijkz = 0;
    s.oponsaanhetschieten = false;
    for (std::size_t i = 0; i < Battle::ENEMIES; ++i) {
        const float x = -800.0f + 400.0f * static_cast<float>(i);
        const float y = 1500.0f + 250.0f * static_cast<float>(i);
        s.vijandARR[i] = {x, y, 3.14159265f};
        s.vijandpr.trigger[i][0] = true;
        s.vijandpr.afstand[i][0] = 0;
        s.vijandpr.x[i][0] = x;
        s.vijandpr.y[i][0] = y - 600.0f;
        s.vijandpr.hoek[i][0] = 3.0f;
        s.schiettrigger[i] = true;
        s.afstandprojectiel[i] = 0;
        s.xprojectiel[i] = x / 2;
        s.yprojectiel[i] = 300.0f + 100.0f * static_cast<float>(i);
        s.schiethoekz[i] = 0;
    }
}

} // namespace Scene
