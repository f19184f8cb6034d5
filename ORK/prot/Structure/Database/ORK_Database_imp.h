/*
 * Joins one storage, one schema and a registry for each kind of schema object, and is the single
 * point through which these objects are created, found, renamed, dropped, stored and loaded.
 * Simple settings are read from and written to the storage directly, while lookups by count or
 * list go to the registries. Objects report back through the Register and On...Renamed calls, so
 * that the lists stay true to them. The usual course is construction, CreateSchema, then Create or
 * Open, work, and Close. The registries, the index name map and the per-client maps are shared by
 * nearly every topic, so a change to how one is filled or emptied touches the others.
 */
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "ORK/prot/Structure/Database/ORK_DatabaseTriggers.h"
#include "ORK/prot/Structure/Database/ORK_IdCounters.h"
#include "ORK/prot/Structure/Database/ORK_ObjectRegistry.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Encryptable_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Localizable_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Kernel/ORK_EventSchedule.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {

// Both classes appear below only behind pointers, so a declaration is enough here; a source file
// that calls into them has to include their full definitions.
class I_ClientHandler;
class Schema_OnSysTables;

/// The database object: the storage, the schema kept in it, and the lists of everything that the schema
/// describes. The SQL layer's database derives from it. Each topic below has a source file of its own,
/// ORK_Database_<Topic>.cpp.
///
/// Tables, links and the types of their fields stay listed when the database is closed, so a host's
/// references to them serve again after the next Open. All other schema objects are made anew by each Open.
class Database_imp : public RefCounted<I_SchemaStorable_Impl, I_DatabaseEx, Localizable_Imp, Encryptable_Imp,
                                       I_ManagedDatabase, ForeignPlugin_imp> {
public:
    // LifeCycle

    /// Whoever makes the object calls CreateSchema next, once a reference holds it.
    Database_imp(EStorageType inStorageType, bool inOwnCaches);
    /// Closes an open database, and logs what goes wrong in that.
    ~Database_imp() override;

    /// Gives the database its schema object and system tables, unless it has them.
    void CreateSchema();
    // The lists may already hold tables and links that the host has defined, and these go into the
    // new files. Once the object has been used, what is listed describes the earlier files
    // instead, and mWasUsed tells the two cases apart.
    void Create() override;
    void Open() override;
    void Flush() override;
    // A derived class with closing work of its own can't leave it to ~Database_imp: by then the
    // derived part is gone, and a call of Close made there reaches this class's version and not
    // the override.
    void Close() override;
    void Drop() override;
    bool HasPendingRollback() override;
    /// Created or opened at least once, and so no longer a database whose files are still to be made.
    bool get_WasUsed() const { return mWasUsed; }
    String get_RegisteredName() const override { return get_Name(); }
    // Goes through the virtual Close, so a derived class's override runs at shutdown just as it
    // does for an ordinary close.
    void CloseAtShutdown() override { Close(); }

    // Settings

    I_DatabaseStorage* get_Storage() const override { return mStorage.get(); }
    // Schema_OnSysTables is incomplete in this header, and a pointer to it converts to an I_Schema
    // pointer only where the full class is known, so the body can't stand inline here.
    I_Schema* get_Schema() const override;
    // Dereferences mLockManager without a test, so the lock manager has to exist before anyone
    // asks for it. Like the statistics and the clocks, it is handed out by reference: a caller who
    // keeps the reference has to keep the database alive too.
    LockManager& get_LockManager() override { return *mLockManager; }
    Statistics& get_Statistics() override { return mStatistics; }
    Clocks& get_Clocks() override { return mClocks; }
    const String& get_ID() const override { return mID; }
    String get_Name() const override;
    // This and the other one-line storage getters ask mStorage each time and keep no copy here, so
    // there is nothing to bring back in step when the storage changes. They don't test the
    // pointer, so mStorage has to be set for as long as the object can be called.
    EStorageType get_StorageType() const override { return mStorage->get_StorageType(); }
    bool get_Exists() const override { return mStorage->get_Exists(); }
    bool get_IsOpen() const override { return mStorage->get_IsOpen(); }
    bool get_IsRolledBack() const override { return mStorage->get_IsRolledBack(); }
    std::uint64_t get_Size() const override { return mStorage->get_Size(); }
    std::uint64_t get_SchemaChangesCounter(bool inCurrent) const override;
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(I_Location* inLocation) override;
    bool get_IsReadOnly() const override { return mStorage->get_IsReadOnly(); }
    void put_IsReadOnly(bool inReadOnly) override;
    bool get_Journaled() const override { return mStorage->get_Journaled(); }
    void put_Journaled(bool inJournaled) override;
    DbMode get_Mode() const override { return mStorage->get_Mode(); }
    void put_Mode(DbMode inMode) override { mStorage->put_Mode(inMode); }
    std::uint32_t get_SegmentSize() const override { return mStorage->get_SegmentSize(); }
    void put_SegmentSize(std::uint32_t inSize) override { mStorage->put_SegmentSize(inSize); }
    // True means that the storage uses the other byte order, not that it uses the machine's own.
    bool get_StorageFlag() const override { return mStorage->get_IsOtherByteOrder(); }
    void put_StorageFlag(bool inOtherByteOrder) override { mStorage->put_IsOtherByteOrder(inOtherByteOrder); }
    // The version lives in the storage's header and has no member here. The setter changes that
    // same header object through the reference it gets, so a read right after a write gives the
    // new value.
    std::uint16_t get_SchemaVersion() const override { return mStorage->get_Header().get_SchemaVersion(); }
    void put_SchemaVersion(std::uint16_t inVersion) override {
        mStorage->get_Header().put_SchemaVersion(inVersion);
    }
    char16_t get_KeyDelimiter() const override { return mKeyDelimiter; }
    // The delimiter is '.' until this is called, from the initializer of mKeyDelimiter.
    void put_KeyDelimiter(char16_t inDelimiter) override;
    bool get_IdentsCaseSensitive() const override { return mIdentsCaseSensitive; }
    // Turning case sensitivity off can make two lawful names into one: "Item" and "item" may stand
    // side by side while case counts, and clash once it doesn't. CheckNamesAreUniqueInAnyCase
    // exists for that direction; turning sensitivity on can't create a clash.
    void put_IdentsCaseSensitive(bool inCaseSensitive) override;
    bool get_ReindexMTFlag() const override { return mReindexMTFlag; }
    // Only stores the flag, as put_DiagnoseMTFlag does, so it has no effect on work that has
    // already read it.
    void put_ReindexMTFlag(bool inUseThreads) override { mReindexMTFlag = inUseThreads; }
    bool get_DiagnoseMTFlag() const override { return mDiagnoseMTFlag; }
    void put_DiagnoseMTFlag(bool inUseThreads) override { mDiagnoseMTFlag = inUseThreads; }
    bool get_IsMonitored() const override;
    void put_IsMonitored(bool inMonitored) override;
    bool get_HasStatisticTable() const override;
    void AddQueryStatistic(const String& inSqlText, std::uint64_t inElapsedTime) override;
    // Must not return null, since the six date and time getters below dereference the result at
    // once.
    const DTFormat* get_DateTimeSettings() const override;
    EDateFormat get_DateFormat() const override { return get_DateTimeSettings()->dateFormat; }
    // As in the five setters after it, SettingsToChange is called before the field is assigned, so
    // if it throws, the setting keeps its old value.
    void put_DateFormat(EDateFormat inFormat) override { SettingsToChange().dateFormat = inFormat; }
    char16_t get_DateSeparator() const override { return get_DateTimeSettings()->dateSeparator; }
    void put_DateSeparator(char16_t inSeparator) override { SettingsToChange().dateSeparator = inSeparator; }
    char16_t get_TimeSeparator() const override { return get_DateTimeSettings()->timeSeparator; }
    void put_TimeSeparator(char16_t inSeparator) override { SettingsToChange().timeSeparator = inSeparator; }
    std::uint16_t get_CenturyBound() const override { return get_DateTimeSettings()->centuryBound; }
    void put_CenturyBound(std::uint16_t inBound) override { SettingsToChange().centuryBound = inBound; }
    std::int32_t get_Century1() const override { return get_DateTimeSettings()->century1; }
    void put_Century1(std::int32_t inCentury) override { SettingsToChange().century1 = inCentury; }
    std::int32_t get_Century2() const override { return get_DateTimeSettings()->century2; }
    void put_Century2(std::int32_t inCentury) override { SettingsToChange().century2 = inCentury; }
    // The value belongs to the calling client and not to the database as a whole. If one client
    // puts 7 and another then puts 9, the first still reads 7; only anonymous callers share,
    // taking the value of the client that came last.
    RecID get_LastRecID() const override { return CallersLastRecID(); }
    void put_LastRecID(RecID inRecID) override { CallersLastRecID() = inRecID; }
    bool get_NeedByteSwap() const override;

    // Lookups

    std::uint32_t get_TableCount() const override { return mTables.get_Count(); }
    smart_ptr<I_Table> get_Table(const String& inName) const override;
    // A position is a place in the current list, so it may mean another table after a drop. Code
    // that has to remember a table should keep its ID and use get_TableByID.
    smart_ptr<I_Table> get_Table(std::uint32_t inPosition) const override;
    smart_ptr<I_Table> get_TableByID(std::int32_t inID) const override;
    std::uint32_t get_LinkCount() const override { return mLinks.get_Count(); }
    ObjectList<I_Link> get_Links() const override { return mLinks.get_Objects(); }
    smart_ptr<I_Link> get_Link(const String& inName) const override;
    smart_ptr<I_Link> get_Link(std::uint32_t inPosition) const override;
    smart_ptr<I_Link> get_LinkByID(std::int32_t inID) const override;
    std::uint32_t get_KeyValueCount() const override { return mKeyValues.get_Count(); }
    ObjectList<I_KeyValueEx> get_KeyValues() const override { return mKeyValues.get_Objects(); }
    smart_ptr<I_KeyValue> get_KeyValue(const String& inName) const override;
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t inPosition) const override;
    smart_ptr<I_KeyValue> get_KeyValueByID(std::int32_t inID) const override;
    std::uint32_t get_TypeCount() const override { return mTypes.get_Count(); }
    ObjectList<I_Type> get_Types() const override { return mTypes.get_Objects(); }
    smart_ptr<I_Type> get_Type(const String& inName) const override;
    smart_ptr<I_Type> get_Type(std::uint32_t inPosition) const override;
    smart_ptr<I_Type> get_TypeByID(std::int32_t inID) const override;
    // Can't simply be the size of mIndexes in the way that the other counts are the size of a
    // registry, because mIndexes also holds the indexes of the system tables.
    std::uint32_t get_IndexCount() const override;
    std::uint32_t get_IndexStyleCount() const override { return mIndexStyles.get_Count(); }
    ObjectList<I_IndexStyle> get_IndexStyles() const override { return mIndexStyles.get_Objects(); }
    smart_ptr<I_IndexStyle> get_IndexStyle(const String& inName) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(std::uint32_t inPosition) const override;
    // The ID is unsigned here, while the other ByID lookups take a signed one. A negative number
    // passed in converts silently: -1 arrives as 4294967295.
    smart_ptr<I_IndexStyle> get_IndexStyleByID(std::uint32_t inID) const override;
    // The Find methods give plain pointers that hold no reference. A caller who keeps the object
    // beyond the next drop or close has to take a smart_ptr to it.
    I_TableEx* FindTable(const String& inName) const override;
    I_Link* FindLink(const String& inName) const override;
    I_KeyValueEx* FindKeyValue(const String& inName) const override;
    I_Type* FindType(const String& inName) const override;
    // mIndexNames is keyed by case-folded name, so "IX_A" and "ix_a" share one entry. That entry
    // is a list of candidates, and when identifiers are case-sensitive the exact name still
    // decides between them.
    I_Index* FindIndex(const String& inName) const override;
    I_IndexStyle* FindIndexStyle(const String& inName) const override;
    I_Sequence* FindSequence(const String& inName) const override;
    I_StoredProcedure* FindStoredProcedure(const String& inName) const override;
    I_Trigger* FindTrigger(const String& inName) const override;
    I_View* FindView(const String& inName) const override;
    // Leaves the system tables out, as get_TableCount does. Code that has to visit every listed
    // table needs get_SysTables as well.
    ObjectList<I_TableEx> get_TablesEx() const override { return mTables.get_Objects(); }
    ObjectList<I_TableEx> get_SysTables() const override { return mSysTables.get_Objects(); }
    I_TableEx* get_TableEx(const String& inName) const override;
    I_TableEx* get_TableEx(std::uint32_t inPosition) const override;
    smart_ptr<I_Index> get_Index(const String& inName) const override;
    smart_ptr<I_Index> get_Index(std::uint32_t inPosition) const override;
    // The vector is returned by value and holds plain pointers, so it is a snapshot that goes
    // stale when an index is registered or unregistered. Fetch it once before a loop, not once for
    // each position.
    std::vector<I_Index*> get_UserIndexes() const override { return UserIndexes(); }
    std::uint32_t get_BuiltInTypeCount() const override { return mBuiltInTypeCount; }
    std::uint32_t get_SequenceCount() const override { return mSequences.get_Count(); }
    smart_ptr<I_Sequence> get_Sequence(const String& inName) const override;
    smart_ptr<I_Sequence> get_Sequence(std::uint32_t inPosition) const override;
    smart_ptr<I_Sequence> get_SequenceByID(std::int32_t inID) const override;
    std::uint32_t get_ViewCount() const override { return mViews.get_Count(); }
    smart_ptr<I_View> get_View(const String& inName) const override;
    smart_ptr<I_View> get_View(std::uint32_t inPosition) const override;
    smart_ptr<I_View> get_ViewByID(std::int32_t inID) const override;
    std::uint32_t get_StoredProcedureCount() const override { return mProcedures.get_Count(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& inName) const override;
    smart_ptr<I_StoredProcedure> get_StoredProcedure(std::uint32_t inPosition) const override;
    smart_ptr<I_StoredProcedure> get_StoredProcedureByID(std::int32_t inID) const override;
    std::uint32_t get_TriggerCount() const override { return mTriggers.get_Count(); }
    smart_ptr<I_Trigger> get_Trigger(const String& inName) const override;
    smart_ptr<I_Trigger> get_Trigger(std::uint32_t inPosition) const override;
    smart_ptr<I_Trigger> get_TriggerByID(std::int32_t inID) const override;

    // Asks the counter for its next ID, so call it once for each new index and keep the result.
    // Temporary and lasting objects are told apart by the flag.
    std::int32_t get_NextIndexID(bool inTemporary) override { return mIDs.mIndexes.Next(inTemporary); }
    void RegisterTableName(I_TableEx& inTable) override;
    void RegisterLink(I_Link& inLink) override;
    void UnRegisterLink(I_Link& inLink) override;
    void RegisterKeyValue(I_KeyValueEx& inStore) override;
    void UnRegisterKeyValue(I_KeyValueEx& inStore) override;
    // An index is listed twice, in mIndexes, which holds the reference, and in mIndexNames, which
    // holds only a plain pointer. Both have to change together.
    void RegisterIndex(I_Index& inIndex) override;
    // The entry in mIndexNames has to go before the last reference to the index does, or a later
    // search by name would follow a dangling pointer.
    void UnRegisterIndex(I_Index& inIndex) override;
    void OnTableRenamed(I_TableEx& inTable, const String& inNewName) override;
    void OnLinkRenamed(I_Link& inLink, const String& inNewName) override;
    void OnTypeRenamed(I_Type& inType, const String& inNewName) override;
    void OnSequenceRenamed(I_Sequence& inSequence, const String& inNewName) override;
    void OnStoredProcedureRenamed(I_StoredProcedure& inProcedure, const String& inNewName) override;
    void OnTriggerRenamed(I_Trigger& inTrigger, const String& inNewName) override;
    void OnViewRenamed(I_View& inView, const String& inNewName) override;

    // Tables

    smart_ptr<I_Table> CreateTable(const String& inName, ETableKind inKind, EStorageType inStorageType,
                                   ETableLayout inLayout) override;
    smart_ptr<I_TableEx> CreateTableEx(const String& inName, ETableKind inKind, EStorageType inStorageType,
                                       ETableLayout inLayout) override;
    smart_ptr<I_TableEx> CreateJoinTable(const String& inName, ETableKind inKind, EStorageType inStorageType,
                                         ETableLayout inLayout) override;
    // The reference comes by value, here and in the other Drop methods, so the object stays alive
    // until the method returns even when the registry held the only other reference.
    void DropTable(smart_ptr<I_Table> inTable) override;
    std::int32_t get_NextTableID(bool inTemporary) override { return mIDs.mTables.Next(inTemporary); }
    // Peeks at the counter without moving it, which is why it can be const while get_NextTableID
    // can't.
    std::int32_t get_LastTableID(bool inTemporary) const override { return mIDs.mTables.Peek(inTemporary); }
    // The client's number is what mClientTables stores for each '#' table and the first half of
    // each key in mLastRecIDs. One user may have several keys there, one for each connection. When
    // entries are erased from that map, mLastClientEntry has to be cleared.
    void OnClientDestroy(std::uint32_t inClientID) override;

    // Links, with the key-value stores

    smart_ptr<I_Link> CreateLink(const String& inName, ELinkKind inKind, I_PropertyContainer* inProperties,
                                 bool inTemporary, bool inRegisterName) override;
    // The properties come by reference and so must exist, while CreateLink takes a pointer and can
    // be called without any.
    smart_ptr<I_Link> CreateLinkEx(const String& inName, ELinkKind inKind, I_PropertyContainer& ioProperties,
                                   bool inTemporary, bool inRegisterName) override;
    void DropLink(smart_ptr<I_Link> inLink) override;
    std::int32_t get_NextLinkID(bool inTemporary) override { return mIDs.mLinks.Next(inTemporary); }
    smart_ptr<I_KeyValue> CreateKeyValue(const String& inName, KeyValueOptions inOptions) override;
    // DoCreateKeyValue accepts only a finished KeyStructure, so the text has to be turned into one
    // first, and bad text can be refused before any store is made.
    smart_ptr<I_KeyValue> CreateKeyValueWithKeyText(const String& inName, const String& inStructure,
                                                    KeyValueOptions inOptions) override;
    smart_ptr<I_KeyValue> CreateKeyValueWithKeyStructure(const String& inName,
                                                         const KeyStructure& inStructure,
                                                         KeyValueOptions inOptions) override;
    void DropKeyValue(smart_ptr<I_KeyValue> inStore) override;
    std::int32_t get_NextKeyValueID(bool inTemporary) override { return mIDs.mKeyValues.Next(inTemporary); }

    // Objects of the other kinds

    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& inName, bool inTemporary) override;
    void DropIndexStyle(smart_ptr<I_IndexStyle> inStyle) override;
    smart_ptr<I_Type> CreateType(const String& inName, ETypeCategory inCategory) override;
    void DropType(smart_ptr<I_Type> inType) override;
    smart_ptr<I_Sequence> CreateSequence(const String& inName, const SequenceOptions& inOptions) override;
    void DropSequence(smart_ptr<I_Sequence> inSequence) override;
    smart_ptr<I_View> CreateView(const String& inName, const String& inSqlText,
                                 std::vector<String> inColumnNames, smart_ptr<I_Unknown> inTree,
                                 bool inTemporary) override;
    void DropView(smart_ptr<I_View> inView) override;
    smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String& inName, const String& inSqlText,
                                                       smart_ptr<I_Unknown> inTree) override;
    void DropStoredProcedure(smart_ptr<I_StoredProcedure> inProcedure) override;
    smart_ptr<I_Trigger> CreateTrigger(const TriggerDefinition& inDefinition) override;
    void DropTrigger(smart_ptr<I_Trigger> inTrigger) override;
    void put_TriggersEnabled(bool inEnabled) override;

    void Dump(I_Location& inLocation, EDumpFormat inFormat, EDumpData inData, bool inIndent, OS_Type inStyle,
              const String& inEncoding) override;
    void LoadDump(I_Location& inDump, I_Location* inDatabaseLocation, EDumpFormat inFormat,
                  const String& inEncoding) override;
    void DumpTable(I_Table& inTable, I_Location& inLocation, EDumpFormat inFormat, EDumpData inData,
                   bool inIndent, OS_Type inStyle, const String& inEncoding) override;
    void LoadTableDump(I_Table& ioTable, I_Location& inDump, EDumpFormat inFormat,
                       const String& inEncoding) override;
    void CheckDatabaseTrigger(const I_Trigger& inTrigger) const override;
    // mEventTriggers is the list for triggers bound to database events, apart from mTriggers,
    // which serves the lookups by name, position and ID. A database trigger that goes away has to
    // leave both.
    void AttachDatabaseTrigger(I_Trigger& inTrigger) override { mEventTriggers.Attach(inTrigger); }
    void DetachDatabaseTrigger(I_Trigger& inTrigger) override { mEventTriggers.Detach(inTrigger); }
    /// The database is held while its event triggers run, since a trigger of the host may let go of the
    /// host's last reference to it.
    void FireLogOnTrigger() override { FireEventTriggers(kOnLogOn); }
    void FireLogOffTrigger() override { FireEventTriggers(kOnLogOff); }

    // Maintenance

    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) override;
    bool DiagnoseToFile(I_Location* inReportFile, EVerboseLevel inLevel) override;
    bool DoDiagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) override;
    void Clone(I_Location& inTarget, bool inWithData) override;
    void CloneStructure(I_DatabaseEx& ioTarget, bool inWithData) override;
    void Reindex() override;
    void Repair() override;
    void Compact() override;
    void Defragment() override;

    // Encryption

    void put_EncryptionKey(const EncryptionKey* inKey) override;
    // Follows from the ciphers held in memory; there is no separate flag that could disagree with
    // them.
    bool get_IsStructureEncrypted() const override { return mStructureCiphers.IsSet(); }
    smart_ptr<I_Encryptor> get_StructureEncryptor() const override { return mStructureCiphers.mEncryptor; }
    smart_ptr<I_Encryptor> get_StructureDecryptor() const override { return mStructureCiphers.mDecryptor; }
    void put_StructureEncryptionKey(const EncryptionKey* inKey) override;
    void CheckStructureEncryptionKey(const EncryptionKey* inKey) const override;
    void ChangeStructureEncryptionKey(const EncryptionKey* inOldKey, const EncryptionKey* inNewKey) override;
    // Takes both directions ready-made, with no key involved. The two have to match, since what
    // the encryptor writes is read back through the decryptor.
    void EncryptStructureWith(smart_ptr<I_Encryptor> inEncryptor,
                              smart_ptr<I_Encryptor> inDecryptor) override;

