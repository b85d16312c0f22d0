#pragma once
// Test hooks of the StandardLib module. Never used by games.
#include "gamekit/sysclock.h"

#include <cstdint>

namespace Kit::StandardLibTesting {

// The own generator back to its start seed, or to any seed.
void ResetSeed();
void SetSeed(std::uint32_t seed);
// What StopChrono returns for a StartChrono at start and a stop at stop.
float SecondsBetween(const SysClock::DateTime& start, const SysClock::DateTime& stop);

} // namespace Kit::StandardLibTesting
