/*
 * Reads the ON SCHEDULE clause while the event statement is prepared. Both Read methods take count
 * and unit from the interval node and evaluate the time expressions through the shared helpers,
 * then fill in a ScheduleValues. The AT form moves a current-timestamp time forward; the EVERY
 * form replaces absent times with defaults and throws xScheduleError on a range or an interval
 * that it cannot use.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_Node_Schedule.h"

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Special.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/DateTime/CalendarFacilities.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// 9999-12-31 23:59:59: a recurring schedule without ENDS never ends.
constexpr DateTimeEncoded kEndOfTime = EncodeDateTime({9999, 12, 31}, {23, 59, 59, 0});

DateTimeEncoded ReadTime(Child<ENode>& ioTime, SqlEnvironment& ioEnvironment) {
    // 0 doubles as the mark of an absent clause, so Read can apply its defaults without looking at
    // the pointers again.
    if (!ioTime) {
        return 0;
    }
    ResolveInPlace(ioTime, ioEnvironment);
    ioTime->Reset();
    return ioTime->GetLLong(0);
}

void ReadInterval(const Child<ENode>& inInterval, ScheduleValues& ioValues) {
    // A null or different node leaves count 0 and unit kNone: AT accepts that as no interval,
    // EVERY refuses it.
    if (const auto* interval = dynamic_cast<const ENode_TimeInterval*>(inInterval.get())) {
        ioValues.count = interval->get_IntervalValue();
        ioValues.unit = interval->get_IntervalUnit();
    }
}

}  // namespace

Node_ScheduleAtDef::Node_ScheduleAtDef(smart_ptr<ENode> inTime, smart_ptr<ENode> inInterval)
    : mTime(std::move(inTime)), mInterval(std::move(inInterval)) {}

ScheduleValues Node_ScheduleAtDef::Read(SqlEnvironment& ioEnvironment, const String&) {
    ScheduleValues values;
    ReadInterval(mInterval, values);
    // Tested before ReadTime, which resolves mTime in place and may leave another node there.
    const bool isNow = dynamic_cast<const ENode_Current_TimeStamp*>(mTime.get()) != nullptr;
    values.executeAt = ReadTime(mTime, ioEnvironment);
    if (isNow) {
        // A minute from now, so that the host's scheduler does not find the event already past.
        CalendarFacilities calendar;
        values.executeAt =
            calendar.GetSoonestDateTime(values.executeAt, values.executeAt, 1, ETimeIntervalType::kMinute);
    }
    return values;
}

Node_ScheduleEveryDef::Node_ScheduleEveryDef(smart_ptr<ENode> inInterval, smart_ptr<ENode> inStarts,
                                             smart_ptr<ENode> inEnds)
    : mInterval(std::move(inInterval)), mStarts(std::move(inStarts)), mEnds(std::move(inEnds)) {}

ScheduleValues Node_ScheduleEveryDef::Read(SqlEnvironment& ioEnvironment, const String& inEventName) {
    ScheduleValues values;
    ReadInterval(mInterval, values);
    values.starts = ReadTime(mStarts, ioEnvironment);
    values.ends = ReadTime(mEnds, ioEnvironment);
    // The defaults come before the range check, so that it compares real times: without STARTS, an
    // ENDS of 09:00 read at 10:00 the same day fails, as do equal times.
    if (values.starts == 0) {
        values.starts = GetCurrentDateTime();
    }
    if (values.ends == 0) {
        values.ends = kEndOfTime;
    }
    if (values.starts >= values.ends) {
        throw xScheduleError(ERR_ENDSTAMP_LESS_STARTSTAMP, inEventName);
    }
    // Checked last, so a statement that also has a bad range reports the range.
    if (values.count == 0 || values.unit == ETimeIntervalType::kNone) {
        throw xScheduleError(ERR_INTERVAL_ERROR, inEventName);
    }
    return values;
}

void Node_ScheduleAtDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("ScheduleAtDef");
    form.Nested([&] {
        form.Expression(mTime.get());
        form.Expression(mInterval.get());
    });
}

void Node_ScheduleEveryDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("ScheduleEveryDef");
    form.Nested([&] {
        form.Expression(mInterval.get());
        form.Expression(mStarts.get());
        form.Expression(mEnds.get());
    });
}

}  // namespace ork::zsql
