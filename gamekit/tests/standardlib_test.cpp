#include "gamekit/standardlib.h"

#include "gamekit/internal/lib_testing.h"
#include "gamekit/internal/standardlib_testing.h"
#include "gamekit/lib.h"
#include "gamekit/platform/null_terminal_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

// This test program runs in the reproducible mode, as the plane game does.
const bool StandardLib::PSEUDO_RANDOM_START = true;

namespace {

using SysClock::DateTime;

TEST(StandardLibStart, FreshModuleRunsInTheProgramsModeFromSeed94)
{
    EXPECT_TRUE(StandardLib::gPseudoRandom) << "the program's start value holds before any call";
    EXPECT_EQ(StandardLib::RandomCard(0, 1012), 716u);
}

// A program that seeds and draws from Lib before its first RandomCard: the module started with the
// program, so RandomCard goes on with that sequence instead of seeding Lib again from the clock.
TEST(StandardLibStart, RunsWithTheProgramNotAtTheFirstCall)
{
    Kit::LibTesting::SeedForTesting(7);
    std::vector<std::uint32_t> sequence;
    for (int i = 0; i < 4; ++i)
        sequence.push_back(Lib::RANDOM(0));
    EXPECT_EXIT(
        {
            StandardLib::gPseudoRandom = false;
            Kit::LibTesting::SeedForTesting(7);
            for (int i = 0; i < 3; ++i)
                (void)Lib::RANDOM(0);
            const std::uint32_t next = StandardLib::RandomCard(0, 0xFFFFFFFEu);
            std::exit(next == sequence[3] % 0xFFFFFFFFu ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

class StandardLibTest : public testing::Test {
protected:
    void SetUp() override
    {
        StandardLib::StartChrono(); // Runs the module start (which seeds Lib) before a test seeds.
        Kit::StandardLibTesting::ResetSeed();
        StandardLib::gPseudoRandom = true;
        NullTerminal::Reset();
    }
    void TearDown() override
    {
        Kit::StandardLibTesting::ResetSeed();
        StandardLib::gPseudoRandom = StandardLib::PSEUDO_RANDOM_START;
        Kit::LibTesting::ResetToUnseeded();
    }
};

TEST_F(StandardLibTest, OwnGeneratorSequenceAndPeriod)
{
    const std::vector<std::uint32_t> expected = {716, 230, 841, 546, 327, 446, 682};
    std::vector<std::uint32_t> first;
    for (std::size_t i = 0; i < expected.size(); ++i)
        first.push_back(StandardLib::PseudoRandomCardGenerator());
    EXPECT_EQ(first, expected);

    std::vector<bool> seen(1013, false);
    std::uint32_t last = 0;
    for (int i = static_cast<int>(expected.size()); i < 1012; ++i) {
        last = StandardLib::PseudoRandomCardGenerator();
        ASSERT_LE(last, 1012u);
        EXPECT_FALSE(seen[last]) << last << " came twice within one period";
        seen[last] = true;
    }
    EXPECT_EQ(last, 94u) << "the 1012th value is the start seed again";
    EXPECT_EQ(StandardLib::PseudoRandomCardGenerator(), 716u);
}

TEST_F(StandardLibTest, PseudoModeScalesTheDrawOntoTheInterval)
{
    struct Case {
        std::uint32_t min;
        std::uint32_t max;
        std::vector<std::uint32_t> values;
    };
    // The draws 716, 230, 841: r = 0 would give min and r = 1012 max.
    const Case cases[] = {
        {0, 1012, {716, 230, 841}},
        {10, 20, {17, 12, 19}},
        {1000, 4000000000u, {2830039818u, 909091682u, 3324110841u}},
        {5, 5, {5, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        Kit::StandardLibTesting::ResetSeed();
        std::vector<std::uint32_t> values;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            values.push_back(StandardLib::RandomCard(c.min, c.max));
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(StandardLibTest, KitModeDrawsFromLibRandom)
{
    StandardLib::gPseudoRandom = false;
    // Seed 0 draws 38029, 68179, 18483, each taken modulo the interval's size of 100.
    Kit::LibTesting::SeedForTesting(0);
    EXPECT_EQ(StandardLib::RandomCard(100, 199), 129u);
    EXPECT_EQ(StandardLib::RandomCard(100, 199), 179u);
    EXPECT_EQ(StandardLib::RandomCard(100, 199), 183u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(StandardLib::RandomCard(5, 5), 5u);
    EXPECT_EQ(StandardLib::PseudoRandomCardGenerator(), 716u) << "the own generator is left alone";
}

TEST_F(StandardLibTest, ReversedIntervalWritesTheErrorLineAndReturnsMin)
{
    for (const bool pseudo : {true, false}) {
        SCOPED_TRACE(pseudo);
        StandardLib::gPseudoRandom = pseudo;
        EXPECT_EQ(StandardLib::RandomCard(7, 3), 7u);
        EXPECT_EQ(NullTerminal::Output(),
                  "ERROR calling RandomCardFromInterval: min 7 is bigger than max 3\n");
    }
    EXPECT_EQ(StandardLib::PseudoRandomCardGenerator(), 716u) << "no draw was used up";
}

TEST_F(StandardLibTest, SelfMappingSeedMovesOn)
{
    // 509 is the one seed that the formula maps onto itself.
    Kit::StandardLibTesting::SetSeed(509);
    EXPECT_EQ(StandardLib::PseudoRandomCardGenerator(), 510u);
}

TEST(StandardLibChrono, ElapsedSecondsFromFieldDifferences)
{
    struct Case {
        DateTime start;
        DateTime stop;
        float seconds;
    };
    // year, month, day, hour, minute, second, fractions, zone, summer time; the date is ignored.
    const Case cases[] = {
        {{2024, 5, 1, 10, 0, 59, 90, 0, false}, {2024, 5, 1, 10, 1, 0, 10, 0, false}, 0.2f},
        {{2024, 5, 1, 23, 59, 59, 0, 0, false}, {2024, 5, 2, 0, 0, 1, 0, 0, false}, -86398.0f},
        {{2024, 5, 1, 8, 30, 0, 0, 0, false}, {2024, 5, 1, 9, 30, 0, 50, 0, false}, 3600.5f},
        {{2024, 5, 1, 12, 0, 0, 25, 0, false}, {2025, 1, 9, 12, 0, 0, 25, 0, false}, 0.0f},
        {{2024, 5, 1, 12, 0, 1, 5, 0, false}, {2024, 5, 1, 12, 0, 0, 95, 0, false}, -0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_NEAR(Kit::StandardLibTesting::SecondsBetween(c.start, c.stop), c.seconds, 1e-4f);
    }
}

TEST(StandardLibWait, NothingToWaitForReturnsAtOnce)
{
    // A wrong conversion of these would sleep for weeks; the bound is only a coarse guard.
    const auto begin = std::chrono::steady_clock::now();
    for (const float time : {0.0f, -0.0f, -1.0f, -1e30f, std::numeric_limits<float>::quiet_NaN()})
        StandardLib::Wait(time);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
}

} // namespace
