#pragma once

#include <array>

#include "ORK/publ/Kernel/ORK_EventSchedule.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {
class I_DatabaseEx;
class I_FieldEx;
class I_Link;
class I_TableEx;
}  // namespace ork

namespace ork::zsql {

struct SqlEnvironment;

/// The columns of "sysevent" that the event statements and SHOW EVENTS use, in their order.
enum class EEventColumn : std::size_t {
    kName,
    kEnabled,
    kPreserve,
    kAction,
    kComment,
    kCreated,
    kModified,
    kLastExecuted,
    kExecuteAt,
    kIntervalValue,
    kIntervalUnit,
    kStarts,
    kEnds,
    kCount
};

/// The events of a server are records of "sysevent" in the database "master", which the host makes with
/// "sysdatabase" and the link between them. The statements reach "master" with the checks of USE, but leave
/// the connection on the database it was on.
struct EventTables {
    /// Throws when "master", a table, a column or the link is missing.
    static EventTables Bind(const SqlEnvironment& inEnvironment);
    /// The same in a master database already found.
    static EventTables Bind(I_DatabaseEx& ioMaster);

    I_FieldEx& operator[](EEventColumn inColumn) const {
        return *columns[static_cast<std::size_t>(inColumn)];
    }
    EventScheduleFields get_ScheduleFields() const;

    /// The record of the event of that name, or 0.
    RecID FindEvent(const String& inName) const;

    /// The "sysdatabase" record of a database, or 0. A name that is not a variable's is taken in lower case,
    /// and both get the database's extension unless they have one; ioName becomes what was searched for.
    RecID FindDatabaseRecord(const SqlEnvironment& inEnvironment, String& ioName) const;

    /// The number of events of a database, found as FOR DATABASE finds it: in lower case with its extension.
    std::uint32_t CountEventsOf(const String& inDatabaseName) const;

    smart_ptr<I_DatabaseEx> master;
    smart_ptr<I_TableEx> events;
    std::array<smart_ptr<I_FieldEx>, static_cast<std::size_t>(EEventColumn::kCount)> columns;
    smart_ptr<I_FieldEx> databasePointer;
    smart_ptr<I_TableEx> databases;
    smart_ptr<I_FieldEx> databaseName;
    smart_ptr<I_Link> link;
};

/// "Year" and the like for a unit's code; empty for a code that is none.
String IntervalUnitName(std::uint16_t inCode);

}  // namespace ork::zsql
