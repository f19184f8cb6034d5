#include "ZShared/DateTime/CalendarFacilities.h"

#include <algorithm>
#include <cstdio>

#include "ZShared/Unicode/I_Locale.h"
#include "ZShared/Unicode/IcuI18nFunctions.h"

namespace ork {
namespace {

/// The field of the ICU calendar that a unit adds to; none for kNone.
std::optional<UCalendarDateFields> FieldOf(ETimeIntervalType inUnit) {
    switch (inUnit) {
        case ETimeIntervalType::kYear: return UCAL_YEAR;
        case ETimeIntervalType::kMonth: return UCAL_MONTH;
        case ETimeIntervalType::kWeek: return UCAL_WEEK_OF_YEAR;
        case ETimeIntervalType::kDay: return UCAL_DATE;
        case ETimeIntervalType::kHour: return UCAL_HOUR_OF_DAY;
        case ETimeIntervalType::kMinute: return UCAL_MINUTE;
        case ETimeIntervalType::kSecond: return UCAL_SECOND;
        case ETimeIntervalType::kNone: break;
    }
    return std::nullopt;
}

/// Elapsed time, the same whatever the date: many steps can be taken as one.
std::optional<std::int64_t> SecondsPerStep(ETimeIntervalType inUnit) {
    switch (inUnit) {
        case ETimeIntervalType::kHour: return 3600;
        case ETimeIntervalType::kMinute: return 60;
        case ETimeIntervalType::kSecond: return 1;
        default: return std::nullopt;
    }
}

std::int64_t FloorDivide(std::int64_t inNumber, std::int64_t inDivisor) {
    return inNumber / inDivisor - (inNumber % inDivisor < 0 ? 1 : 0);
}

/// ICU's earliest instant: a calendar that changes to the Gregorian rules then is Gregorian throughout.
constexpr UDate kEarliestInstant = -184303902528000000.0;

/// ICU adds at most a 32-bit amount at once.
constexpr std::int64_t kLargestAdd = INT32_MAX;

/// A run after the last second of the calendar cannot be stored or shown: there is none.
constexpr DateTimeEncoded kLastDateTime = EncodeDateTime({kMaxYear, 12, 31}, {23, 59, 59, 0});

/// The date that many days, weeks, months or years after inDate; a day that the month lacks becomes its last.
/// A date after the year 9999 is the first day of 10000.
DateParts MovedDate(const DateParts& inDate, std::int64_t inAmount, ETimeIntervalType inUnit) {
    constexpr DateParts kBeyond = {kMaxYear + 1, 1, 1};
    if (inUnit == ETimeIntervalType::kDay || inUnit == ETimeIntervalType::kWeek) {
        const std::int64_t days =
            GetDaysCount(inDate) + inAmount * (inUnit == ETimeIntervalType::kWeek ? 7 : 1);
        return days > GetDaysCount({kMaxYear, 12, 31})
                   ? kBeyond
                   : GetDateFromDaysCount(static_cast<std::int32_t>(days));
    }
    const std::int64_t months = inDate.year * std::int64_t{12} + inDate.month - 1 +
                                inAmount * (inUnit == ETimeIntervalType::kYear ? 12 : 1);
    if (months >= (kMaxYear + 1) * std::int64_t{12}) {
        return kBeyond;
    }
    DateParts moved = {static_cast<std::int32_t>(FloorDivide(months, 12)),
                       static_cast<std::int32_t>(months - FloorDivide(months, 12) * 12 + 1), 1};
    moved.day = std::min(inDate.day, GetDaysInMonth(moved.year, moved.month));
    return moved;
}

}  // namespace

struct CalendarFacilities::Calendar {
    Calendar() {
        UErrorCode status = U_ZERO_ERROR;
        handle.reset(IcuI18n().ucal_open(nullptr, -1, GetDefaultLocaleName(), UCAL_GREGORIAN, &status));
        if (U_SUCCESS(status)) {
            // Dates are proleptic Gregorian, as everywhere else: no Julian calendar before October 1582.
            IcuI18n().ucal_setGregorianChange(handle.get(), kEarliestInstant, &status);
        }
        if (U_FAILURE(status)) {
            handle.reset();
        }
    }

