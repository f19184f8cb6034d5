/*
 * Counts, checks and fills the slots that hold a table's triggers. CheckCanAdd only tests and
 * throws, while Fill overwrites whatever a slot holds, so the check has to come before a new
 * trigger is put in.
 */
#include "ORK/prot/Structure/Tables/ORK_TriggerSlots.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/String.h"

namespace ork {

namespace {

struct RecordEvent {
    TriggerEvents event;
    const char* word;
};

constexpr RecordEvent kEvents[] = {{kOnInsert, "insert"}, {kOnUpdate, "update"}, {kOnDelete, "delete"}};

}  // namespace

std::uint32_t TriggerSlots::get_Count() const {
    return static_cast<std::uint32_t>(kSlotCount - std::ranges::count(mSlots, nullptr));
}

void TriggerSlots::CheckCanAdd(const I_Trigger& inTrigger, const String& inTableName) const {
    const ETriggerTime time = inTrigger.get_ActionTime();
    if (time != ETriggerTime::kBefore && time != ETriggerTime::kAfter) {
        ThrowWrongTriggerTime(inTrigger);
    }
    // A trigger for both insert and update needs both slots free at its time and level. The first
    // one taken refuses the whole trigger, and its word goes into the error.
    for (const auto& [event, word] : kEvents) {
        if ((inTrigger.get_Events() & event) != 0 && Find(event, time, inTrigger.get_ForEachRow())) {
            throw xTriggerError(ERR_TRIGGER_EXISTS, inTrigger.get_Name(),
                                TriggerTimingToText(inTrigger) + " " + word, inTableName);
        }
    }
    CheckTriggerEventOverlap(inTrigger.get_Events(), kAllTriggerEvents & ~kRecordEvents,
                             inTrigger.get_Name());
}

void TriggerSlots::Fill(const I_Trigger& inTrigger, I_Trigger* inOccupant) {
    for (const RecordEvent& entry : kEvents) {
        // SlotOf gives kSlotCount for a time other than before or after, and the bound check below
        // then keeps the write inside the array.
        const std::size_t slot = SlotOf(entry.event, inTrigger.get_ActionTime(), inTrigger.get_ForEachRow());
        if ((inTrigger.get_Events() & entry.event) != 0 && slot < kSlotCount) {
            mSlots[slot] = inOccupant;
        }
    }
}

}  // namespace ork
