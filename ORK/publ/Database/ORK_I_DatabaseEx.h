#pragma once

#include <vector>

#include "ORK/publ/Database/ORK_I_Database.h"
#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"

namespace ork {

class Clocks;
class I_DatabaseStorage;
class I_Location;
class I_Index;
class I_Schema;
class I_StoredProcedure;
class LockManager;
class Node_Explain;

/// What a new trigger is made from. It is on the table or the view, or with neither on the database.
struct TriggerDefinition {
    String mName;
    String mSqlText;
    ETriggerTime mTime = ETriggerTime::kUnknown;
    TriggerEvents mEvents = 0;
    I_TableEx* mTable = nullptr;
    I_View* mView = nullptr;
    bool mForEachRow = false;
    bool mIsEnabled = true;
};

/// A database as the kernel and the SQL layer see it. Plain pointers that it returns are owned by it.
class I_DatabaseEx : public Interface<I_DatabaseEx, 451, I_Database> {
public:
    // Parts

    virtual I_DatabaseStorage* get_Storage() const = 0;
    virtual I_Schema* get_Schema() const = 0;
    virtual LockManager& get_LockManager() = 0;
    virtual Statistics& get_Statistics() = 0;
    /// Lives as long as the database object.
    virtual Clocks& get_Clocks() = 0;

    // State and settings

    /// A UUID, given when the database is created.
    virtual const String& get_ID() const = 0;
    /// The last Open undid an unfinished write.
    virtual bool get_IsRolledBack() const = 0;
    /// inCurrent: the changes seen by this object, those of temporary objects included. Otherwise the
    /// stored count of all changes that the schema has had.
    virtual std::uint64_t get_SchemaChangesCounter(bool inCurrent = true) const = 0;
    /// Whether case matters in the names of tables, fields, links, views and triggers.
    virtual bool get_IdentsCaseSensitive() const = 0;
    virtual void put_IdentsCaseSensitive(bool inCaseSensitive) = 0;
    virtual bool get_ReindexMTFlag() const = 0;
    virtual void put_ReindexMTFlag(bool inUseThreads) = 0;
    virtual bool get_DiagnoseMTFlag() const = 0;
    virtual void put_DiagnoseMTFlag(bool inUseThreads) = 0;

    virtual void put_LastRecID(RecID inRecID) = 0;
    /// Forgets a departed client, and drops its '#' tables.
    virtual void OnClientDestroy(std::uint32_t inClientID) = 0;

    /// A cached get_IsMonitored, which may still answer true after the table was dropped by name.
    virtual bool get_HasStatisticTable() const = 0;
    /// Records one run of a statement in a monitored database.
    virtual void AddQueryStatistic(const String& inSqlText, std::uint64_t inElapsedTime) = 0;

    virtual bool DoDiagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) = 0;

    /// Makes a new database at the location with this one's schema and, with inWithData, its records, and
    /// leaves it closed (see CloneDatabase).
    virtual void Clone(I_Location& inTarget, bool inWithData) = 0;
    /// The same into a created database that has no table.
    virtual void CloneStructure(I_DatabaseEx& ioTarget, bool inWithData) = 0;

    // Quiet lookups: null when there is no such object, and no warning

    virtual I_TableEx* FindTable(const String& inName) const = 0;
    virtual I_Link* FindLink(const String& inName) const = 0;
    virtual I_KeyValueEx* FindKeyValue(const String& inName) const = 0;
    virtual I_Type* FindType(const String& inName) const = 0;
    virtual I_Index* FindIndex(const String& inName) const = 0;
    virtual I_IndexStyle* FindIndexStyle(const String& inName) const = 0;
    virtual I_Sequence* FindSequence(const String& inName) const = 0;
    virtual I_StoredProcedure* FindStoredProcedure(const String& inName) const = 0;
    virtual I_Trigger* FindTrigger(const String& inName) const = 0;
    virtual I_View* FindView(const String& inName) const = 0;

