#pragma once

#include <array>

#include "ORK/publ/Schema/ORK_I_Trigger.h"

namespace ork {

/// The triggers on the events of a database itself, one at most for each. It does not own them.
class DatabaseTriggers {
public:
    /// Throws when the trigger's time or events do not suit a database, or one of its events is taken.
    void Check(const I_Trigger& inTrigger, const String& inDatabaseName) const;
    void Attach(I_Trigger& inTrigger);
    void Detach(const I_Trigger& inTrigger);

    void Fire(TriggerEvents inEvent) const;

private:
    struct Slot {
        ETriggerTime mTime;
        TriggerEvents mEvent;
        const char* mLabel;
        I_Trigger* mTrigger = nullptr;

        bool Suits(const I_Trigger& inTrigger) const;
    };

    std::array<Slot, 4> mSlots = {{
        {ETriggerTime::kAfter, kOnStartUp, "DB_StartUp"},
        {ETriggerTime::kAfter, kOnLogOn, "DB_LogOn"},
        {ETriggerTime::kBefore, kOnShutdown, "DB_Shutdown"},
        {ETriggerTime::kBefore, kOnLogOff, "DB_LogOff"},
    }};
};

}  // namespace ork
