#pragma once

#include "ZShared/DateTime/CalendarFacilities.h"
#include "ZShared/Objects/Types.h"

namespace ork {

class I_FieldEx;

/// A counter that a database keeps for its host's scheduler, which it neither stores nor locks; nothing in
/// the kernel reads or advances it.
class Clocks : noncopyable {
public:
    virtual ~Clocks() = default;

    /// The counter after one more step.
    std::uint64_t Advance() { return ++mCount; }

private:
    std::uint64_t mCount = 0;
};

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
