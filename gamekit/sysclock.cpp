#include "gamekit/sysclock.h"

#include "gamekit/internal/clocklimits.h"
#include "gamekit/internal/session.h"

#include <algorithm>
#include <ctime>

namespace Kit::ClockLimits {
namespace {

std::uint32_t Clamp(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return static_cast<std::uint32_t>(std::clamp(value, low, high));
}

} // namespace

SysClock::DateTime Limit(const RawTime& raw)
{
    SysClock::DateTime t{};
    t.year = Clamp(raw.year, 0, UINT32_MAX);
    t.month = Clamp(raw.month, 1, 12);
    t.day = Clamp(raw.day, 1, 31);
    t.hour = Clamp(raw.hour, 0, 23);
    t.minute = Clamp(raw.minute, 0, 59);
    t.second = Clamp(raw.second, 0, 59);
    t.fractions = Clamp(raw.milliseconds, 0, 999) * 100 / 1000;
    t.zone = static_cast<std::int32_t>(std::clamp<std::int64_t>(raw.biasMinutes, -780, 720));
    t.SummerTimeFlag = raw.daylight;
    return t;
}

} // namespace Kit::ClockLimits

namespace SysClock {

bool CanGetClock()
{
    return true;
}

void GetClock(DateTime& t)
{
    if (Kit::Session::ReplayClock(t))
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    Kit::ClockLimits::RawTime raw;
    std::tm local{};
    if (localtime_r(&now.tv_sec, &local) != nullptr) {
        raw.year = static_cast<std::int64_t>(local.tm_year) + 1900;
        raw.month = local.tm_mon + 1;
        raw.day = local.tm_mday;
        raw.hour = local.tm_hour;
        raw.minute = local.tm_min;
        raw.second = local.tm_sec;
        // tm_gmtoff is seconds east of universal time; the bias counts the other way.
        raw.biasMinutes = -(local.tm_gmtoff / 60);
        raw.daylight = local.tm_isdst > 0;
    }
    raw.milliseconds = now.tv_nsec / 1000000;
    t = Kit::ClockLimits::Limit(raw);
    Kit::Session::RecordClock(t);
}

} // namespace SysClock
