#include "gamekit/lib.h"

#include "gamekit/internal/lib_testing.h"
#include "gamekit/internal/session.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/platform/platform.h"
#include "gamekit/sysclock.h"

#include <array>
#include <cerrno>
#include <ctime>

namespace Lib {
namespace {

constexpr std::size_t TABLE_WORDS = 55;
constexpr std::uint32_t SEED_MULTIPLIER = 3141592621u;
constexpr std::uint32_t SEED_INCREMENT = 17;
constexpr std::uint32_t UNSEEDED_SEED = 12345;
constexpr std::uint32_t LAST_INDEX = 54;
constexpr std::uint32_t SECOND_START = 23;

// An additive lagged Fibonacci generator with lags 24 and 55. j = k = 0 means not yet seeded.
struct State {
    std::array<std::uint32_t, TABLE_WORDS> table{}; // Game thread.
    std::uint32_t j = 0;                            // Game thread.
    std::uint32_t k = 0;                            // Game thread.
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

void Seed(std::uint32_t s)
{
    std::uint32_t x = s;
    for (auto& word : g.table) {
        x = x * SEED_MULTIPLIER + SEED_INCREMENT;
        word = x >> 16;
    }
    g.j = LAST_INDEX;
    g.k = SECOND_START;
}

void SeedFromClock(const SysClock::DateTime& t)
{
    Seed(t.second * t.fractions);
}

} // namespace

void Delay(std::uint32_t ms)
{
    // What the game wrote shows before it waits, not after.
    Platform::FlushOutput();
    Kit::Session::Pause();
    if (Kit::Session::SkipWaits())
        return;
    timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts the sleep short; sleep on for what is left.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void RANDOMIZE()
{
    SysClock::DateTime now{};
    SysClock::GetClock(now);
    SeedFromClock(now);
}

std::uint32_t RANDOM(std::uint32_t range)
{
    if (g.j != 0) {
        --g.j;
        g.k = g.k != 0 ? g.k - 1 : LAST_INDEX;
    } else if (g.k != 0) {
        --g.k;
        g.j = LAST_INDEX;
    } else {
        // Never seeded: the fixed seed's first indices are used as they are, without a step.
        Seed(UNSEEDED_SEED);
    }
    const std::uint32_t v = g.table[g.j] + g.table[g.k];
    g.table[g.j] = v;
    return range != 0 ? v % range : v;
}

} // namespace Lib

namespace Kit::LibTesting {

void SeedForTesting(std::uint32_t s)
{
    Lib::Seed(s);
}

void SeedFromClockForTesting(const SysClock::DateTime& t)
{
    Lib::SeedFromClock(t);
}

void ResetToUnseeded()
{
    Lib::g = Lib::State{};
}

} // namespace Kit::LibTesting
