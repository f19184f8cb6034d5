#include <unicode/ucal.h>

#include <array>
#include <random>

#include "ZShared/DateTime/CalendarFacilities.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Unicode/IcuSupport.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

/// Runs in a zone with daylight saving, so that hours cross the days that lack one or have one twice.
class EventCalendar : public KernelTest {
protected:
    EventCalendar() {
        UErrorCode status = U_ZERO_ERROR;
        ucal_getDefaultTimeZone(mOriginalZone.data(), mOriginalZone.size(), &status);
        ucal_setDefaultTimeZone(u"Europe/Berlin", &status);
    }
    ~EventCalendar() override {
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(mOriginalZone.data(), &status);
    }

    std::array<UChar, 100> mOriginalZone{};
};

DateTimeEncoded At(DateParts inDate, TimeParts inTime = {}) {
    return EncodeDateTime(inDate, inTime);
}

/// The plain model: the runs one at a time, each counted from the start. Days and longer move the date at
/// noon, where no change of the clocks falls, and then take the start's time of day; hours and shorter add
/// to the start's instant.
DateTimeEncoded RunByRun(DateTimeEncoded inAfter, DateTimeEncoded inStart, std::uint16_t inCount,
                         UCalendarDateFields inField) {
    UErrorCode status = U_ZERO_ERROR;
    const IcuHandle<UCalendar, ucal_close> calendar(ucal_open(nullptr, -1, "en", UCAL_GREGORIAN, &status));
    const DateParts date = DecodeDate(DateOf(inStart));
    const TimeParts time = DecodeTime(TimeOf(inStart));
    const auto field = [&](UCalendarDateFields inWhich) {
        return ucal_get(calendar.get(), inWhich, &status);
    };
    const bool isElapsed = inField == UCAL_HOUR_OF_DAY || inField == UCAL_MINUTE || inField == UCAL_SECOND;
    DateTimeEncoded candidate = 0;
    for (std::int32_t steps = 1; candidate < inAfter && U_SUCCESS(status); ++steps) {
        if (isElapsed) {
            ucal_setDateTime(calendar.get(), date.year, date.month - 1, date.day, time.hours, time.minutes,
                             time.seconds, &status);
            ucal_add(calendar.get(), inField, steps * inCount, &status);
        } else {
            ucal_setDateTime(calendar.get(), date.year, date.month - 1, date.day, 12, 0, 0, &status);
            ucal_add(calendar.get(), inField, steps * inCount, &status);
            ucal_setDateTime(calendar.get(), field(UCAL_YEAR), field(UCAL_MONTH), field(UCAL_DATE),
                             time.hours, time.minutes, time.seconds, &status);
        }
        candidate = At({field(UCAL_YEAR), field(UCAL_MONTH) + 1, field(UCAL_DATE)},
                       {field(UCAL_HOUR_OF_DAY), field(UCAL_MINUTE), field(UCAL_SECOND)});
    }
    return candidate;
}

TEST_F(EventCalendar, AgreesWithRunsOneAtATime) {
    struct Unit {
        ETimeIntervalType type;
        UCalendarDateFields field;
        std::uint16_t largestCount;
    };
    constexpr Unit kUnits[] = {
        {ETimeIntervalType::kSecond, UCAL_SECOND, 90},    {ETimeIntervalType::kMinute, UCAL_MINUTE, 90},
        {ETimeIntervalType::kHour, UCAL_HOUR_OF_DAY, 30}, {ETimeIntervalType::kDay, UCAL_DATE, 40},
        {ETimeIntervalType::kWeek, UCAL_WEEK_OF_YEAR, 5}, {ETimeIntervalType::kMonth, UCAL_MONTH, 14},
        {ETimeIntervalType::kYear, UCAL_YEAR, 3}};
    std::mt19937 random(31);
    CalendarFacilities calendar;
    for (int round = 0; round < 400; ++round) {
        const Unit& unit = kUnits[round % std::size(kUnits)];
        // Starts in the months of the changes of 2024 (31 March and 27 October), some at an hour that one of
        // those days lacks.
        const int day = static_cast<int>(random() % 31) + 1;
        const int month = (round % 2 == 0) ? 3 : 10;
        const DateTimeEncoded start =
            At({2024, month, day}, {static_cast<int>(random() % 24), static_cast<int>(random() % 60), 30});
        const auto count = static_cast<std::uint16_t>(random() % unit.largestCount + 1);
        // The seconds' bound lies near, the others' up to some steps away.
        const std::int64_t spanSeconds = unit.type == ETimeIntervalType::kSecond ? 20'000 : 40'000'000;
        const DateTimeEncoded after = FromEpochMilliseconds(
            ToEpochMilliseconds(start) + static_cast<std::int64_t>(random() % spanSeconds) * 1000);
        EXPECT_EQ(calendar.GetSoonestDateTime(after, start, count, unit.type),
                  RunByRun(after, start, count, unit.field))
            << "round " << round;
    }
}

