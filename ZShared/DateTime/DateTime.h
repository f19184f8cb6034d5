#pragma once

#include <cstdint>

/// Dates and times as packed integers that order as time does, and the proleptic Gregorian calendar.
/// Nothing here knows of time zones but the clock, which gives local time.
namespace ork {

/// Day in bits 0-4, month in bits 5-8, the signed year above them. 0 is "no date".
using DateEncoded = std::int32_t;
/// Milliseconds in bits 0-14, seconds in 15-20, minutes in 21-26, hours in 27-31.
using TimeEncoded = std::uint32_t;
/// The date in the high half, the time in the low half.
using DateTimeEncoded = std::int64_t;

struct DateParts {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;

    bool operator==(const DateParts&) const = default;
};

struct TimeParts {
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t milliseconds = 0;

    bool operator==(const TimeParts&) const = default;
};

/// The units of intervals and schedules.
enum class ETimeIntervalType : std::uint32_t { kNone, kYear, kMonth, kWeek, kDay, kHour, kMinute, kSecond };

inline constexpr std::int32_t kMinYear = -9999;
inline constexpr std::int32_t kMaxYear = 9999;
inline constexpr std::int64_t kMillisecondsPerDay = 24 * 60 * 60 * 1000;

/// The encoders do not check the parts: each is cut to its bits.
constexpr DateEncoded EncodeDate(const DateParts& inDate) {
    return (inDate.year << 9) | ((inDate.month & 0xF) << 5) | (inDate.day & 0x1F);
}

constexpr DateParts DecodeDate(DateEncoded inDate) {
    return {inDate >> 9, (inDate >> 5) & 0xF, inDate & 0x1F};
}

constexpr TimeEncoded EncodeTime(const TimeParts& inTime) {
    return static_cast<TimeEncoded>((inTime.hours << 27) | ((inTime.minutes & 0x3F) << 21) |
                                    ((inTime.seconds & 0x3F) << 15) | (inTime.milliseconds & 0x7FFF));
}

constexpr TimeParts DecodeTime(TimeEncoded inTime) {
    const auto bits = static_cast<std::int32_t>(inTime);
    return {(bits >> 27) & 0x1F, (bits >> 21) & 0x3F, (bits >> 15) & 0x3F, bits & 0x7FFF};
}

constexpr DateTimeEncoded EncodeDateTime(DateEncoded inDate, TimeEncoded inTime) {
    return (static_cast<DateTimeEncoded>(inDate) << 32) | inTime;
}

constexpr DateTimeEncoded EncodeDateTime(const DateParts& inDate, const TimeParts& inTime) {
    return EncodeDateTime(EncodeDate(inDate), EncodeTime(inTime));
}

constexpr DateEncoded DateOf(DateTimeEncoded inDateTime) {
    return static_cast<DateEncoded>(inDateTime >> 32);
}

constexpr TimeEncoded TimeOf(DateTimeEncoded inDateTime) {
    return static_cast<TimeEncoded>(inDateTime);
}

bool IsLeapYear(std::int32_t inYear);
/// 0 for a month outside 1 to 12.
std::int32_t GetDaysInMonth(std::int32_t inYear, std::int32_t inMonth);

/// Whether the calendar has that day, in a year from kMinYear to kMaxYear.
bool CheckDateValueLimits(const DateParts& inDate);
bool CheckTimeValueLimits(const TimeParts& inTime);

/// The number of the day: 0001-01-01 is 366 and 1970-01-01 is 719528.
/// Months and days beyond their limits carry over.
std::int32_t GetDaysCount(const DateParts& inDate);
DateParts GetDateFromDaysCount(std::int32_t inDays);

/// The Julian date: 2440587.5 at the start of 1970.
double GetJDate(const DateParts& inDate, const TimeParts& inTime);

/// Milliseconds from 1970-01-01 00:00:00 on the same wall clock, and back.
std::int64_t ToEpochMilliseconds(DateTimeEncoded inDateTime);
DateTimeEncoded FromEpochMilliseconds(std::int64_t inMilliseconds);

/// The local time at an instant given in milliseconds since 1970 UTC.
DateTimeEncoded ToLocalDateTime(std::int64_t inUtcMilliseconds);
/// The local time now.
DateTimeEncoded GetCurrentDateTime();

}  // namespace ork
