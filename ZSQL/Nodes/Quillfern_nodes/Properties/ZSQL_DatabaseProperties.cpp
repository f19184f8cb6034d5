// The properties of the statement's database.

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_GlobalProperties.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlPlanPool.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_EventTables.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKinds.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyRegistry.h"
#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork::zsql {
namespace {

// Searched in both directions: ModeName goes from mode to name and SetMode from name to mode. A
// mode left out here would therefore read as the empty text and could not be set.
constexpr std::pair<DbMode, const char16_t*> kModeNames[] = {
    {DbMode::kDscDatBlbInd, u"DscDatBlbInd"},     {DbMode::kDsc_DatBlbInd, u"Dsc_DatBlbInd"},
    {DbMode::kDsc_DatBlb_Ind, u"Dsc_DatBlb_Ind"}, {DbMode::kDsc_Dat_Blb_Ind, u"Dsc_Dat_Blb_Ind"},
    {DbMode::kDscDatBlb_Ind, u"DscDatBlb_Ind"},   {DbMode::kDscDat_Blb_Ind, u"DscDat_Blb_Ind"},
    {DbMode::kDscDatInd_Blb, u"DscDatInd_Blb"},   {DbMode::kDsc_DatInd_Blb, u"Dsc_DatInd_Blb"},
};

/// The first character of the value's text, a blank for the empty text.
char16_t FirstCharacter(ENode& ioValue) {
    // Whatever follows the first character is ignored, so "/-" sets "/". The separators and the
    // key delimiter thus get exactly one UTF-16 unit.
    const std::u16string_view text = ioValue.GetString(0);
    return text.empty() ? u' ' : text.front();
}

/// A 16-bit setting: a value outside it is refused, not cut.
std::uint16_t SixteenBits(ENode& ioValue) {
    // Read as 64 bits and checked before the cast, which would otherwise turn 70000 into 4464 and
    // store that.
    const std::int64_t value = ioValue.GetLLong(0);
    if (value < 0 || value > UINT16_MAX) {
        throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
    }
    return static_cast<std::uint16_t>(value);
}

// The temporary and system counts never overlap, so both can be subtracted from the total. With 10
// tables, 2 of them temporary and 3 system ones, TableCount is 8 and UserTableCount is 5.
struct TableCounts {
    std::uint32_t all = 0;
    std::uint32_t temporary = 0;
    std::uint32_t system = 0;
};

/// The tables walked once.
TableCounts CountTables(const I_DatabaseEx& inDatabase) {
    TableCounts counts;
    // Table positions start at 1, so the count itself is the last valid position.
    for (std::uint32_t position = 1; position <= inDatabase.get_TableCount(); ++position) {
        const I_TableEx* table = inDatabase.get_TableEx(position);
        ++counts.all;
        counts.temporary += table->get_IsTemporary() ? 1 : 0;
        // A system table that is temporary is counted as temporary only; otherwise UserTableCount
        // would subtract it twice.
        counts.system += !table->get_IsTemporary() && table->get_IsSystem() ? 1 : 0;
    }
    return counts;
}

// What the entries below read and change. The pointers come from the statement's environment and
// are not owned. Find must succeed before any entry is used, since the entries follow both
// pointers without a test.
struct DatabaseTarget {
    I_DatabaseEx* database = nullptr;
    I_SqlDatabaseEx* sql = nullptr;
    std::optional<TableCounts> counts;  ///< Counted at the first name that needs them.

    void Find(SqlEnvironment& ioEnvironment, const PropertyTargetNames& inNames) {
        database = ioEnvironment.mpDatabase;
        sql = ioEnvironment.mSqlDatabase;
        // Both views of the database are required, because the query pool entries go through sql
        // and most others through database.
        if (!database || !sql) {
            throw xDBError(ERR_DB_NO_ACTIVE_DB);
        }
        // The statement works on its own database only: a name that means another one is refused rather
        // than read or changed in this one.
        if (!inNames.names.empty() && !IsNamed(*database, inNames.names.front())) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Properties of another database");
        }
    }

    /// As the database manager matches names: in any letter case, with or without the extension.
    static bool IsNamed(const I_DatabaseEx& inDatabase, const String& inName) {
        const String name = inDatabase.get_Name();
        // The full name is tried first, then what ExtractFileName makes of it. Only the database's
        // name is shortened; inName is compared as it was given.
        return name.caseCompare(inName) == 0 || ExtractFileName(name).caseCompare(inName) == 0;
    }