TEST_F(EventCalendar, FindsTheSoonestRun) {
    CalendarFacilities calendar;
    const DateTimeEncoded newYear = At({2024, 1, 1});
    struct Case {
        DateTimeEncoded after, start;
        std::uint16_t count;
        ETimeIntervalType unit;
        DateTimeEncoded expected;
    };
    const Case cases[] = {
        {newYear, newYear, 1, ETimeIntervalType::kMinute, At({2024, 1, 1}, {0, 1})},
        // A start after the bound still takes a step.
        {newYear, At({2024, 2, 1}), 1, ETimeIntervalType::kDay, At({2024, 2, 2})},
        // Without a unit or count: the start, unless it is past.
        {newYear, At({2024, 2, 1}), 0, ETimeIntervalType::kNone, At({2024, 2, 1})},
        {At({2024, 3, 1}), At({2024, 2, 1}), 0, ETimeIntervalType::kNone, kNeverDateTime},
        {At({2024, 3, 1}), At({2024, 2, 1}), 0, ETimeIntervalType::kDay, kNeverDateTime},
        {0, newYear, 1, ETimeIntervalType::kDay, kNeverDateTime},
        // A day that a month lacks is its last, for that month alone.
        {At({2024, 2, 1}), At({2024, 1, 31}), 1, ETimeIntervalType::kMonth, At({2024, 2, 29})},
        {At({2024, 3, 1}), At({2024, 1, 31}), 1, ETimeIntervalType::kMonth, At({2024, 3, 31})},
        {At({2027, 3, 1}), At({2024, 2, 29}, {9}), 1, ETimeIntervalType::kYear, At({2028, 2, 29}, {9})},
        // The day that lacks 02:30 runs an hour later, and the days after at 02:30 again.
        {At({2024, 3, 31}), At({2024, 3, 30}, {2, 30}), 1, ETimeIntervalType::kDay,
         At({2024, 3, 31}, {3, 30})},
        {At({2024, 4, 1}), At({2024, 3, 30}, {2, 30}), 1, ETimeIntervalType::kDay, At({2024, 4, 1}, {2, 30})},
        // A start at an hour that its own day lacks runs at that hour on the days after.
        {At({2024, 4, 1}), At({2024, 3, 31}, {2, 30}), 1, ETimeIntervalType::kDay, At({2024, 4, 1}, {2, 30})},
        {At({2024, 5, 1}), At({2024, 3, 31}, {2, 30}), 1, ETimeIntervalType::kMonth,
         At({2024, 5, 31}, {2, 30})},
        {At({2024, 4, 1}), At({2024, 3, 24}, {2, 30}), 1, ETimeIntervalType::kWeek,
         At({2024, 4, 7}, {2, 30})},
        {newYear, At({2023, 12, 31}, {1, 2, 3, 456}), 1, ETimeIntervalType::kWeek,
         At({2024, 1, 7}, {1, 2, 3})},
        // The calendar is Gregorian before its reform too, and the year before 1 is 0, a leap year.
        {At({1582, 10, 4}, {12}), At({1582, 10, 1}), 1, ETimeIntervalType::kDay, At({1582, 10, 5})},
        {At({1500, 2, 28}, {13}), At({1500, 2, 27}, {12}), 1, ETimeIntervalType::kDay,
         At({1500, 3, 1}, {12})},
        {At({1400, 1, 1}), At({1300, 1, 1}), 1, ETimeIntervalType::kHour, At({1400, 1, 1})},
        {At({0, 2, 28}, {1}), At({0, 2, 28}), 1, ETimeIntervalType::kDay, At({0, 2, 29})},
        {At({0, 12, 31}, {23, 30}), At({0, 12, 31}, {22}), 1, ETimeIntervalType::kHour, At({1, 1, 1})},
        // Nothing runs after the last second of the calendar, whatever the unit.
        {At({9999, 12, 28}), At({9999, 12, 20}, {21, 20, 59}), 1, ETimeIntervalType::kWeek, kNeverDateTime},
        {At({9999, 12, 31}, {23, 59, 59}), At({9999, 12, 31}, {23, 59, 58}), 1, ETimeIntervalType::kSecond,
         At({9999, 12, 31}, {23, 59, 59})},
        {At({9999, 12, 31}, {23, 59, 59, 500}), At({9999, 12, 31}, {23, 59, 58}), 1,
         ETimeIntervalType::kSecond, kNeverDateTime},
        {At({9999, 1, 1}), At({9998, 2, 28}), 1, ETimeIntervalType::kYear, At({9999, 2, 28})},
        {At({9999, 3, 1}), At({9998, 2, 28}), 1, ETimeIntervalType::kYear, kNeverDateTime},
        // Every second since 2000: one jump, not seven hundred million steps.
        {At({2024, 6, 1}, {12, 0, 0, 500}), At({2000, 1, 1}), 1, ETimeIntervalType::kSecond,
         At({2024, 6, 1}, {12, 0, 1})},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(calendar.GetSoonestDateTime(test.after, test.start, test.count, test.unit), test.expected)
            << &test - cases;
    }
    EXPECT_EQ(calendar.Add_AsSeconds(At({2024, 12, 31}, {23, 59, 30}), 45), "2025-01-01 00:00:15:000");
    EXPECT_EQ(calendar.Add_Seconds(At({2024, 12, 31}, {23, 59, 30}), 45), 15u);

    // A copy has a calendar of its own.
    CalendarFacilities copy = calendar;
    EXPECT_EQ(copy.GetSoonestDateTime(newYear, newYear, 2, ETimeIntervalType::kHour), At({2024, 1, 1}, {2}));
}

}  // namespace
}  // namespace ork::test
