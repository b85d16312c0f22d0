#pragma once
// skyraid's busiest mission frame, set up alike for the native benchmark and the one in a page.
#include "Skyraid.h"

#include "gamekit/internal/graph_testing.h"

#include <cstdint>

namespace Scene {

// A mission with 20 enemies spread over the sky, each with a few bullets on their way, all planes
// already captured (as from the second frame of their flight on).
inline void BusySky()
{
    using namespace Skyraid;
    SetLevel('h');
    MissionStart();
    vliegtuig1.y1 = 40; // Above every enemy and bullet: nothing hits, nothing ends.
    aantal = 20;
    enemyShots = 0;
    for (std::uint32_t z = 1; z <= aantal; ++z) {
        vijanden[z] = {static_cast<Coord>(150 + 18 * z), static_cast<Coord>(100 + 18 * z), true, false, 0};
        enemy[z] = true;
        shoot[z] = 1;
        for (std::uint32_t b = 0; b < 3; ++b) {
            ++enemyShots;
            vijandkogel[enemyShots] = {vijanden[z].x1 - 60 * b, vijanden[z].y1 + 12u, 0, 0};
            vijandbullet[enemyShots] = true;
        }
    }
    countervijand = 1000;
    MissionFrame(); // Captures every plane.
    (void)Kit::GraphTesting::CopyPicture();
}

} // namespace Scene
