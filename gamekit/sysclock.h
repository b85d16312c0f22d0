#pragma once
// The wall clock: local date and time to the hundredth of a second, with the time-zone offset.
#include <cstdint>

namespace SysClock {

struct DateTime {
    std::uint32_t year;
    std::uint32_t month;     // 1..12
    std::uint32_t day;       // 1..31
    std::uint32_t hour;      // 0..23
    std::uint32_t minute;    // 0..59
    std::uint32_t second;    // 0..59 (a leap second reads as 59)
    std::uint32_t fractions; // Hundredths of a second, 0..99.
    std::int32_t zone;       // Minutes to add to local time to get universal time, -780..720.
    bool SummerTimeFlag;     // TRUE while daylight-saving time is in force.
};

// Always TRUE.
bool CanGetClock();
// Reads the local date and time. If the zone cannot be read, zone is 0 and SummerTimeFlag FALSE.
void GetClock(DateTime& t);

} // namespace SysClock