    // The answer may be null, which is why the PropertyCount entry tests it and then reports 0.
    I_SchemaStorable* get_Storable() const { return QueryAs<I_SchemaStorable>(database); }
    PropertyGroups get_Groups() const {
        return {QueryAs<I_Localizable>(database), QueryAs<I_Encryptable>(database)};
    }

    const TableCounts& Counts() {
        // TableCount, TmpTableCount and UserTableCount share this one walk, and a listing that
        // asks for none of them pays nothing. The numbers are not refreshed: tables created after
        // the first call do not show in this target.
        if (!counts) {
            counts = CountTables(*database);
        }
        return *counts;
    }

    static std::span<const PropertyEntry<DatabaseTarget>> Entries();
};

using T = DatabaseTarget;

String ModeName(DbMode inMode) {
    for (const auto& [mode, name] : kModeNames) {
        if (mode == inMode) {
            return name;
        }
    }
    // A mode without a name gives the empty text and not an error, so reading the property does
    // not fail on it.
    return {};
}

void SetMode(T& ioTarget, ENode& ioValue) {
    const std::u16string_view text = ioValue.GetString(0);
    for (const auto& [mode, name] : kModeNames) {
        // Letter case does not matter: "dscdatblbind" finds DscDatBlbInd. The underscores do
        // count, since they are what tells the names apart.
        if (String(name).caseCompare(text) == 0) {
            ioTarget.database->put_Mode(mode);
            return;
        }
    }
    // Reached only when no name matched, so an unknown text leaves the mode as it was.
    throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
}

String DateFormatName(const I_DatabaseEx& inDatabase) {
    const char* name = DateFormat2String(inDatabase.get_DateFormat());
    // A date format that has no name is an error here, where ModeName would answer the empty text.
    // Building a String from the null pointer has to be avoided in any case.
    if (!name) {
        throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    }
    return name;
}

void SetDateFormat(T& ioTarget, ENode& ioValue) {
    const std::optional<EDateFormat> format = String2DateFormat(ioValue.GetString(0));
    // An unknown name is refused before the database is touched, so the old format stays in force.
    if (!format) {
        throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    }
    ioTarget.database->put_DateFormat(*format);
}

String StorageTypeName(EStorageType inType) {
    constexpr const char16_t* kNames[] = {u"DEFAULT", u"DISK", u"RAM"};
    // The number of the enumerator is the index, so kNames must keep the order of EStorageType: 2
    // gives RAM. A value past the end, such as 3, gives the empty text and does not read outside
    // the array.
    const auto index = static_cast<std::size_t>(inType);
    return index < std::size(kNames) ? String(kNames[index]) : String();
}

/// The access list of a database or project is the host's; without one it is empty and changes nothing.
String GetAccessList(const I_DatabaseEx& inDatabase) {
    I_ClientHandler* handler = GetClientHandler();
    if (!handler) {
        return {};
    }
    // The host keeps the lists of projects and of databases apart, both by name, so the kind has
    // to be asked first. SetAccessList must make the same choice, or a list written would not be
    // the one read back.
    return get_IsProject(&inDatabase) ? handler->get_ProjectACL(inDatabase.get_Name())
                                      : handler->get_DatabaseACL(inDatabase.get_Name());
}

void SetAccessList(T& ioTarget, ENode& ioValue) {
    I_ClientHandler* handler = GetClientHandler();
    // Without a host this ends before the rights are checked and before the value is evaluated, so
    // the statement succeeds with no effect.
    if (!handler) {
        return;
    }
    // Reporting success without a change would let the caller believe that access was restricted.
    if (!handler->get_ServerAdmin()) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "ADMIN");
    }
    // The value is evaluated only once the caller is known to be an administrator.
    const String text(ioValue.GetString(0));
    if (get_IsProject(ioTarget.database)) {
        handler->put_ProjectACL(ioTarget.database->get_Name(), text);
    } else {
        handler->put_DatabaseACL(ioTarget.database->get_Name(), text);
    }
}

