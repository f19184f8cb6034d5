/*
 * Lets a test give a table trigger its time, events, row mode and body in the constructor; the
 * base class answers the rest, and these four stay fixed afterwards.
 */
#pragma once

#include <functional>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "tests/Support/TestTrigger.h"

namespace ork::test {

/// A trigger on a table whose body is a C++ function.
class CallbackTrigger final : public TestTrigger {
public:
    using Body = std::function<void(RecID)>;

    CallbackTrigger(ETriggerTime inTime, TriggerEvents inEvents, bool inForEachRow, Body inBody)
        : mTime(inTime), mEvents(inEvents), mForEachRow(inForEachRow), mBody(std::move(inBody)) {}

    ETriggerTime get_ActionTime() const override { return mTime; }
    TriggerEvents get_Events() const override { return mEvents; }
    bool get_ForEachRow() const override { return mForEachRow; }
    // Hands on the record ID alone; the flag is dropped, and whatever the body throws reaches the
    // caller.
    void Fire(RecID inRecID, bool) override { mBody(inRecID); }

private:
    const ETriggerTime mTime;
    const TriggerEvents mEvents;
    const bool mForEachRow;
    const Body mBody;
};

}  // namespace ork::test
