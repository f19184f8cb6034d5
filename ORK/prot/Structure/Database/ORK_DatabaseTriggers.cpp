/*
 * Keeps the triggers of database events in four fixed slots, each with one time and one event.
 * Check has to come before Attach, which overwrites a taken slot without asking.
 */
#include "ORK/prot/Structure/Database/ORK_DatabaseTriggers.h"

#include "ZShared/Errors/Exception.h"

namespace ork {

bool DatabaseTriggers::Slot::Suits(const I_Trigger& inTrigger) const {
    return inTrigger.get_ActionTime() == mTime && (inTrigger.get_Events() & mEvent);
}

void DatabaseTriggers::Check(const I_Trigger& inTrigger, const String& inDatabaseName) const {
    // Collects the events that go with the trigger's time. For a BEFORE trigger these are shutdown
    // and log-off, and the rest are passed on as not allowed.
    TriggerEvents allowed = 0;
    for (const Slot& slot : mSlots) {
        if (slot.mTrigger && slot.Suits(inTrigger)) {
            throw xTriggerError(ERR_TRIGGER_EXISTS, inTrigger.get_Name(), slot.mLabel, inDatabaseName);
        }
        if (slot.mTime == inTrigger.get_ActionTime()) {
            allowed |= slot.mEvent;
        }
    }
    if (allowed == 0) {
        ThrowWrongTriggerTime(inTrigger);
    }
    CheckTriggerEventOverlap(inTrigger.get_Events(), kAllTriggerEvents & ~allowed, inTrigger.get_Name());
}

void DatabaseTriggers::Attach(I_Trigger& inTrigger) {
    for (Slot& slot : mSlots) {
        // A trigger on two events of its time takes both slots, so Detach clears every match.
        if (slot.Suits(inTrigger)) {
            slot.mTrigger = &inTrigger;
        }
    }
}

void DatabaseTriggers::Detach(const I_Trigger& inTrigger) {
    for (Slot& slot : mSlots) {
        if (slot.mTrigger == &inTrigger) {
            slot.mTrigger = nullptr;
        }
    }
}

void DatabaseTriggers::Fire(TriggerEvents inEvent) const {
    for (const Slot& slot : mSlots) {
        // Compared for equality, so a mask of two events would fire nothing.
        if (slot.mTrigger && slot.mEvent == inEvent) {
            slot.mTrigger->Fire(0, /*inPrepare=*/true);
        }
    }
}

}  // namespace ork
