#pragma once
// The limits SysClock applies to what the platform reports, apart from the platform call.
#include "gamekit/sysclock.h"

#include <cstdint>

namespace Kit::ClockLimits {

// Local time as the platform reports it, before any limit.
struct RawTime {
    std::int64_t year = 0;
    std::int64_t month = 1;
    std::int64_t day = 1;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t milliseconds = 0;
    std::int64_t biasMinutes = 0; // Universal time = local time + bias.
    bool daylight = false;
};

// Clamps every field into the range of DateTime (month and day 0 become 1) and turns milliseconds
// into hundredths, rounding down.
SysClock::DateTime Limit(const RawTime& raw);

} // namespace Kit::ClockLimits
