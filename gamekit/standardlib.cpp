#include "gamekit/standardlib.h"

#include "gamekit/internal/standardlib_testing.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"
#include "gamekit/sysclock.h"

#include <cmath>
#include <limits>

namespace StandardLib {
namespace {

constexpr std::uint32_t START_SEED = 94;
constexpr std::uint32_t SEED_MULTIPLIER = 351;
constexpr std::uint32_t SEED_INCREMENT = 138;
constexpr std::uint32_t SEED_MODULUS = 1013;
constexpr std::uint32_t PSEUDO_RANGE = 1012;

struct State {
    std::uint32_t gSeed = START_SEED; // Game thread: the own generator, 0..1012 after a draw.
    SysClock::DateTime start{};       // Game thread: time of the last StartChrono.
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

void EnsureStarted()
{
    static const bool started = [] {
        Lib::RANDOMIZE();
        g.gSeed = START_SEED;
        return true;
    }();
    (void)started;
}

// The start body runs as the program starts: a game that seeds and draws from Lib before its first
// RandomCard must not have the generator seeded again under it.
GAMEKIT_START_ORDER void StartWithTheProgram()
{
    EnsureStarted();
}

float SecondsBetween(const SysClock::DateTime& start, const SysClock::DateTime& stop)
{
    // Signed field by field, so a carry between fields comes out right.
    const auto difference = [](std::uint32_t later, std::uint32_t earlier) {
        return static_cast<std::int32_t>(later) - static_cast<std::int32_t>(earlier);
    };
    const std::int32_t seconds = difference(stop.hour, start.hour) * 3600 +
                                 difference(stop.minute, start.minute) * 60 +
                                 difference(stop.second, start.second);
    return static_cast<float>(seconds) +
           static_cast<float>(difference(stop.fractions, start.fractions)) / 100.0f;
}

} // namespace

std::uint32_t RandomCard(std::uint32_t min, std::uint32_t max)
{
    EnsureStarted();
    if (max < min) {
        IO::WrStr("ERROR calling RandomCardFromInterval: min ");
        IO::WrCard(min, 0);
        IO::WrStr(" is bigger than max ");
        IO::WrCard(max, 0);
        IO::WrLn();
        return min;
    }
    if (gPseudoRandom) {
        const std::uint32_t r = PseudoRandomCardGenerator();
        const long double span = static_cast<long double>(max - min) + static_cast<long double>(0.99999f);
        return min + static_cast<std::uint32_t>(std::trunc(span / PSEUDO_RANGE * r));
    }
    return min + Lib::RANDOM(max - min + 1);
}

std::uint32_t PseudoRandomCardGenerator()
{
    EnsureStarted();
    std::uint32_t next = (g.gSeed * SEED_MULTIPLIER + SEED_INCREMENT) % SEED_MODULUS;
    if (next == g.gSeed) // Only 509 maps onto itself.
        ++next;
    g.gSeed = next;
    return next;
}

void StartChrono()
{
    EnsureStarted();
    SysClock::GetClock(g.start);
}

float StopChrono()
{
    EnsureStarted();
    SysClock::DateTime stop{};
    SysClock::GetClock(stop);
    return SecondsBetween(g.start, stop);
}

void Wait(float time)
{
    EnsureStarted();
    if (!(time > 0))
        return;
    const double ms = std::trunc(static_cast<double>(time) * 1000.0);
    Lib::Delay(ms >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                               : static_cast<std::uint32_t>(ms));
}

} // namespace StandardLib

namespace Kit::StandardLibTesting {

void ResetSeed()
{
    StandardLib::g.gSeed = StandardLib::START_SEED;
}

void SetSeed(std::uint32_t seed)
{
    StandardLib::g.gSeed = seed;
}

float SecondsBetween(const SysClock::DateTime& start, const SysClock::DateTime& stop)
{
    return StandardLib::SecondsBetween(start, stop);
}

} // namespace Kit::StandardLibTesting
