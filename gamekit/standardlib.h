#pragma once
// Random whole numbers from an interval (from the kit's generator or from a reproducible generator
// of this module), a chronometer in seconds, and a wait in seconds. Game thread only.
//
// Every program that uses this module states the start value of gPseudoRandom with one definition
// at namespace scope in one of its files, after including this header:
//
//     const bool StandardLib::PSEUDO_RANDOM_START = true; // The same draws on every run.
//
// A program that leaves it out does not link, so the choice cannot be forgotten.
#include "gamekit/sysclock.h"

#include <cstdint>

namespace StandardLib {

// Defined by the program, see above.
extern const bool PSEUDO_RANDOM_START;

// TRUE: RandomCard draws from PseudoRandomCardGenerator; FALSE: from Lib.RANDOM. Holds the
// program's start value from before main.
inline bool gPseudoRandom = PSEUDO_RANDOM_START;

// A number from min to max, both included. For max < min, writes an error line on the console and
// returns min.
std::uint32_t RandomCard(std::uint32_t min, std::uint32_t max);
// The next value of the module's own generator, 0..1012; it repeats after 1012 values.
std::uint32_t PseudoRandomCardGenerator();
// Remembers the current time.
void StartChrono();
// Seconds since the last StartChrono, from the time of day only (negative across midnight).
float StopChrono();
// Waits time seconds, to the millisecond below; zero, negative or NaN returns at once.
void Wait(float time);

} // namespace StandardLib
