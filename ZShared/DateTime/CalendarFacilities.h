#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// Stands for "no run time" in the arithmetic of scheduled events.
inline constexpr DateTimeEncoded kNeverDateTime = INT64_MAX;

/// The date arithmetic of scheduled events, on a Gregorian calendar in the process's default time zone:
/// packed date-times are wall-clock times of that zone. An object is for one thread; a copy has a calendar
/// of its own.
class CalendarFacilities {
public:
    CalendarFacilities();
    CalendarFacilities(const CalendarFacilities& inOther);
    CalendarFacilities& operator=(const CalendarFacilities& inOther);
    virtual ~CalendarFacilities();

    /// The date-time plus the seconds, as text in the form 2024-03-05 07:08:09:000.
    String Add_AsSeconds(DateTimeEncoded inDateTime, std::int32_t inSeconds);

    /// The time of day of the date-time plus the seconds, in seconds since midnight.
    std::uint32_t Add_Seconds(DateTimeEncoded inDateTime, std::int32_t inSeconds);

    /// The first of start + count units, start + 2 count units, ... that is not before inAfter, each counted
    /// from the start: days and longer on the calendar at the start's time of day, hours and shorter in
    /// elapsed time; without a unit or count, the start itself when it is not before inAfter. kNeverDateTime
    /// when there is none, also when it would lie after the last second of the year 9999. The result has no
    /// milliseconds.
    DateTimeEncoded GetSoonestDateTime(DateTimeEncoded inAfter, DateTimeEncoded inStart,
                                       std::uint16_t inCount, ETimeIntervalType inUnit);

private:
    struct Calendar;

    bool Load(DateTimeEncoded inDateTime);
    bool Add(ETimeIntervalType inUnit, std::int32_t inAmount);
    /// Nothing when the calendar cannot be read.
    bool Read(DateTimeEncoded& outDateTime);
    /// Leaves the calendar at inFrom.
    std::optional<std::int64_t> ElapsedSeconds(DateTimeEncoded inFrom, DateTimeEncoded inTo);
    /// A number of steps of inCount units from inStart whose run lies before inAfter, or is the first that
    /// does not; at least 1.
    std::int64_t StepsBefore(DateTimeEncoded inAfter, DateTimeEncoded inStart, std::uint16_t inCount,
                             ETimeIntervalType inUnit);
    /// Sets the calendar to inStart plus inAmount units: days and longer at the start's time of day as
    /// written.
    bool LoadRun(DateTimeEncoded inStart, std::int64_t inAmount, ETimeIntervalType inUnit);

    std::unique_ptr<Calendar> mCalendar;
    std::int32_t mStatus = 0;
};

}  // namespace ork
