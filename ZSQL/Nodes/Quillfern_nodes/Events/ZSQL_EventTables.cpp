/*
 * Resolves the tables, fields and link of "master" that describe events, and looks up records
 * through them. Bind does all the resolving at once, so the other methods dereference the members
 * without checking them and need a bound object. The lookups share FindFirst and report a missing
 * record as 0, leaving it to the caller whether that is an error.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_EventTables.h"

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_RequireObjects.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_DatabaseLifeCycle.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileNames.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

// Indexed by EEventColumn. Bind loops up to kCount, so a new enumerator needs its name here at the
// same position, or the loop reads the wrong name or runs past the end.
constexpr const char16_t* kColumnNames[] = {u"fld_name",
                                            u"fld_enabled",
                                            u"fld_preserve_on_completion",
                                            u"fld_action",
                                            u"fld_comment",
                                            u"fld_created",
                                            u"fld_modified",
                                            u"fld_last_executed",
                                            u"fld_execute_at",
                                            u"fld_interval_value",
                                            u"fld_interval_unit",
                                            u"fld_starts",
                                            u"fld_ends"};

constexpr char16_t kDatabaseExtension[] = u".zdb";
constexpr char16_t kProjectExtension[] = u".zsp";

/// The first record whose field holds the value, or 0.
RecID FindFirst(I_FieldEx& inField, const I_Value& inValue) {
    const smart_ptr<I_RowSet> found = inField.FindValue(inValue);
    // A null row set also means that nothing was found.
    return found ? RowSetIterator(*found).FirstItem() : 0;
}

}  // namespace

EventTables EventTables::Bind(const SqlEnvironment& inEnvironment) {
    // The lookup of USE is borrowed through a temporary node, which is never executed, so the
    // connection's current database does not change.
    const smart_ptr<I_SqlDatabase> master = Node_UseDB(u"master").FindDatabase(inEnvironment);
    return Bind(*QueryAs<I_DatabaseEx>(master->get_Database()));
}

EventTables EventTables::Bind(I_DatabaseEx& ioMaster) {
    EventTables tables;
    tables.master = &ioMaster;
    I_DatabaseEx& database = ioMaster;
    tables.events = &RequireTable(database, u"sysevent");
    for (std::size_t column = 0; column < tables.columns.size(); ++column) {
        tables.columns[column] = &RequireField(*tables.events, kColumnNames[column]);
    }
    tables.databasePointer = &RequireField(*tables.events, u"fld_sysdatabase_ptr");
    tables.databases = &RequireTable(database, u"sysdatabase");
    tables.databaseName = &RequireField(*tables.databases, u"fld_name");
    tables.link = database.get_Link(u"Lnk_sysevent_sysdatabase");
    // The link is fetched by a plain getter, so its absence has to be turned into an exception
    // here.
    if (!tables.link) {
        throw xLinkError(ERR_LINK_NOT_FOUND, u"Lnk_sysevent_sysdatabase");
    }
    return tables;
}

EventScheduleFields EventTables::get_ScheduleFields() const {
    // The result holds pointers to the bound fields, not their values. It therefore follows
    // whichever event record is current, and must not be used after the tables are released.
    return {.intervalValue = &(*this)[EEventColumn::kIntervalValue],
            .intervalUnit = &(*this)[EEventColumn::kIntervalUnit],
            .executeAt = &(*this)[EEventColumn::kExecuteAt],
            .starts = &(*this)[EEventColumn::kStarts],
            .ends = &(*this)[EEventColumn::kEnds],
            .lastExecuted = &(*this)[EEventColumn::kLastExecuted]};
}

RecID EventTables::FindEvent(const String& inName) const {
    I_FieldEx& name = (*this)[EEventColumn::kName];
    // The search text goes into a clone, so the field's own value is not overwritten and the
    // search value has the field's type.
    const smart_ptr<I_Value> wanted = name.get_Value()->Clone(false);
    wanted->put_String(inName);
    return FindFirst(name, *wanted);
}

RecID EventTables::FindDatabaseRecord(const SqlEnvironment& inEnvironment, String& ioName) const {
    const smart_ptr<I_Value> wanted = databaseName->get_Value()->Clone(false);
    const smart_ptr<ENode_Indirect> variable = FindParameterDef(inEnvironment, ioName);
    // A variable's text is used with its case kept: if the variable holds "Shop", the search is
    // for "Shop.zdb". A name that is no variable, or whose variable yields no text, is
    // lower-cased: "Sales" gives "sales.zdb" and "Sales.zsp" gives "sales.zsp".
    if (const auto text = variable ? variable->TryString(0) : std::nullopt) {
        ioName = String(*text);
    } else {
        ioName.toLower();
    }
    if (!ioName.endsWith(kDatabaseExtension) && !ioName.endsWith(kProjectExtension)) {
        ioName += kDatabaseExtension;
    }
    wanted->put_String(ioName);
    return FindFirst(*databaseName, *wanted);
}

// Unlike FindDatabaseRecord, this does not look for a variable of that name. An unregistered
// database counts 0 events, without the link being asked.
std::uint32_t EventTables::CountEventsOf(const String& inDatabaseName) const {
    String name = inDatabaseName;
    name.toLower();
    if (!name.endsWith(kDatabaseExtension) && !name.endsWith(kProjectExtension)) {
        name += kDatabaseExtension;
    }
    const smart_ptr<I_Value> wanted = databaseName->get_Value()->Clone(false);
    wanted->put_String(name);
    const RecID record = FindFirst(*databaseName, *wanted);
    return record == 0 ? 0 : link->CountLinked(record, *databases, *events);
}

String IntervalUnitName(std::uint16_t inCode) {
    constexpr const char* kNames[] = {"Unknown", "Year", "Month", "Week", "Day", "Hour", "Minute", "Second"};
    // The bound check covers codes from newer or damaged records: 3 gives "Week", 7 gives
    // "Second", and 8 gives an empty string. Code 0 is in range and gives "Unknown".
    return inCode < std::size(kNames) ? String(kNames[inCode]) : String();
}

}  // namespace ork::zsql
