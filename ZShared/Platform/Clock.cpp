/*
 * Reads the steady and the system clock and converts their values to tick counts, time stamps and
 * local calendar fields.
 */
#include "ZShared/Platform/Clock.h"

#include <chrono>
#include <ctime>

namespace ork {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::system_clock;

std::uint32_t GetTickCount() {
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits, which wrap after about 49.7 days. Unsigned subtraction still works
    // across the wrap: 5 minus 4294967290 is 11.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceBoot).count());
}

std::uint64_t GetTimeStamp_2() {
    using Units = std::chrono::duration<std::uint64_t, std::ratio<1, kTimeStampUnitsPerSecond>>;
    return duration_cast<Units>(system_clock::now().time_since_epoch()).count();
}

LocalTime GetLocalTime() {
    return GetLocalTime(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

LocalTime GetLocalTime(std::int64_t inUtcMilliseconds) {
    const milliseconds instant(inUtcMilliseconds);
    // Rounds down, not towards zero, so the milliseconds stay within 0 to 999 before 1970 too: -1
    // becomes second -1 and millisecond 999.
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(instant);
    const std::time_t time = wholeSeconds.count();
    std::tm fields{};
    ::localtime_r(&time, &fields);
    return {
        .year = fields.tm_year + 1900,
        .month = fields.tm_mon + 1,
        .day = fields.tm_mday,
        .hour = fields.tm_hour,
        .minute = fields.tm_min,
        .second = fields.tm_sec,
        .millisecond = static_cast<int>((instant - wholeSeconds).count()),
    };
}

}  // namespace ork
