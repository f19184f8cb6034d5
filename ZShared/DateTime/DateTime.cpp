/*
 * Converts between calendar dates, day counts, Julian dates and milliseconds since 1970.
 * GetDaysCount and GetDateFromDaysCount are inverses, and the epoch conversions build on them,
 * adding or splitting off the time of day. Divisions that may meet a negative number round down,
 * so dates before the epoch or before an era follow the same rules as later ones. No time zone
 * enters except where the platform clock supplies local time.
 */
#include "ZShared/DateTime/DateTime.h"

#include "ZShared/Platform/Clock.h"

namespace ork {

namespace {

constexpr std::int64_t kDaysCountOfEpoch = 719528;
// It ends in a half because Julian days begin at noon: 2000-01-01 12:00 is 10957.5 days later,
// 2451545.0.
constexpr double kJulianDateOfEpoch = 2440587.5;

// The day counts treat a year as beginning in March, which puts the leap day at its end. The calendar then
// repeats in eras of 400 years.
constexpr std::int64_t kDaysPerEra = 146097;
constexpr std::int64_t kDaysCountOfFirstMarch = 60;

// Plain division rounds towards zero and would put year -1 in era 0; this gives era -1. The
// divisor must be positive.
constexpr std::int64_t FloorDivide(std::int64_t inNumber, std::int64_t inDivisor) {
    return inNumber / inDivisor - (inNumber % inDivisor < 0 ? 1 : 0);
}

// The leap day of the era's 400th year needs no term: it is the era's very last day, after the
// start of year 399.
constexpr std::int64_t GetDaysBeforeYear(std::int64_t inYearOfEra) {
    return inYearOfEra * 365 + inYearOfEra / 4 - inYearOfEra / 100;
}

// From March, month lengths repeat as 31, 30, 31, 30, 31, which is 153 days in five months. The
// results run 0, 31, 61, 92, 122, 153.
constexpr std::int64_t GetDaysBeforeMonth(std::int64_t inMonthsFromMarch) {
    return (153 * inMonthsFromMarch + 2) / 5;
}

std::int64_t GetMillisecondsOfDay(const TimeParts& inTime) {
    return ((inTime.hours * std::int64_t{60} + inTime.minutes) * 60 + inTime.seconds) * 1000 +
           inTime.milliseconds;
}

DateTimeEncoded Encode(const LocalTime& inTime) {
    return EncodeDateTime({inTime.year, inTime.month, inTime.day},
                          {inTime.hour, inTime.minute, inTime.second, inTime.millisecond});
}

}  // namespace

bool IsLeapYear(std::int32_t inYear) {
    return inYear % 4 == 0 && (inYear % 100 != 0 || inYear % 400 == 0);
}

std::int32_t GetDaysInMonth(std::int32_t inYear, std::int32_t inMonth) {
    static constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The 0 makes CheckDateValueLimits refuse every day of such a month.
    if (inMonth < 1 || inMonth > 12) {
        return 0;
    }
    return kDays[inMonth - 1] + (inMonth == 2 && IsLeapYear(inYear) ? 1 : 0);
}

bool CheckDateValueLimits(const DateParts& inDate) {
    return inDate.year >= kMinYear && inDate.year <= kMaxYear && inDate.day >= 1 &&
           inDate.day <= GetDaysInMonth(inDate.year, inDate.month);
}

bool CheckTimeValueLimits(const TimeParts& inTime) {
    const auto isBelow = [](std::int32_t inPart, std::int32_t inLimit) {
        return inPart >= 0 && inPart < inLimit;
    };
    return isBelow(inTime.hours, 24) && isBelow(inTime.minutes, 60) && isBelow(inTime.seconds, 60) &&
           isBelow(inTime.milliseconds, 1000);
}

std::int32_t GetDaysCount(const DateParts& inDate) {
    // Counts months from March of year 0, so January and February fall in the year before:
    // 2024-02-29 is month 11 of year 2023, its last day.
    const std::int64_t months = inDate.year * std::int64_t{12} + inDate.month - 3;
    const std::int64_t year = FloorDivide(months, 12);
    const std::int64_t era = FloorDivide(year, 400);
    const std::int64_t dayOfYear = GetDaysBeforeMonth(months - year * 12) + inDate.day - 1;
    return static_cast<std::int32_t>(kDaysCountOfFirstMarch + era * kDaysPerEra +
                                     GetDaysBeforeYear(year - era * 400) + dayOfYear);
}

DateParts GetDateFromDaysCount(std::int32_t inDays) {
    const std::int64_t days = inDays - kDaysCountOfFirstMarch;
    const std::int64_t era = FloorDivide(days, kDaysPerEra);
    const std::int64_t dayOfEra = days - era * kDaysPerEra;
    // Removes the leap days so that dividing by 365 gives the year. The last term matters on day
    // 146096 alone: 100 - 4 + 1 leaves 145999, year 399, where 146000 would give year 400.
    const std::int64_t leapDays = dayOfEra / 1460 - dayOfEra / 36524 + dayOfEra / (kDaysPerEra - 1);
    const std::int64_t yearOfEra = (dayOfEra - leapDays) / 365;
    const std::int64_t dayOfYear = dayOfEra - GetDaysBeforeYear(yearOfEra);
    const std::int64_t monthsFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t month = (monthsFromMarch + 2) % 12 + 1;
    return {.year = static_cast<std::int32_t>(era * 400 + yearOfEra + (month <= 2 ? 1 : 0)),
            .month = static_cast<std::int32_t>(month),
            .day = static_cast<std::int32_t>(dayOfYear - GetDaysBeforeMonth(monthsFromMarch) + 1)};
}

double GetJDate(const DateParts& inDate, const TimeParts& inTime) {
    const double dayFraction = static_cast<double>(GetMillisecondsOfDay(inTime)) / kMillisecondsPerDay;
    return kJulianDateOfEpoch + static_cast<double>(GetDaysCount(inDate) - kDaysCountOfEpoch) + dayFraction;
}

std::int64_t ToEpochMilliseconds(DateTimeEncoded inDateTime) {
    const std::int64_t days = GetDaysCount(DecodeDate(DateOf(inDateTime))) - kDaysCountOfEpoch;
    return days * kMillisecondsPerDay + GetMillisecondsOfDay(DecodeTime(TimeOf(inDateTime)));
}

DateTimeEncoded FromEpochMilliseconds(std::int64_t inMilliseconds) {
    const std::int64_t days = FloorDivide(inMilliseconds, kMillisecondsPerDay);
    // Must round down as the days do: -1 is day -1 with 86399999 left, 23:59:59.999 on 1969-12-31.
    const auto time = static_cast<std::int32_t>((inMilliseconds % kMillisecondsPerDay + kMillisecondsPerDay) %
                                                kMillisecondsPerDay);
    return EncodeDateTime(GetDateFromDaysCount(static_cast<std::int32_t>(days + kDaysCountOfEpoch)),
                          {time / 3'600'000, time / 60'000 % 60, time / 1000 % 60, time % 1000});
}

DateTimeEncoded ToLocalDateTime(std::int64_t inUtcMilliseconds) {
    return Encode(GetLocalTime(inUtcMilliseconds));
}

DateTimeEncoded GetCurrentDateTime() {
    return Encode(GetLocalTime());
}

}  // namespace ork