    // IDs. Those of stored objects count up from 1, those of temporary objects down from -1.

    virtual std::int32_t get_NextIndexID(bool inTemporary) = 0;
    virtual std::int32_t get_NextKeyValueID(bool inTemporary) = 0;
    virtual std::int32_t get_NextLinkID(bool inTemporary) = 0;
    virtual std::int32_t get_NextTableID(bool inTemporary) = 0;
    /// What get_NextTableID will hand out.
    virtual std::int32_t get_LastTableID(bool inTemporary) const = 0;

    // Tables, links, stores and indexes

    /// User and temporary tables; the schema's own two are the system tables.
    virtual ObjectList<I_TableEx> get_TablesEx() const = 0;
    virtual ObjectList<I_TableEx> get_SysTables() const = 0;
    virtual I_TableEx* get_TableEx(const String& inName) const = 0;
    virtual I_TableEx* get_TableEx(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_TableEx> CreateTableEx(const String& inName,
                                               ETableKind inKind = ETableKind::kPermanent,
                                               EStorageType inStorageType = EStorageType::kDefault,
                                               ETableLayout inLayout = ETableLayout::kSeparate) = 0;
    /// Constructs and registers a table: no checks, no files, no schema item.
    virtual smart_ptr<I_TableEx> CreateJoinTable(const String& inName, ETableKind inKind,
                                                 EStorageType inStorageType, ETableLayout inLayout) = 0;
    /// Makes a listed table findable by the name that it has just loaded.
    virtual void RegisterTableName(I_TableEx& inTable) = 0;

    /// Constructs and registers a link: no checks, no files, no schema item. An empty name is made up.
    virtual smart_ptr<I_Link> CreateLinkEx(const String& inName, ELinkKind inKind,
                                           I_PropertyContainer& ioProperties, bool inTemporary,
                                           bool inRegisterName) = 0;
    virtual void RegisterLink(I_Link& inLink) = 0;
    virtual void UnRegisterLink(I_Link& inLink) = 0;
    virtual void RegisterKeyValue(I_KeyValueEx& inStore) = 0;
    virtual void UnRegisterKeyValue(I_KeyValueEx& inStore) = 0;

    /// The indexes of the system tables are not counted, and have no positions.
    virtual smart_ptr<I_Index> get_Index(const String& inName) const = 0;
    virtual smart_ptr<I_Index> get_Index(std::uint32_t inPosition) const = 0;
    /// Those that get_Index counts, in its order: a walk over them all in one call.
    virtual std::vector<I_Index*> get_UserIndexes() const = 0;
    virtual void RegisterIndex(I_Index& inIndex) = 0;
    virtual void UnRegisterIndex(I_Index& inIndex) = 0;

    virtual std::uint32_t get_BuiltInTypeCount() const = 0;

    /// An object calls its hook while it still has its old name.
    virtual void OnTableRenamed(I_TableEx& inTable, const String& inNewName) = 0;
    virtual void OnLinkRenamed(I_Link& inLink, const String& inNewName) = 0;
    virtual void OnTypeRenamed(I_Type& inType, const String& inNewName) = 0;
    virtual void OnSequenceRenamed(I_Sequence& inSequence, const String& inNewName) = 0;
    virtual void OnStoredProcedureRenamed(I_StoredProcedure& inProcedure, const String& inNewName) = 0;
    virtual void OnTriggerRenamed(I_Trigger& inTrigger, const String& inNewName) = 0;
    virtual void OnViewRenamed(I_View& inView, const String& inNewName) = 0;

    // Sequences

    virtual std::uint32_t get_SequenceCount() const = 0;
    virtual smart_ptr<I_Sequence> get_Sequence(const String& inName) const = 0;
    virtual smart_ptr<I_Sequence> get_Sequence(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_Sequence> get_SequenceByID(std::int32_t inID) const = 0;
    /// An empty name is made up.
    virtual smart_ptr<I_Sequence> CreateSequence(const String& inName,
                                                 const SequenceOptions& inOptions = {}) = 0;
    virtual void DropSequence(smart_ptr<I_Sequence> inSequence) = 0;

    // Views

    virtual std::uint32_t get_ViewCount() const = 0;
    virtual smart_ptr<I_View> get_View(const String& inName) const = 0;
    virtual smart_ptr<I_View> get_View(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_View> get_ViewByID(std::int32_t inID) const = 0;
    virtual smart_ptr<I_View> CreateView(const String& inName, const String& inSqlText,
                                         std::vector<String> inColumnNames = {},
                                         smart_ptr<I_Unknown> inTree = nullptr, bool inTemporary = false) = 0;
    virtual void DropView(smart_ptr<I_View> inView) = 0;

    // Stored procedures

    virtual std::uint32_t get_StoredProcedureCount() const = 0;
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& inName) const = 0;
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedure(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedureByID(std::int32_t inID) const = 0;
    virtual smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String& inName, const String& inSqlText,
                                                               smart_ptr<I_Unknown> inTree = nullptr) = 0;
    virtual void DropStoredProcedure(smart_ptr<I_StoredProcedure> inProcedure) = 0;

    // Triggers

    virtual std::uint32_t get_TriggerCount() const = 0;
    virtual smart_ptr<I_Trigger> get_Trigger(const String& inName) const = 0;
    virtual smart_ptr<I_Trigger> get_Trigger(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_Trigger> get_TriggerByID(std::int32_t inID) const = 0;
    virtual smart_ptr<I_Trigger> CreateTrigger(const TriggerDefinition& inDefinition) = 0;
    virtual void DropTrigger(smart_ptr<I_Trigger> inTrigger) = 0;
    /// Silences all triggers, or lets them run again. Nothing is stored.
    virtual void put_TriggersEnabled(bool inEnabled) = 0;

    // Dumps. The database itself serves the XML form; the SQL database adds the script form. A format that
    // is not served is refused with ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT before any file is touched, and a
    // dump that fails leaves the file at its location as it was. inEncoding names the text's encoding;
    // empty is UTF-16 with its byte-order mark.

    virtual void Dump(I_Location& inLocation, EDumpFormat inFormat, EDumpData inData, bool inIndent,
                      OS_Type inStyle, const String& inEncoding) = 0;
    /// Loads a dump into this database: into the open database, or into a new one that the load creates,
    /// at inDatabaseLocation when the database has no location yet. No trigger fires meanwhile.
    virtual void LoadDump(I_Location& inDump, I_Location* inDatabaseLocation, EDumpFormat inFormat,
                          const String& inEncoding) = 0;
    virtual void DumpTable(I_Table& inTable, I_Location& inLocation, EDumpFormat inFormat, EDumpData inData,
                           bool inIndent, OS_Type inStyle, const String& inEncoding) = 0;
    /// Loads a table's dump into the table, which may be the one that it came from.
    virtual void LoadTableDump(I_Table& ioTable, I_Location& inDump, EDumpFormat inFormat,
                               const String& inEncoding) = 0;

    /// The database has one trigger at most for each of its events: after start-up and log-on, before
    /// shutdown and log-off. The check throws for a trigger that cannot be attached.
    virtual void CheckDatabaseTrigger(const I_Trigger& inTrigger) const = 0;
    virtual void AttachDatabaseTrigger(I_Trigger& inTrigger) = 0;
    virtual void DetachDatabaseTrigger(I_Trigger& inTrigger) = 0;
    /// Open and Close fire these for an embedded caller; a server fires them for its connections.
    virtual void FireLogOnTrigger() = 0;
    virtual void FireLogOffTrigger() = 0;
};

/// The name of the table in which a monitored database records its statements.
inline constexpr char16_t gSysStatisticTableName[] = u"sysQueryStatistics";

}  // namespace ork
