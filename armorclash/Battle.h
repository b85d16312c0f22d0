#pragma once
// The tank battle: the player's tank against five hunting enemies, paced to 50 ms frames, until the
// armour is gone (crash animation, then the final page) or the key q ends it (final page only).
// Game thread only.
#include <array>
#include <cstdint>

namespace Battle {

// The whole program: name prompt, window, battle and final page. False when the window cannot open.
bool Run();

// Reads at most one key and applies it: drive, turn the hull (hoekrijz, which it changes directly)
// or the view, fire. tankx, tanky and tankrot are not used.
void KeysTankKijker(float& verplx, float& verply, float& hoekkijkz, float& tankx, float& tanky,
                    float& tankrot, unsigned char& key, bool& schieten);

} // namespace Battle
