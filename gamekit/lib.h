#pragma once
// Pause and pseudo-random numbers. Game thread only; the generator has no lock.
#include <cstdint>

namespace Lib {

// Suspends the calling thread for ms milliseconds (0 returns at once). The graphics window keeps
// repainting meanwhile on its own thread.
void Delay(std::uint32_t ms);
// Seeds the generator from the clock (second times hundredths, 0..5841) and restarts its sequence.
void RANDOMIZE();
// The next number of the generator: 0..range - 1, or a full 32-bit value for range 0. Without
// RANDOMIZE every run gives the same sequence.
std::uint32_t RANDOM(std::uint32_t range);

} // namespace Lib
