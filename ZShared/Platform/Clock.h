#pragma once

#include <cstdint>

namespace ork {

/// Milliseconds of a clock that never goes back. It wraps, so only differences mean anything.
std::uint32_t GetTickCount();

inline constexpr std::uint64_t kTimeStampUnitsPerSecond = 10'000;

/// The time since 1970-01-01 UTC in ten-thousandths of a second.
std::uint64_t GetTimeStamp_2();

/// A reading of the wall clock in the local time zone. Months and days count from 1.
struct LocalTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int millisecond;
};

LocalTime GetLocalTime();

/// The same at an instant given in milliseconds since 1970-01-01 UTC.
LocalTime GetLocalTime(std::int64_t inUtcMilliseconds);

}  // namespace ork
