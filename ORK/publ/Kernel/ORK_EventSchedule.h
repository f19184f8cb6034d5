#pragma once

#include "ZShared/DateTime/CalendarFacilities.h"

namespace ork {

class I_FieldEx;

/// The columns of an events record that its next run depends on, in the record that is current.
struct EventScheduleFields {
    I_FieldEx* intervalValue;
    I_FieldEx* intervalUnit;
    I_FieldEx* executeAt;
    I_FieldEx* starts;
    I_FieldEx* ends;
    I_FieldEx* lastExecuted;
};

/// What GetEffectiveStartTime read of the schedule.
struct EventSchedule {
    std::uint16_t count = 0;
    ETimeIntervalType unit = ETimeIntervalType::kNone;
    bool isRecurring = false;
    DateTimeEncoded starts = 0;
    DateTimeEncoded ends = 0;
};

/// The next run after inNow of the event whose record is current, or kNeverDateTime: a recurring event
/// runs inside its window, a one-shot event once.
DateTimeEncoded GetEffectiveStartTime(const EventScheduleFields& inFields, DateTimeEncoded inNow,
                                      CalendarFacilities& ioCalendar, EventSchedule& outSchedule);

}  // namespace ork
