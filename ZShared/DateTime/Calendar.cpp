/*
 * Does date arithmetic by turning a date into a day count or a moment into milliseconds, working
 * on that number and decoding it again. AddMonths works on year and month instead, as months
 * differ in length. Both AddSeconds and AddMonths bound the distance before multiplying and check
 * the resulting date afterwards.
 */
#include "ZShared/DateTime/Calendar.h"

#include <algorithm>

namespace ork {
namespace {

/// The day whose GetDaysCount is 0 was a Saturday.
constexpr std::int32_t kDayOfWeekOfDayZero = 6;

constexpr std::int64_t kYearCount = kMaxYear - kMinYear + 1;
constexpr std::int64_t kMaxDaysPerYear = 366;

/// The remainder that is never negative.
template <class Integer>
constexpr Integer Modulo(Integer inNumber, Integer inDivisor) {
    // The remainder takes the sign of the number: -1 % 7 is -1, which adding 7 turns into 6. The
    // second % undoes the addition for the others.
    return (inNumber % inDivisor + inDivisor) % inDivisor;
}

/// Whether that many steps are no longer than the span. It keeps the arithmetic from overflowing.
constexpr bool StaysWithin(std::int64_t inSpan, std::int64_t inCount, std::int64_t inStep) {
    // inStep must be positive. A span of 100 with a step of 30 allows counts from -3 to 3.
    return inCount >= -inSpan / inStep && inCount <= inSpan / inStep;
}

}  // namespace

std::int32_t GetDayOfWeek(const DateParts& inDate) {
    return Modulo(GetDaysCount(inDate) + kDayOfWeekOfDayZero, kDaysPerWeek);
}

std::int32_t GetDaysIntoWeek(const DateParts& inDate, const WeekRule& inRule) {
    return Modulo(GetDayOfWeek(inDate) - inRule.firstDay, kDaysPerWeek);
}

std::int32_t GetDayOfYear(const DateParts& inDate) {
    return GetDaysCount(inDate) - GetDaysCount({inDate.year, 1, 1}) + 1;
}

std::int32_t GetWeekOfYear(const DateParts& inDate, const WeekRule& inRule) {
    // A week belongs to the year that holds its last minDaysInFirstWeek days, so the first of those decides.
    const std::int32_t nextWeek = GetDaysCount(inDate) - GetDaysIntoWeek(inDate, inRule) + kDaysPerWeek;
    // With weeks from Monday and a minimum of 4, the week of 2021-01-01 ends before January 4, so
    // December 31 decides: day 366 of 2020 gives 365 / 7 + 1, week 53.
    const DateParts deciding = GetDateFromDaysCount(nextWeek - inRule.minDaysInFirstWeek);
    return (GetDayOfYear(deciding) - 1) / kDaysPerWeek + 1;
}

std::int64_t GetSecondOfDay(TimeEncoded inTime) {
    const TimeParts time = DecodeTime(inTime);
    return time.hours * kSecondsPerHour + time.minutes * kSecondsPerMinute + time.seconds;
}

TimeEncoded GetTimeFromSeconds(std::int64_t inSeconds) {
    return TimeOf(FromEpochMilliseconds(inSeconds % kSecondsPerDay * kMillisecondsPerSecond));
}

std::int64_t ToEpochSeconds(DateTimeEncoded inMoment) {
    // Dividing at midnight is exact, so moments before 1970 round down too: half a second before
    // the epoch gives -86400 + 86399 = -1.
    const std::int64_t midnight = ToEpochMilliseconds(EncodeDateTime(DateOf(inMoment), 0));
    return midnight / kMillisecondsPerSecond + GetSecondOfDay(TimeOf(inMoment));
}

std::optional<DateTimeEncoded> AddSeconds(DateTimeEncoded inMoment, std::int64_t inCount,
                                          std::int64_t inSecondsPerStep) {
    if (!StaysWithin(kYearCount * kMaxDaysPerYear * kSecondsPerDay, inCount, inSecondsPerStep)) {
        return std::nullopt;
    }
    const std::int64_t distance = inCount * inSecondsPerStep * kMillisecondsPerSecond;
    const DateTimeEncoded moved = FromEpochMilliseconds(ToEpochMilliseconds(inMoment) + distance);
    return CheckDateValueLimits(DecodeDate(DateOf(moved))) ? std::optional(moved) : std::nullopt;
}

std::optional<DateTimeEncoded> AddDays(DateTimeEncoded inMoment, std::int64_t inCount) {
    return AddSeconds(inMoment, inCount, kSecondsPerDay);
}

std::optional<DateTimeEncoded> AddMonths(DateTimeEncoded inMoment, std::int64_t inCount,
                                         std::int64_t inMonthsPerStep) {
    if (!StaysWithin(kYearCount * kMonthsPerYear, inCount, inMonthsPerStep)) {
        return std::nullopt;
    }
    DateParts date = DecodeDate(DateOf(inMoment));
    const auto monthsFromJanuary = static_cast<std::int32_t>(date.month - 1 + inCount * inMonthsPerStep);
    const std::int32_t monthsIntoYear = Modulo(monthsFromJanuary, kMonthsPerYear);
    // Taking the months into the year off first makes the division exact for negative numbers. Two
    // months before 2024-01-31 is month -2: 10 months into the year before, so November 2023,
    // whose day becomes 30.
    date.year += (monthsFromJanuary - monthsIntoYear) / kMonthsPerYear;
    date.month = monthsIntoYear + 1;
    date.day = std::min(date.day, GetDaysInMonth(date.year, date.month));
    if (!CheckDateValueLimits(date)) {
        return std::nullopt;
    }
    return EncodeDateTime(EncodeDate(date), TimeOf(inMoment));
}

}  // namespace ork
