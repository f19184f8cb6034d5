/*
 * Turns the events, timing and target of a trigger into text for display and messages, and refuses
 * event sets that a trigger cannot have. Events are a bit mask, and the number of a bit is its
 * index in kEventWords, so a new event needs its word at the matching place.
 */
#include <bit>
#include <iterator>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

constexpr const char* kUnknown = "Unknown";

/// In the order of the event bits.
constexpr const char* kEventWords[] = {"Insert ",      "Delete ",   "Update ",    "DB_StartUp ",
                                       "DB_Shutdown ", "DB_Logon ", "DB_Logoff ", "DDL_Alter ",
                                       "DDL_Create ",  "DDL_Drop ", "DDL_Grant "};

}  // namespace

smart_ptr<I_Trigger> (*pCreateTriggerFactory)(I_DatabaseEx&, std::int32_t, const String&) = nullptr;

// Names exactly one event. For the mask 4, countr_zero gives 2 and the result is "Update " with
// its trailing space. Several events at once, or a bit outside kAllTriggerEvents, give an empty
// text.
String TriggerEventToText(TriggerEvents inEvent) {
    if (inEvent == 0) {
        return kUnknown;
    }
    const bool isOneEvent = std::has_single_bit(inEvent) && (inEvent & kAllTriggerEvents) != 0;
    return isOneEvent ? kEventWords[std::countr_zero(inEvent)] : "";
}

// Joins the words in bit order, and each brings its own separator: the mask 5 gives "Insert Update
// ". Without a known event the text is empty, not "Unknown".
String TriggerEventsToText(const I_Trigger& inTrigger) {
    String text;
    for (std::size_t bit = 0; bit < std::size(kEventWords); ++bit) {
        if (inTrigger.get_Events() & (1u << bit)) {
            text += kEventWords[bit];
        }
    }
    return text;
}

String TriggerTimingToText(const I_Trigger& inTrigger) {
    switch (inTrigger.get_ActionTime()) {
        case ETriggerTime::kBefore: return "Before";
        case ETriggerTime::kAfter: return "After";
        case ETriggerTime::kInsteadOf: return "Instead of";
        default: return kUnknown;
    }
}

String TriggerTargetKindToText(const I_Trigger& inTrigger) {
    switch (inTrigger.get_ObjectType()) {
        case ETriggerObject::kTable: return "Table";
        case ETriggerObject::kView: return "View";
        case ETriggerObject::kDatabase: return "Database";
    }
    return kUnknown;
}

// The trigger must already have the object that its type names, since that object is dereferenced
// directly.
String GetTriggerObjectName(const I_Trigger& inTrigger) {
    switch (inTrigger.get_ObjectType()) {
        case ETriggerObject::kTable: return inTrigger.get_Table()->get_Name();
        case ETriggerObject::kView: return inTrigger.get_View()->get_Name();
        case ETriggerObject::kDatabase: return inTrigger.get_Database()->get_Name();
    }
    return kUnknown;
}

void CheckTriggerEventOverlap(TriggerEvents inEvents, TriggerEvents inRefused, const String& inTriggerName) {
    // No statement makes a trigger of no event, and the open takes such a stored trigger for damage.
    if ((inEvents & kAllTriggerEvents) == 0) {
        throw xTriggerError(ERR_TRIGGER_ACTION, inTriggerName, "has no event");
    }
    const unsigned shared = inEvents & inRefused & kAllTriggerEvents;
    if (shared != 0) {
        // Only the lowest shared event is named: events 6 against refused 6 report "Delete". The
        // word is trimmed because it ends in a space.
        const String event(Trimmed(String(kEventWords[std::countr_zero(shared)])));
        throw xTriggerError(ERR_TRIGGER_ACTION, inTriggerName,
                            String("repeats the event ") + event + " or cannot have it");
    }
}

void ThrowWrongTriggerTime(const I_Trigger& inTrigger) {
    // The error spells this time as one word, while TriggerTimingToText gives "Instead of".
    const bool isInsteadOf = inTrigger.get_ActionTime() == ETriggerTime::kInsteadOf;
    throw xTriggerError(ERR_TRIGGER_TIME, inTrigger.get_Name(),
                        isInsteadOf ? String("InsteadOf") : TriggerTimingToText(inTrigger));
}

}  // namespace ork
