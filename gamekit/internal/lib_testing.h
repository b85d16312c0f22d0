#pragma once
// Test hooks of the Lib module. Never used by games.
#include "gamekit/sysclock.h"

#include <cstdint>

namespace Kit::LibTesting {

// Seeds the generator with s, as RANDOMIZE does with the clock's value.
void SeedForTesting(std::uint32_t s);
// Seeds the generator from the given time instead of the clock, as RANDOMIZE does.
void SeedFromClockForTesting(const SysClock::DateTime& t);
// Back to the never-seeded generator of program start.
void ResetToUnseeded();

} // namespace Kit::LibTesting
