/*
 * Works out from an event's stored fields when it should next run, filling outSchedule on the way;
 * a null executeAt makes the event recurring.
 */
#include "ORK/publ/Kernel/ORK_EventSchedule.h"

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

DateTimeEncoded GetEffectiveStartTime(const EventScheduleFields& inFields, DateTimeEncoded inNow,
                                      CalendarFacilities& ioCalendar, EventSchedule& outSchedule) {
    outSchedule.isRecurring = inFields.executeAt->get_Value()->get_IsNull();
    outSchedule.unit = static_cast<ETimeIntervalType>(inFields.intervalUnit->get_Value()->get_UShort());
    outSchedule.count = inFields.intervalValue->get_Value()->get_UShort();
    // The start and end are filled for a recurring event alone; for a one-time event outSchedule
    // keeps what the caller had there.
    if (outSchedule.isRecurring) {
        outSchedule.starts = inFields.starts->get_Value()->get_LLong();
        outSchedule.ends = inFields.ends->get_Value()->get_LLong();
        if (inNow <= outSchedule.starts || inNow >= outSchedule.ends) {
            return kNeverDateTime;
        }
        // A run that falls exactly on the end is still returned; only a later one is refused.
        const DateTimeEncoded next =
            ioCalendar.GetSoonestDateTime(inNow, outSchedule.starts, outSchedule.count, outSchedule.unit);
        // After its end the event runs no more.
        return next > outSchedule.ends ? kNeverDateTime : next;
    }
    // A one-time event with a lastExecuted value has had its run.
    if (!inFields.lastExecuted->get_Value()->get_IsNull()) {
        return kNeverDateTime;
    }
    return ioCalendar.GetSoonestDateTime(inNow, inFields.executeAt->get_Value()->get_LLong(),
                                         outSchedule.count, outSchedule.unit);
}

}  // namespace ork
