#pragma once

#include <optional>

#include "ZShared/DateTime/DateTime.h"

/// Weeks and date arithmetic on the wall clock, in the proleptic Gregorian calendar. The arguments are valid
/// dates, and a result outside the years kMinYear to kMaxYear is none.
namespace ork {

inline constexpr std::int64_t kMillisecondsPerSecond = 1000;
inline constexpr std::int64_t kSecondsPerMinute = 60;
inline constexpr std::int64_t kSecondsPerHour = 60 * kSecondsPerMinute;
inline constexpr std::int64_t kSecondsPerDay = 24 * kSecondsPerHour;
inline constexpr std::int32_t kDaysPerWeek = 7;
inline constexpr std::int32_t kMonthsPerQuarter = 3;
inline constexpr std::int32_t kMonthsPerYear = 12;

inline constexpr DateTimeEncoded kUnixEpoch = EncodeDateTime({1970, 1, 1}, {});

/// How a year is divided into weeks.
struct WeekRule {
    /// 0 is Sunday and 6 is Saturday.
    std::int32_t firstDay = 0;
    /// Week 1 is the first with this many days, 1 to 7, in the new year.
    std::int32_t minDaysInFirstWeek = 1;
};

/// 0 is Sunday and 6 is Saturday.
std::int32_t GetDayOfWeek(const DateParts& inDate);
/// The days since the week began, 0 to 6.
std::int32_t GetDaysIntoWeek(const DateParts& inDate, const WeekRule& inRule);
/// From 1.
std::int32_t GetDayOfYear(const DateParts& inDate);
/// From 1. The days around New Year can lie in a week of the other year.
std::int32_t GetWeekOfYear(const DateParts& inDate, const WeekRule& inRule);

/// Whole seconds since midnight, and the time of day that many seconds, of any number, after a midnight.
std::int64_t GetSecondOfDay(TimeEncoded inTime);
TimeEncoded GetTimeFromSeconds(std::int64_t inSeconds);

/// Whole seconds since kUnixEpoch.
std::int64_t ToEpochSeconds(DateTimeEncoded inMoment);

/// The moment inCount steps later, or earlier for a negative count.
std::optional<DateTimeEncoded> AddSeconds(DateTimeEncoded inMoment, std::int64_t inCount,
                                          std::int64_t inSecondsPerStep = 1);
std::optional<DateTimeEncoded> AddDays(DateTimeEncoded inMoment, std::int64_t inCount);

/// A day that the new month lacks becomes its last.
std::optional<DateTimeEncoded> AddMonths(DateTimeEncoded inMoment, std::int64_t inCount,
                                         std::int64_t inMonthsPerStep = 1);

}  // namespace ork
