/*
 * Converts between calendar dates and counts of days or seconds with integer arithmetic alone.
 * DaysFromCivil and FromDays undo each other, and the steps by seconds, months and days rest on
 * them and on a division that rounds down, so numbers below zero need no case of their own.
 */
#include "tests/Support/CivilCalendar.h"

#include <algorithm>
#include <array>

namespace ork::test::civil {

std::int64_t FloorDiv(std::int64_t inNumber, std::int64_t inDivisor) {
    // C++ division cuts toward zero: -1 / 400 is 0, and the correction makes it -1.
    return inNumber / inDivisor - (inNumber % inDivisor != 0 && (inNumber < 0) != (inDivisor < 0));
}

std::int64_t FloorMod(std::int64_t inNumber, std::int64_t inDivisor) {
    return inNumber - FloorDiv(inNumber, inDivisor) * inDivisor;
}

std::int64_t DaysFromCivil(std::int64_t inYear, int inMonth, int inDay) {
    // Years are counted from March, so a leap day comes last and January and February belong to
    // the year before.
    const std::int64_t year = inMonth <= 2 ? inYear - 1 : inYear;
    const std::int64_t era = FloorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (inMonth + (inMonth > 2 ? -3 : 9)) + 2) / 5 + inDay - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1970-01-01 has era 4 and dayOfEra 135080: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

Moment FromDays(std::int64_t inDays) {
    const std::int64_t days = inDays + 719468;
    const std::int64_t era = FloorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    // Taking out the leap days keeps the era's last day in year 399: (146096 - 100 + 4 - 1) / 365
    // = 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const auto year = static_cast<std::int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

bool IsLeap(std::int64_t inYear) {
    return inYear % 4 == 0 && (inYear % 100 != 0 || inYear % 400 == 0);
}

int DaysInMonth(std::int64_t inYear, int inMonth) {
    constexpr std::array<int, 12> kLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // inMonth must be 1 to 12, as it indexes the array unchecked.
    return inMonth == 2 && IsLeap(inYear) ? 29 : kLengths[static_cast<std::size_t>(inMonth - 1)];
}

std::int64_t Seconds(const Moment& inAt) {
    return inAt.Days() * kSecondsPerDay + inAt.SecondOfDay();
}

Moment FromSeconds(std::int64_t inSeconds, int inMillisecond) {
    Moment at = FromDays(FloorDiv(inSeconds, kSecondsPerDay));
    // For -1 second the day is -1 and this is 86399, so 1969-12-31 23:59:59.
    const std::int64_t ofDay = FloorMod(inSeconds, kSecondsPerDay);
    at.hour = static_cast<int>(ofDay / 3600);
    at.minute = static_cast<int>(ofDay / 60 % 60);
    at.second = static_cast<int>(ofDay % 60);
    at.millisecond = inMillisecond;
    return at;
}

Moment AddMonths(const Moment& inAt, std::int64_t inMonths) {
    // Months are counted from 0 so that division splits them: January 2024 less one month is
    // 24287, which gives 2023 and 11, December.
    const std::int64_t months = inAt.year * 12LL + inAt.month - 1 + inMonths;
    Moment at = inAt;
    at.year = static_cast<std::int32_t>(FloorDiv(months, 12));
    at.month = static_cast<int>(FloorMod(months, 12)) + 1;
    at.day = std::min(inAt.day, DaysInMonth(at.year, at.month));
    return at;
}

Moment AddDays(const Moment& inAt, std::int64_t inDays) {
    Moment at = FromDays(inAt.Days() + inDays);
    at.hour = inAt.hour;
    at.minute = inAt.minute;
    at.second = inAt.second;
    at.millisecond = inAt.millisecond;
    return at;
}

}  // namespace ork::test::civil