    IcuI18nHandle<UCalendar, &IcuI18nFunctions::ucal_close> handle;
};

CalendarFacilities::CalendarFacilities() : mCalendar(std::make_unique<Calendar>()) {}

CalendarFacilities::CalendarFacilities(const CalendarFacilities& inOther)
    : mCalendar(std::make_unique<Calendar>()), mStatus(inOther.mStatus) {}

CalendarFacilities& CalendarFacilities::operator=(const CalendarFacilities& inOther) {
    mStatus = inOther.mStatus;
    return *this;
}

CalendarFacilities::~CalendarFacilities() = default;

bool CalendarFacilities::Load(DateTimeEncoded inDateTime) {
    mStatus = U_ZERO_ERROR;
    if (!mCalendar->handle) {
        mStatus = U_INTERNAL_PROGRAM_ERROR;
        return false;
    }
    const DateParts date = DecodeDate(DateOf(inDateTime));
    const TimeParts time = DecodeTime(TimeOf(inDateTime));
    auto status = static_cast<UErrorCode>(mStatus);
    IcuI18n().ucal_setDateTime(mCalendar->handle.get(), date.year, date.month - 1, date.day, time.hours,
                               time.minutes, time.seconds, &status);
    // The year of the era would count the years before 1 backwards: the year 0 is 1 BC.
    IcuI18n().ucal_set(mCalendar->handle.get(), UCAL_EXTENDED_YEAR, date.year);
    mStatus = status;
    return U_SUCCESS(status);
}

bool CalendarFacilities::Add(ETimeIntervalType inUnit, std::int32_t inAmount) {
    const auto field = FieldOf(inUnit);
    if (!field) {
        return false;
    }
    auto status = U_ZERO_ERROR;
    IcuI18n().ucal_add(mCalendar->handle.get(), *field, inAmount, &status);
    mStatus = status;
    return U_SUCCESS(status);
}

bool CalendarFacilities::Read(DateTimeEncoded& outDateTime) {
    const IcuI18nFunctions& icu = IcuI18n();
    UCalendar* calendar = mCalendar->handle.get();
    auto status = U_ZERO_ERROR;
    const std::int32_t hour = icu.ucal_get(calendar, UCAL_HOUR_OF_DAY, &status);
    const std::int32_t minute = icu.ucal_get(calendar, UCAL_MINUTE, &status);
    const std::int32_t second = icu.ucal_get(calendar, UCAL_SECOND, &status);
    const std::int32_t year = icu.ucal_get(calendar, UCAL_EXTENDED_YEAR, &status);
    const std::int32_t month = icu.ucal_get(calendar, UCAL_MONTH, &status);
    const std::int32_t day = icu.ucal_get(calendar, UCAL_DATE, &status);
    mStatus = status;
    if (U_FAILURE(status)) {
        return false;
    }
    outDateTime = EncodeDateTime({year, month + 1, day}, {hour, minute, second, 0});
    return true;
}

std::optional<std::int64_t> CalendarFacilities::ElapsedSeconds(DateTimeEncoded inFrom, DateTimeEncoded inTo) {
    const IcuI18nFunctions& icu = IcuI18n();
    UCalendar* calendar = mCalendar->handle.get();
    auto status = U_ZERO_ERROR;
    // The earliest instant that inTo can stand for, so that the jump stays short of the first step that
    // reaches it: a wall time that a change of the clocks skips counts from the change, and one that
    // it repeats from its first occurrence.
    icu.ucal_setAttribute(calendar, UCAL_REPEATED_WALL_TIME, UCAL_WALLTIME_FIRST);
    icu.ucal_setAttribute(calendar, UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_NEXT_VALID);
    const bool isLoaded = Load(inTo);
    const UDate to = icu.ucal_getMillis(calendar, &status);
    icu.ucal_setAttribute(calendar, UCAL_REPEATED_WALL_TIME, UCAL_WALLTIME_LAST);
    icu.ucal_setAttribute(calendar, UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_LAST);
    if (!isLoaded || !Load(inFrom)) {
        return std::nullopt;
    }
    const UDate from = icu.ucal_getMillis(calendar, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>((to - from) / 1000);
}

String CalendarFacilities::Add_AsSeconds(DateTimeEncoded inDateTime, std::int32_t inSeconds) {
    DateTimeEncoded result = 0;
    if (!Load(inDateTime) || !Add(ETimeIntervalType::kSecond, inSeconds) || !Read(result)) {
        return {};
    }
    const DateParts date = DecodeDate(DateOf(result));
    const TimeParts time = DecodeTime(TimeOf(result));
    char text[48];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d:000", date.year, date.month, date.day,
                  time.hours, time.minutes, time.seconds);
    return String(text);
}

std::uint32_t CalendarFacilities::Add_Seconds(DateTimeEncoded inDateTime, std::int32_t inSeconds) {
    DateTimeEncoded result = 0;
    if (!Load(inDateTime) || !Add(ETimeIntervalType::kSecond, inSeconds) || !Read(result)) {
        return 0;
    }
    const TimeParts time = DecodeTime(TimeOf(result));
    return static_cast<std::uint32_t>((time.hours * 60 + time.minutes) * 60 + time.seconds);
}

std::int64_t CalendarFacilities::StepsBefore(DateTimeEncoded inAfter, DateTimeEncoded inStart,
                                             std::uint16_t inCount, ETimeIntervalType inUnit) {
    const std::int64_t count = inCount;
    if (const auto stepSeconds = SecondsPerStep(inUnit)) {
        // Elapsed time up to the earliest instant that inAfter stands for: no run before it reaches inAfter.
        const auto gap = ElapsedSeconds(inStart, inAfter);
        return std::max<std::int64_t>(1, gap ? *gap / (*stepSeconds * count) : 1);
    }
    // Whole days or months short of inAfter's, less one step, so that the run that they give lies before it.
    const DateParts start = DecodeDate(DateOf(inStart));
    const DateParts after = DecodeDate(DateOf(inAfter));
    switch (inUnit) {
        case ETimeIntervalType::kDay:
        case ETimeIntervalType::kWeek: {
            const std::int64_t days = GetDaysCount(after) - GetDaysCount(start);
            return std::max<std::int64_t>(1,
                                          days / (count * (inUnit == ETimeIntervalType::kWeek ? 7 : 1)) - 1);
        }
        default: {
            const std::int64_t months =
                (after.year - start.year) * std::int64_t{12} + after.month - start.month;
            return std::max<std::int64_t>(
                1, months / (count * (inUnit == ETimeIntervalType::kYear ? 12 : 1)) - 1);
        }
    }
}

bool CalendarFacilities::LoadRun(DateTimeEncoded inStart, std::int64_t inAmount, ETimeIntervalType inUnit) {
    if (!SecondsPerStep(inUnit)) {
        // The date moves on the calendar and the start's time of day stays as it was written: a start at an
        // hour that a change of the clocks skips on its own day would otherwise lend its later runs the hour
        // that ICU puts in its place.
        return Load(EncodeDateTime(MovedDate(DecodeDate(DateOf(inStart)), inAmount, inUnit),
                                   DecodeTime(TimeOf(inStart))));
    }
    if (!Load(inStart)) {
        return false;
    }
    while (inAmount > 0) {
        const std::int64_t chunk = std::min(inAmount, kLargestAdd);
        if (!Add(inUnit, static_cast<std::int32_t>(chunk))) {
            return false;
        }
        inAmount -= chunk;
    }
    return true;
}

DateTimeEncoded CalendarFacilities::GetSoonestDateTime(DateTimeEncoded inAfter, DateTimeEncoded inStart,
                                                       std::uint16_t inCount, ETimeIntervalType inUnit) {
    if (!Load(inStart) || inAfter <= 0) {
        return kNeverDateTime;
    }
    // A count of 0 never moves: it counts as no interval.
    if (!FieldOf(inUnit) || inCount == 0) {
        return inStart != 0 && inStart >= inAfter ? inStart : kNeverDateTime;
    }
    // Each run counts from the start, not from the run before: a day that one month lacks, or a time of day
    // that a change of the clocks skips on one day, moves that run alone.
    for (std::int64_t steps = StepsBefore(inAfter, inStart, inCount, inUnit);; ++steps) {
        DateTimeEncoded run = 0;
        if (!LoadRun(inStart, steps * inCount, inUnit) || !Read(run) || run > kLastDateTime) {
            return kNeverDateTime;
        }
        if (run >= inAfter) {
            return run;
        }
    }
}

}  // namespace ork
