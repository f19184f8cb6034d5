#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
class I_TableEx;
class I_View;
class Statistics;

enum class ETriggerTime : std::uint32_t { kUnknown = 0, kBefore = 1, kAfter = 2, kInsteadOf = 3 };
enum class ETriggerObject : std::uint32_t { kTable = 1, kView = 2, kDatabase = 3 };
/// The two images of a record that the body of a row trigger can read.
enum class ETriggerRecord : std::uint32_t { kNew = 1, kOld = 2 };

/// A set of the event bits below.
using TriggerEvents = std::uint16_t;
inline constexpr TriggerEvents kOnInsert = 0x001;
inline constexpr TriggerEvents kOnDelete = 0x002;
inline constexpr TriggerEvents kOnUpdate = 0x004;
inline constexpr TriggerEvents kOnStartUp = 0x008;
inline constexpr TriggerEvents kOnShutdown = 0x010;
inline constexpr TriggerEvents kOnLogOn = 0x020;
inline constexpr TriggerEvents kOnLogOff = 0x040;
inline constexpr TriggerEvents kOnDdlAlter = 0x080;
inline constexpr TriggerEvents kOnDdlCreate = 0x100;
inline constexpr TriggerEvents kOnDdlDrop = 0x200;
inline constexpr TriggerEvents kOnDdlGrant = 0x400;
inline constexpr TriggerEvents kRecordEvents = kOnInsert | kOnDelete | kOnUpdate;
inline constexpr TriggerEvents kAllTriggerEvents = 0x7FF;

/// SQL code that runs when something happens to a table, a view or the database. The database owns its
/// triggers; the SQL layer implements them.
class I_Trigger : public Interface<I_Trigger, 2057> {
public:
    virtual std::int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    virtual const String& get_SqlText() const = 0;
    virtual void put_SqlText(const String& inText) = 0;
    virtual Statistics& get_Statistics() = 0;

    /// A trigger is enabled while both its stored flag and its switch, which is not stored, are on.
    virtual bool get_IsEnabled() const = 0;
    virtual void put_IsEnabled(bool inEnabled) = 0;
    virtual void put_IsActive(bool inActive) = 0;

    virtual bool get_ForEachRow() const = 0;
    virtual void put_ForEachRow(bool inForEachRow) = 0;
    virtual ETriggerTime get_ActionTime() const = 0;
    virtual void put_ActionTime(ETriggerTime inTime) = 0;
    /// Neither checks nor stores: a view lends its INSTEAD OF trigger to its rows as a BEFORE trigger.
    virtual void put_ActionTimeInMemory(ETriggerTime inTime) = 0;
    virtual TriggerEvents get_Events() const = 0;
    virtual void put_Events(TriggerEvents inEvents) = 0;

    /// What the trigger is on. A setter attaches it, after the object's own check; null detaches it.
    virtual ETriggerObject get_ObjectType() const = 0;
    virtual I_DatabaseEx* get_Database() const = 0;
    virtual void put_Database(I_DatabaseEx* inDatabase) = 0;
    virtual I_TableEx* get_Table() const = 0;
    virtual void put_Table(I_TableEx* inTable) = 0;
    virtual I_View* get_View() const = 0;
    virtual void put_View(I_View* inView) = 0;

    /// Drops the compiled body.
    virtual void Invalidate() = 0;
    virtual void Prepare() = 0;
    virtual void Fire(RecID inRecID, bool inPrepare) = 0;
    /// The IDs of the fields of UPDATE OF, of which an update must change one to fire the trigger; empty
    /// when any update fires it, and for a trigger that is not enabled.
    virtual std::span<const std::int32_t> get_UpdateFields() = 0;

    /// The IDs of the fields that the compiled body reads.
    virtual void AddReferencedField(std::int32_t inFieldID, ETriggerRecord inRecord) = 0;
    virtual std::span<const std::int32_t> get_ReferencedFields(ETriggerRecord inRecord) const = 0;
};

/// Installed by the SQL layer. Without it triggers can be neither created nor loaded.
extern smart_ptr<I_Trigger> (*pCreateTriggerFactory)(I_DatabaseEx& inDatabase, std::int32_t inID,
                                                     const String& inName);

/// Whether an update fires the trigger, given what answers whether it changed the field of an ID.
template <class IsChanged>
bool FiresForUpdateOf(I_Trigger& ioTrigger, IsChanged&& inIsChanged) {
    const std::span<const std::int32_t> watched = ioTrigger.get_UpdateFields();
    return watched.empty() || std::ranges::any_of(watched, inIsChanged);
}

/// The word of one event bit, with its trailing blank; "Unknown" for 0.
String TriggerEventToText(TriggerEvents inEvent);
String TriggerEventsToText(const I_Trigger& inTrigger);
String TriggerTimingToText(const I_Trigger& inTrigger);
String TriggerTargetKindToText(const I_Trigger& inTrigger);
String GetTriggerObjectName(const I_Trigger& inTrigger);

/// Throws ERR_TRIGGER_ACTION, naming the lowest one, when the two sets share an event.
void CheckTriggerEventOverlap(TriggerEvents inEvents, TriggerEvents inRefused, const String& inTriggerName);
/// Throws ERR_TRIGGER_TIME: the trigger's action time does not suit the object it was to be attached to.
[[noreturn]] void ThrowWrongTriggerTime(const I_Trigger& inTrigger);

}  // namespace ork
