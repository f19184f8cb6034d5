#pragma once

#include <cstdint>

/// A plain model of the proleptic Gregorian calendar, for the generated tests that hold dates against one.
/// Nothing here uses a library of dates: days are counted by the civil-from-days algorithm.
namespace ork::test::civil {

inline constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t FloorDiv(std::int64_t inNumber, std::int64_t inDivisor);
std::int64_t FloorMod(std::int64_t inNumber, std::int64_t inDivisor);

/// Days since 1970-01-01, and back.
std::int64_t DaysFromCivil(std::int64_t inYear, int inMonth, int inDay);

struct Moment {
    std::int32_t year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    std::int64_t Days() const { return DaysFromCivil(year, month, day); }
    std::int64_t SecondOfDay() const { return (hour * 60 + minute) * 60 + second; }
    auto operator<=>(const Moment&) const = default;
};

Moment FromDays(std::int64_t inDays);
bool IsLeap(std::int64_t inYear);
int DaysInMonth(std::int64_t inYear, int inMonth);

/// Seconds since 1970-01-01 00:00:00 of the moment's wall clock, without its milliseconds, and back.
std::int64_t Seconds(const Moment& inAt);
Moment FromSeconds(std::int64_t inSeconds, int inMillisecond = 0);

/// The same time of day that many months or days later; a day that the month lacks becomes its last.
Moment AddMonths(const Moment& inAt, std::int64_t inMonths);
Moment AddDays(const Moment& inAt, std::int64_t inDays);

}  // namespace ork::test::civil