/// The events of a server are the host's, kept in its database "master": without a host, or before it has
/// opened that database, a database has none.
std::uint32_t EventCount(const I_DatabaseEx& inDatabase) {
    if (!GetClientHandler()) {
        return 0;
    }
    // The smart pointer holds "master" while its event tables are read. The lookup may find
    // nothing, and then the count is 0.
    const smart_ptr<I_DatabaseEx> master = QueryAs<I_DatabaseEx>(get_Database(u"master"));
    // Events are matched by the database's name, because "master" keeps those of all databases
    // together.
    return master ? EventTables::Bind(*master).CountEventsOf(inDatabase.get_Name()) : 0;
}

// A condition that no target meets. PropertyCount is the one entry that carries it, in the field
// after its setter, which is why that entry has to spell out the null setter.
constexpr auto kNever = [](T&) { return false; };

// Each entry gives a name, a kind, a reader and, if it can be set, a writer. The read-only entries
// have no writer; all the system and temporary ones have one. CenturyBound and SchemaVersion go
// through SixteenBits, so a number too large is refused. UserTypeCount is what remains without the
// built-in types: 30 types with 22 built in give 8.
constexpr PropertyEntry<T> kDatabaseEntries[] = {
    {"PropertyCount", kReadOnlyProperty,
     [](T& t) { return Count(t.get_Storable() ? t.get_Storable()->get_StoredProperties().get_Count() : 0); },
     nullptr, kNever},
    {"ACL", kSystemProperty, [](T& t) -> PropertyValue { return GetAccessList(*t.database); }, SetAccessList},
    {"CenturyBound", kSystemProperty, [](T& t) { return Count(t.database->get_CenturyBound()); },
     [](T& t, ENode& v) { t.database->put_CenturyBound(SixteenBits(v)); }},
    {"Century1", kSystemProperty,
     [](T& t) -> PropertyValue { return std::int64_t{t.database->get_DateTimeSettings()->century1}; },
     [](T& t, ENode& v) { t.database->put_Century1(v.GetLong(0)); }},
    {"Century2", kSystemProperty,
     [](T& t) -> PropertyValue { return std::int64_t{t.database->get_DateTimeSettings()->century2}; },
     [](T& t, ENode& v) { t.database->put_Century2(v.GetLong(0)); }},
    {"DateTimeFormat", kSystemProperty, [](T& t) -> PropertyValue { return DateFormatName(*t.database); },
     SetDateFormat},
    {"DateSeparator", kSystemProperty,
     [](T& t) -> PropertyValue { return String(1, t.database->get_DateSeparator()); },
     [](T& t, ENode& v) { t.database->put_DateSeparator(FirstCharacter(v)); }},
    {"Mode", kSystemProperty, [](T& t) -> PropertyValue { return ModeName(t.database->get_Mode()); },
     SetMode},
    {"IndexCount", kReadOnlyProperty, [](T& t) { return Count(t.database->get_IndexCount()); }},
    {"LinkCount", kReadOnlyProperty, [](T& t) { return Count(t.database->get_LinkCount()); }},
    {"Path", kReadOnlyProperty, [](T& t) -> PropertyValue { return GetDatabaseName(t.database); }},
    {"ProcedureCount", kReadOnlyProperty, [](T& t) { return Count(t.database->get_StoredProcedureCount()); }},
    {"SegmentSize", kSystemProperty, [](T& t) { return Count(t.database->get_SegmentSize()); },
     [](T& t, ENode& v) { t.database->put_SegmentSize(static_cast<std::uint32_t>(v.GetLong(0))); }},
    {"SchemaVersion", kSystemProperty, [](T& t) { return Count(t.database->get_SchemaVersion()); },
     [](T& t, ENode& v) { t.database->put_SchemaVersion(SixteenBits(v)); }},
    {"SchemaChangesCounter", kReadOnlyProperty,
     [](T& t) -> PropertyValue { return std::uint64_t{t.database->get_SchemaChangesCounter(false)}; }},
    {"Size", kReadOnlyProperty, [](T& t) -> PropertyValue { return std::uint64_t{t.database->get_Size()}; }},
    {"StorageType", kReadOnlyProperty,
     [](T& t) -> PropertyValue { return StorageTypeName(t.database->get_StorageType()); }},
    {"TableCount", kReadOnlyProperty, [](T& t) { return Count(t.Counts().all - t.Counts().temporary); }},
    {"TmpTableCount", kReadOnlyProperty, [](T& t) { return Count(t.Counts().temporary); }},
    {"UserTableCount", kReadOnlyProperty,
     [](T& t) { return Count(t.Counts().all - t.Counts().temporary - t.Counts().system); }},
    {"KeyValueCount", kReadOnlyProperty, [](T& t) { return Count(t.database->get_KeyValueCount()); }},
    {"TimeSeparator", kSystemProperty,
     [](T& t) -> PropertyValue { return String(1, t.database->get_TimeSeparator()); },
     [](T& t, ENode& v) { t.database->put_TimeSeparator(FirstCharacter(v)); }},
    {"TriggerCount", kReadOnlyProperty, [](T& t) { return Count(t.database->get_TriggerCount()); }},
    {"ViewCount", kReadOnlyProperty, [](T& t) { return Count(t.database->get_ViewCount()); }},
    {"EnableQueryPool", kTemporaryProperty, [](T& t) { return Flag(t.sql->get_QueryPoolEnabled()); },
     [](T& t, ENode& v) { t.sql->put_QueryPoolEnabled(IsOn(v)); }},
    {"QueryPoolMaxSize", kTemporaryProperty, [](T& t) { return Count(t.sql->get_PlanPool().get_MaxSize()); },
     [](T& t, ENode& v) { t.sql->get_PlanPool().put_MaxSize(static_cast<std::uint32_t>(v.GetLong(0))); }},
    {"EventCount", kReadOnlyProperty, [](T& t) { return Count(EventCount(*t.database)); }},
    {"Journaled", kSystemProperty, [](T& t) { return Flag(t.database->get_Journaled()); },
     [](T& t, ENode& v) { t.database->put_Journaled(IsOn(v)); }},
    {"IsMonitored", kSystemProperty, [](T& t) { return Flag(t.database->get_IsMonitored()); },
     [](T& t, ENode& v) { t.database->put_IsMonitored(IsOn(v)); }},
    {"TypeCount", kReadOnlyProperty, [](T& t) { return Count(t.database->get_TypeCount()); }},
    {"UserTypeCount", kReadOnlyProperty,
     [](T& t) { return Count(t.database->get_TypeCount() - t.database->get_BuiltInTypeCount()); }},
    {"SequenceCount", kReadOnlyProperty, [](T& t) { return Count(t.database->get_SequenceCount()); }},
    {"ID", kReadOnlyProperty, [](T& t) -> PropertyValue { return t.database->get_ID(); }},
    {"IdentsCaseSensitive", kSystemProperty, [](T& t) { return Flag(t.database->get_IdentsCaseSensitive()); },
     [](T& t, ENode& v) { t.database->put_IdentsCaseSensitive(IsOn(v)); }},
    {"ReadOnly", kSystemProperty, [](T& t) { return Flag(t.database->get_IsReadOnly()); },
     [](T& t, ENode& v) { t.database->put_IsReadOnly(IsOn(v)); }},
    {"KeyDelimiter", kSystemProperty,
     [](T& t) -> PropertyValue { return String(1, t.database->get_KeyDelimiter()); },
     [](T& t, ENode& v) { t.database->put_KeyDelimiter(FirstCharacter(v)); }},
    {"ReindexMTFlag", kTemporaryProperty, [](T& t) { return Flag(t.database->get_ReindexMTFlag()); },
     [](T& t, ENode& v) { t.database->put_ReindexMTFlag(IsOn(v)); }},
    {"DiagnoseMTFlag", kTemporaryProperty, [](T& t) { return Flag(t.database->get_DiagnoseMTFlag()); },
     [](T& t, ENode& v) { t.database->put_DiagnoseMTFlag(IsOn(v)); }},
};

// Has to follow the table, whose lambdas in turn need the complete DatabaseTarget; hence the
// declaration alone in the struct.
std::span<const PropertyEntry<DatabaseTarget>> DatabaseTarget::Entries() {
    return kDatabaseEntries;
}

}  // namespace

// RegistryKind is used as it is, since a database needs no names beyond the table and the stored
// properties reached through get_Storable. The connection kind derives from it to add the
// process-wide variables.
std::unique_ptr<PropertyKind> MakeDatabasePropertyKind(PropertyTargetNames inNames) {
    return std::make_unique<RegistryKind<DatabaseTarget>>(std::move(inNames));
}

}  // namespace ork::zsql
