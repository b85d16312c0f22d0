#include "gamekit/internal/clocklimits.h"
#include "gamekit/internal/lib_testing.h"
#include "gamekit/lib.h"
#include "gamekit/sysclock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kit::ClockLimits::RawTime;
using SysClock::DateTime;

struct LimitCase {
    const char* what;
    RawTime raw;
    DateTime expected;
};

// year, month, day, hour, minute, second, milliseconds, bias, daylight
const LimitCase LIMIT_CASES[] = {
    {"ordinary time", {2024, 3, 7, 14, 5, 9, 876, -60, false}, {2024, 3, 7, 14, 5, 9, 87, -60, false}},
    {"zero month and day", {2024, 0, 0, 0, 0, 0, 0, 0, false}, {2024, 1, 1, 0, 0, 0, 0, 0, false}},
    {"all too large", {2024, 13, 32, 24, 60, 61, 1500, 721, true}, {2024, 12, 31, 23, 59, 59, 99, 720, true}},
    {"largest in range",
     {1999, 12, 31, 23, 59, 59, 999, 720, false},
     {1999, 12, 31, 23, 59, 59, 99, 720, false}},
    {"zone east of the limit", {2024, 6, 1, 12, 0, 0, 9, -840, true}, {2024, 6, 1, 12, 0, 0, 0, -780, true}},
    {"negative fields", {-5, -1, -3, -1, -1, -1, -1, 0, false}, {0, 1, 1, 0, 0, 0, 0, 0, false}},
};

TEST(SysClock, LimitsEveryField)
{
    for (const auto& c : LIMIT_CASES) {
        SCOPED_TRACE(c.what);
        const DateTime t = Kit::ClockLimits::Limit(c.raw);
        EXPECT_EQ(t.year, c.expected.year);
        EXPECT_EQ(t.month, c.expected.month);
        EXPECT_EQ(t.day, c.expected.day);
        EXPECT_EQ(t.hour, c.expected.hour);
        EXPECT_EQ(t.minute, c.expected.minute);
        EXPECT_EQ(t.second, c.expected.second);
        EXPECT_EQ(t.fractions, c.expected.fractions);
        EXPECT_EQ(t.zone, c.expected.zone);
        EXPECT_EQ(t.SummerTimeFlag, c.expected.SummerTimeFlag);
    }
}

// Sets TZ for one test and puts the old value back.
class FixedZone : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TZ"))
            oldZone = old;
    }
    void TearDown() override
    {
        if (oldZone)
            setenv("TZ", oldZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void Use(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> oldZone;
};

TEST_F(FixedZone, ZoneIsTheBiasToUniversalTime)
{
    struct ZoneCase {
        const char* tz;
        std::int32_t zone;
    };
    // POSIX TZ strings count hours west of universal time, as the bias does.
    const ZoneCase cases[] = {{"XST-5:30", -330}, {"XST+3", 180}, {"UTC0", 0}, {"XST-14", -780}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        Use(c.tz);
        DateTime t{};
        SysClock::GetClock(t);
        EXPECT_EQ(t.zone, c.zone);
        EXPECT_FALSE(t.SummerTimeFlag);
    }
}

TEST_F(FixedZone, ReadsTheLocalDateAndTime)
{
    Use("XST-5:30");
    EXPECT_TRUE(SysClock::CanGetClock());
    // Universal time moved by the zone, read around the call; retried if a minute turns meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        DateTime t{};
        SysClock::GetClock(t);
        const std::time_t after = std::time(nullptr);
        if (before / 60 != after / 60)
            continue;
        const std::time_t shifted = before + 330 * 60;
        std::tm expected{};
        gmtime_r(&shifted, &expected);
        EXPECT_EQ(t.year, static_cast<std::uint32_t>(expected.tm_year + 1900));
        EXPECT_EQ(t.month, static_cast<std::uint32_t>(expected.tm_mon + 1));
        EXPECT_EQ(t.day, static_cast<std::uint32_t>(expected.tm_mday));
        EXPECT_EQ(t.hour, static_cast<std::uint32_t>(expected.tm_hour));
        EXPECT_EQ(t.minute, static_cast<std::uint32_t>(expected.tm_min));
        EXPECT_LE(t.fractions, 99u);
        return;
    }
    FAIL() << "the minute kept turning while the clock was read";
}

// Expected figures were worked out once from the generator's definition, apart from this code.
std::vector<std::uint32_t> Draws(std::size_t count, std::uint32_t range = 0)
{
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(Lib::RANDOM(range));
    return values;
}

class Random : public testing::Test {
protected:
    void SetUp() override { Kit::LibTesting::ResetToUnseeded(); }
    void TearDown() override { Kit::LibTesting::ResetToUnseeded(); }
};

TEST_F(Random, UnseededStartsWithTheFixedSeedWithoutAStep)
{
    const std::vector<std::uint32_t> expected = {8683, 32068, 70994, 49645, 95759, 22801};
    EXPECT_EQ(Draws(6), expected);
    Kit::LibTesting::ResetToUnseeded();
    EXPECT_EQ(Draws(6), expected) << "a second run must repeat the sequence";
}

TEST_F(Random, IndicesWrapAroundTheTable)
{
    // Draws 100 to 102 lie past the wrap of both indices.
    const std::vector<std::uint32_t> values = Draws(102);
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin() + 99, values.end()),
              (std::vector<std::uint32_t>{340515, 273378, 301122}));
}

TEST_F(Random, SeedingFromTheClock)
{
    struct SeedCase {
        std::uint32_t second;
        std::uint32_t fractions;
        std::vector<std::uint32_t> firstDraws;
    };
    // Hundredths 0 seed with 0 unchanged; seeding 12345 steps before its first draw.
    const SeedCase cases[] = {
        {37, 0, {38029, 68179, 18483, 80637}},
        {0, 55, {38029, 68179, 18483, 80637}},
        {15, 823, {32068, 70994, 49645, 95759}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.second << "." << c.fractions);
        SysClock::DateTime t{2024, 1, 1, 12, 0, c.second, c.fractions, 0, false};
        Kit::LibTesting::SeedFromClockForTesting(t);
        EXPECT_EQ(Draws(4), c.firstDraws);
    }
}

TEST_F(Random, RangeTakesTheRemainderOfTheRawValue)
{
    Kit::LibTesting::SeedForTesting(4711);
    const std::vector<std::uint32_t> raw = Draws(200);
    for (const std::uint32_t range : {1u, 7u, 1000u, 65536u}) {
        SCOPED_TRACE(range);
        Kit::LibTesting::SeedForTesting(4711);
        const std::vector<std::uint32_t> ranged = Draws(200, range);
        for (std::size_t i = 0; i < raw.size(); ++i)
            ASSERT_EQ(ranged[i], raw[i] % range) << "draw " << i;
    }
}

} // namespace
