#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZShared/DateTime/DateTime.h"

namespace ork::zsql {

/// What a schedule gives an event, after its defaults and checks. A time of 0 is absent.
struct ScheduleValues {
    DateTimeEncoded executeAt = 0;
    DateTimeEncoded starts = 0;
    DateTimeEncoded ends = 0;
    std::uint16_t count = 0;
    ETimeIntervalType unit = ETimeIntervalType::kNone;
};

/// The ON SCHEDULE clause of CREATE and ALTER EVENT: AT a time, or EVERY an interval between two times.
/// It runs nothing; the event statement reads it while it is prepared.
class Node_Schedule : public SqlNode {
public:
    /// Resolves the times, reads them now and applies the defaults and checks of the schedule's form.
    /// The event's name is for the messages.
    virtual ScheduleValues Read(SqlEnvironment& ioEnvironment, const String& inEventName) = 0;
};

/// AT time [+ INTERVAL n unit]: one run.
class Node_ScheduleAtDef final : public Cloneable<Node_ScheduleAtDef, Node_Schedule>, public PrintedNode {
public:
    /// inInterval may be null.
    Node_ScheduleAtDef(smart_ptr<ENode> inTime, smart_ptr<ENode> inInterval);

    ScheduleValues Read(SqlEnvironment& ioEnvironment, const String& inEventName) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    Child<ENode> mTime;
    Child<ENode> mInterval;
};

/// EVERY n unit [STARTS time] [ENDS time]: runs from the start, by the interval, until the end.
class Node_ScheduleEveryDef final : public Cloneable<Node_ScheduleEveryDef, Node_Schedule>,
                                    public PrintedNode {
public:
    /// inStarts and inEnds may be null.
    Node_ScheduleEveryDef(smart_ptr<ENode> inInterval, smart_ptr<ENode> inStarts, smart_ptr<ENode> inEnds);

    ScheduleValues Read(SqlEnvironment& ioEnvironment, const String& inEventName) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    Child<ENode> mInterval;
    Child<ENode> mStarts;
    Child<ENode> mEnds;
};

}  // namespace ork::zsql
