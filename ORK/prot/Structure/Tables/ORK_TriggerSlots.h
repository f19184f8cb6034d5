#pragma once

#include <array>
#include <cstdint>

#include "ORK/publ/Schema/ORK_I_Trigger.h"

namespace ork {

/// The triggers of a table: one for each record event, time and level. They are not counted.
class TriggerSlots {
public:
    /// Null also for anything but a single record event, before or after.
    I_Trigger* Find(TriggerEvents inEvent, ETriggerTime inTime, bool inForEachRow) const {
        const std::size_t slot = SlotOf(inEvent, inTime, inForEachRow);
        return slot < mSlots.size() ? mSlots[slot] : nullptr;
    }

    bool HasAny(TriggerEvents inEvent, bool inForEachRow) const {
        return Find(inEvent, ETriggerTime::kBefore, inForEachRow) ||
               Find(inEvent, ETriggerTime::kAfter, inForEachRow);
    }

    /// Whether the event has a trigger at any time and level.
    bool HasAnyFor(TriggerEvents inEvent) const {
        const std::size_t first = SlotOf(inEvent, ETriggerTime::kBefore, false);
        if (first >= kSlotCount) {
            return false;
        }
        // The four slots of one event lie together.
        return mSlots[first] || mSlots[first + 1] || mSlots[first + 2] || mSlots[first + 3];
    }

    void FireForStatement(TriggerEvents inEvent, ETriggerTime inTime) const {
        if (I_Trigger* trigger = Find(inEvent, inTime, false)) {
            trigger->Fire(0, true);
        }
    }

    /// Unless the trigger's UPDATE OF names none of the fields that the update changes.
    template <class IsChanged>
    void FireForUpdateStatement(ETriggerTime inTime, IsChanged&& inIsChanged) const {
        I_Trigger* trigger = Find(kOnUpdate, inTime, false);
        if (trigger && FiresForUpdateOf(*trigger, inIsChanged)) {
            trigger->Fire(0, true);
        }
    }

    void FireForRow(TriggerEvents inEvent, ETriggerTime inTime, RecID inRecID) const {
        if (I_Trigger* trigger = Find(inEvent, inTime, true)) {
            trigger->Fire(inRecID, true);
        }
    }

    /// The slots that are taken.
    std::uint32_t get_Count() const;

    /// Throws when the trigger does not suit a table, or one of its slots is taken.
    void CheckCanAdd(const I_Trigger& inTrigger, const String& inTableName) const;

    /// Puts inOccupant, which may be null, into every slot that inTrigger claims.
    void Fill(const I_Trigger& inTrigger, I_Trigger* inOccupant);

private:
    static constexpr std::size_t kSlotCount = 12;

    static constexpr std::size_t SlotOf(TriggerEvents inEvent, ETriggerTime inTime, bool inForEachRow) {
        const bool isRecordEvent = inEvent == kOnInsert || inEvent == kOnDelete || inEvent == kOnUpdate;
        if (!isRecordEvent || (inTime != ETriggerTime::kBefore && inTime != ETriggerTime::kAfter)) {
            return kSlotCount;
        }
        const std::size_t event = inEvent / 2;
        return event * 4 + (inTime == ETriggerTime::kAfter ? 2 : 0) + (inForEachRow ? 1 : 0);
    }

    std::array<I_Trigger*, kSlotCount> mSlots{};
};

}  // namespace ork