private:
    static constexpr char16_t kDefaultKeyDelimiter = u'.';

    /// A user and the connection that serves it.
    using ClientKey = std::pair<std::uint32_t, const I_ClientHandler*>;

    // LifeCycle
    void MakeStorage(EStorageType inStorageType);
    void StartAfresh();
    void RegisterBuiltInTypes();
    void CreateSchemaAndObjects();
    void OpenSchemaAndObjects();
    void FinishRecovery();
    void FireClosingTriggers();
    void FireEventTriggers(TriggerEvents inEvent);
    void CommitAndClose();
    void FlushChangedTables();
    void Abandon();
    void CloseObjects();
    void ReleaseSessionObjects();
    void SetClosedTableAside(I_TableEx& ioTable);
    void LetGoOfClosedTables(bool inAlsoHeld);
    void ReleaseAllObjects();

    // Persistence
    void StoreOwnValues() override;
    void StoreChildren() override;
    void LoadOwnValues() override;
    void LoadChildren() override;
    void FinishLoad() override;
    smart_ptr<I_SchemaStorable> CreateChildObject(ESchemaItem inKind, RecID inItemID) override;
    smart_ptr<I_Unknown> MakeStoredObject(ESchemaItem inKind, RecID inItemID);
    // Tables, links and types stay listed across a Close, so a load first looks for the object
    // that already stands for the stored item. Making a second one would leave the host's
    // reference pointing at an object that the database no longer uses. Other kinds need no such
    // search, as each Open makes them anew.
    smart_ptr<I_TableEx> FindOrMakeStoredTable(RecID inItemID);
    smart_ptr<I_Link> FindOrMakeStoredLink(RecID inItemID);
    smart_ptr<I_Type> FindOrMakeStoredType(RecID inItemID);
    void LoadTypes();
    void LoadTables();
    /// inDefinedBefore: the links that the database had before the load began, which the host defined.
    void LoadLinks(std::span<const I_Link* const> inDefinedBefore);
    // Gives the highest ID and not the number of objects. With IDs 1, 2 and 5 stored the answer is
    // 5; a counter that went on from the count of 3 would hand out 4 and then 5 a second time.
    std::int32_t LargestStoredID(ESchemaItem inKind, ESchemaItem inIDSetting) const;
    void StoreObject(I_Unknown& ioObject, bool inBatch = false);
    void StoreLink(I_Link& ioLink);
    void UnstoreObject(I_Unknown& ioObject);
    void Unstore(I_SchemaStorable* ioObject);

    // Settings
    void CheckIsOpen() const;
    void CheckWritable() const;
    // The date and time setters all write through this reference, so a step that has to come
    // before any such change needs to stand only here.
    DTFormat& SettingsToChange();
    // Const, yet it returns a reference that can be written, which is why the members behind it
    // are mutable. A client that asks several times in a row is served through mLastClientEntry,
    // without another search of mLastRecIDs.
    RecID& CallersLastRecID() const;
    // Returns nothing and changes nothing, so it can report a clash only by throwing. It therefore
    // belongs before ApplyIdentsCaseSensitive, while the old setting is still whole.
    void CheckNamesAreUniqueInAnyCase() const;
    void ApplyIdentsCaseSensitive(bool inCaseSensitive);

    // Lookups
    std::vector<I_Index*> UserIndexes() const;

    // Tables, Links and Objects
    String MakeTableName(ETableKind inKind) const;
    EStorageType EffectiveStorageType(EStorageType inRequested) const;
    void ShareEncryptionWith(I_TableEx& ioTable);
    // mClientTables is keyed by plain pointers, so a table has to leave it before being destroyed.
    // Otherwise a new table at the same address would seem to belong to the earlier user.
    void ForgetTable(I_TableEx& ioTable);
    /// Takes the table off the database's lists, and leaves it whole.
    void CutTiesWith(I_TableEx& ioTable);
    /// Takes the index out of mIndexNames, under the name it was filed by.
    void UnfileIndexName(const I_Index& inIndex);
    void DetachLink(I_Link& ioLink);
    // Being static, it works on the trigger alone; taking the trigger off mTriggers and
    // mEventTriggers is left to the caller.
    static void UnbindTrigger(I_Trigger& ioTrigger);
    // Takes I_Unknown so that one method serves both tables and views.
    void DropTriggersOf(I_Unknown& ioTableOrView);
    smart_ptr<I_KeyValue> DoCreateKeyValue(const String& inName, const KeyStructure& inStructure,
                                           KeyValueOptions inOptions);
    // type_identity_t keeps the second parameter out of deduction, so T comes from the registry
    // alone and a smart_ptr to a derived class converts to it. Without that, a registry of
    // I_TableEx and a pointer to some concrete table would give two different answers for T, and
    // the call wouldn't compile. The body isn't in the class, so each source file that calls this
    // has to see the definition.
    template <class T>
    void Enlist(ObjectRegistry<T>& ioRegistry, const std::type_identity_t<smart_ptr<T>>& inObject);

    // Encryption
    void CheckStructureKeyOnOpen() const;
    void CheckEncryptionOnLoad();
    /// Whether the database's settings of encryption read as a plain database stores them.
    bool IsStoredAsPlain() const;
    // What is already stored was written with the earlier ciphers and can't be read with new ones,
    // so a change of key means writing the structure again and not merely swapping
    // mStructureCiphers.
    void RewriteStructure(const CipherPair& inCiphers);
    void StoreStructureKeyExample();

    // Members are destroyed in reverse order, so being first here makes this the last to go: the
    // schema and the listed objects give up their references while the storage is still held. Keep
    // it at the top.
    smart_ptr<DbStorage> mStorage;
    // Not set until CreateSchema has run. That step is kept out of the constructor because no
    // reference holds the object yet, and one taken and released there could end its life.
    smart_ptr<Schema_OnSysTables> mSchema;
    std::unique_ptr<LockManager> mLockManager;
    Db_Statistics mStatistics;
    Clocks mClocks;
    CipherPair mStructureCiphers;

    // Each kind counts for itself, so a table and a link may bear the same number, and an ID means
    // nothing without its kind.
    IdCounters mIDs;
    // Kept apart from mTables so that the count, the positions and the list of tables that a host
    // sees don't include the system tables.
    ObjectRegistry<I_TableEx> mSysTables;
    ObjectRegistry<I_TableEx> mTables;
    ObjectRegistry<I_Link> mLinks;
    ObjectRegistry<I_KeyValueEx> mKeyValues;
    ObjectRegistry<I_Type> mTypes;
    ObjectRegistry<I_IndexStyle> mIndexStyles;
    ObjectRegistry<I_Sequence> mSequences;
    ObjectRegistry<I_View> mViews;
    ObjectRegistry<I_StoredProcedure> mProcedures;
    ObjectRegistry<I_Trigger> mTriggers;
    /// Those of the system tables too, in the order registered. A database's close takes them out from the
    /// front, a short-lived index leaves from the back: both ends give an index up without moving the rest.
    std::deque<smart_ptr<I_Index>> mIndexes;
    /// mIndexes by case-folded name, those of one name in the order of mIndexes, so that a name is found
    /// without a walk of every index; each new indexed field asks whether its index's name is taken.
    std::unordered_map<String, std::vector<I_Index*>> mIndexNames;
    /// The temporary tables that a Close has let go of, whole and with their storage closed.
    std::vector<smart_ptr<I_TableEx>> mClosedTables;
    DatabaseTriggers mEventTriggers;
    std::uint32_t mBuiltInTypeCount = 0;

    /// Which user created each '#' table.
    std::map<I_TableEx*, std::uint32_t> mClientTables;
    // mLastClientEntry points into this map. Inserting into a std::map doesn't move the entries
    // already there, so the pointer survives the arrival of new clients; a container that moves
    // its elements couldn't take its place.
    mutable std::map<ClientKey, RecID> mLastRecIDs;
    /// An anonymous caller shares the last RecID of the client that came last.
    mutable ClientKey mLastClient = {};
    /// mLastClient's entry in mLastRecIDs, or null until it is looked up again; every erasure clears it.
    mutable RecID* mLastClientEntry = nullptr;

    String mID;
    DTFormat mDateTimeSettings;
    char16_t mKeyDelimiter = kDefaultKeyDelimiter;
    // Has three states: empty means not looked up yet, otherwise the known answer. It is mutable
    // so that the const getter can fill it, and it has to be emptied again whenever the answer may
    // have changed.
    mutable std::optional<bool> mHasStatisticTable;
    bool mIdentsCaseSensitive = false;
    bool mReindexMTFlag = true;
    bool mDiagnoseMTFlag = true;
    // The only plain value here without an initializer, so the constructor has to set it.
    bool mHasOwnCaches;
    /// Created or opened before: what is listed belongs to those files, and not to the next Create.
    bool mWasUsed = false;
};

}  // namespace ork
