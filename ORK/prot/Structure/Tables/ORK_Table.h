#pragma once

#include <unordered_map>
#include <vector>

#include "ORK/prot/Structure/Fields/ORK_NewRecordWriter.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Consumer_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Encryptable_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Goods_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_KeyValueList.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Localizable_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/prot/Structure/Tables/ORK_AffectedIndexes.h"
#include "ORK/prot/Structure/Tables/ORK_TriggerRowFields.h"
#include "ORK/prot/Structure/Tables/ORK_TriggerSlots.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_RecordLocker.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Objects/ForeignPlugin.h"
#include "ZShared/Strings/String.h"

namespace ork {

class CompoundIndex;
class ZRecordNumber;
class SavedValues;

/// A table: its record buffer with the fields, its storage, and its constraints, compound indexes, links,
/// triggers, key-value stores and record locks. Each topic has a source file of its own.
///
/// It is also the base of the derived tables. Such a table calls Init with a storage and a record buffer of
/// its own kinds, and overrides what differs: counting, walking and selecting already go through the
/// storage, and every load through ReadRecord.
class Table : public RefCounted<I_SchemaStorable_Impl, I_TableEx, I_Constrainable, Consumer_Imp, Goods_Imp,
                                Encryptable_Imp, Localizable_Imp, ForeignPlugin_imp> {
public:
    /// The table is unusable until Init, InitStored or Load has run.
    Table(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID);
    ~Table() override;

    /// Sets the table up with a file for each field and, unless it is an internal one, the pseudo-fields.
    /// The caller holds a reference.
    void InitStored(ETableKind inKind, EStorageType inStorageType);

    // Identity, navigation and record sets (ORK_Table.cpp)

    std::int32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& inName) override;
    smart_ptr<I_Database> get_Database() const override;
    I_DatabaseEx* get_DatabasePtr() const override { return mDatabase; }
    I_TableStorage* get_Storage() const override { return mStorage.get(); }
    I_Record* get_Record() const override { return mRecord.get(); }
    I_Constrainable& get_Constrainable() override { return *this; }
    Statistics& get_Statistics() override { return mStatistics; }
    bool get_IsSystem() const override;
    bool get_IsTemporary() const override;
    bool get_IsIndirect() const override { return false; }
    bool get_IsTrueTable() const override { return true; }
    bool get_IsStatic() const override { return I_SchemaStorable_Impl::get_IsStatic(); }
    const String& get_Alias() const override { return String::sEmpty; }
    void put_Alias(const String&) override {}
    bool get_InScope() const override { return mScopeCount > 0; }
    void put_InScope(bool inValue) override;
    bool get_HasMark() const override { return mIgnoresReadErrors; }
    void put_HasMark(bool inValue) override { mIgnoresReadErrors = inValue; }
    void put_IdentsCaseSensitive(bool inValue) override;
    std::uint64_t get_Size() const override;
    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kTable; }
    String get_Description() const override;
    bool get_NeedByteSwap() const override;
    void PrepareForDestroy() override;

    std::uint32_t get_RecordCount() const override;
    std::uint32_t get_PhysicalRecordCount() const override;
    std::uint32_t get_MaxRecordCount() const override;
    bool get_RecordExists(RecID inRecID) const override;
    void CheckRecordExists(RecID inRecID) const override;
    RecID get_RecID() const override;
    bool put_RecID(RecID inRecID) override;
    bool GoToRecord(RecID inRecID, std::span<I_FieldEx* const> inFields) override;
    void ReadRecord() override;
    std::uint64_t get_OID() const override;
    bool get_BOF() const override;
    bool get_EOF() const override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;

    smart_ptr<I_RowSet> SelectAllRecords() const override;
    smart_ptr<I_RowSet> SelectNone() const override;
    smart_ptr<I_RowSet> InvertSelection(const I_RowSet* inRecords) const override;
    smart_ptr<I_RowSet> Sort(const I_RowSet* inRecords, const SortOrder& inOrder) override;
    smart_ptr<I_RowSet> Sort(const I_RowSet* inRecords, I_Field& inField, bool inAscending) override;

    void Flush() override;
    void Repair() override;
    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) override;
    bool Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) override;

    // Changing records (ORK_Table_Add.cpp, ORK_Table_Update.cpp, ORK_Table_Delete.cpp)

    void CheckCanChangeRecords() override;
    void SetBlank(EUpdateMode inMode) override;
    RecID AddRecord() override;
    RecID AddRecord_Notified() override;
    RecID DoAddRecord() override;
    RecID DoAddRecordOfCheckedPointers() override;
    RecID DoAddRecordRaw() override;
    void DoDeleteUnreferencedRecords(std::span<const RecID> inRecIDs) override;
    /// Whether DoDeleteUnreferencedRecords takes the records out as one batch where it can, or record by
    /// record as DeleteRecord does; on by default. The files are the same either way.
    static bool get_FreesUnreferencedAtOnce();
    static void put_FreesUnreferencedAtOnce(bool inAtOnce);
    RecID get_LastRecID() const override;
    /// As an add of that record leaves get_LastRecID, for records that came another way.
    void put_LastRecID(RecID inRecID) { CallersLastRecID() = inRecID; }
    void OnClientDestroy(std::uint32_t inClientID) override {
        mLastRecIDs.erase(inClientID);
        mLastRecIDEntry = nullptr;
    }

    void UpdateRecord(RecID inRecID) override;
    void UpdateRecord_Notified(RecID inRecID) override;
    bool BeginSetUpdate(const I_RowSet& inRecords, std::span<I_FieldEx* const> inFields) override;
    void EndSetUpdate() override;
    std::optional<std::uint32_t> UpdateColumns(std::span<const RecID> inRecords,
                                               std::span<I_FieldEx* const> inFields,
                                               const ColumnValues& inValues,
                                               std::span<const std::span<const double>> inNumbers) override;
    bool AppendColumnsOf(std::span<const RecID> inRecords, std::span<const ColumnPair> inColumns) override;
    bool BeginDeferredAdds() override;
    void EndDeferredAdds() override;
    bool get_DefersAdds() const override { return mDefersAdds; }
    void UpdateRecordField(I_FieldEx& ioField) override;
    void UpdateAllRecords(const I_RowSet* inRecords) override;
    void AssignFieldValue(I_FieldEx& ioField, std::span<const RecID> inRecords,
                          const I_Value& inValue) override;

    void DeleteRecord(RecID inRecID) override;
    void DeleteAllRecords(const I_RowSet* inRecords) override;
    void Truncate() override;

    // Fields (ORK_Table_Fields.cpp, ORK_Table_Convert.cpp)

    std::uint16_t get_FieldCount() const final;
    std::uint16_t get_InternalFieldCount() const override { return mHiddenFieldCount; }
    std::uint16_t get_MethodCount() const override;
    std::span<const smart_ptr<I_FieldEx>> get_Fields() const final;
    smart_ptr<I_Field> get_Field(const String& inName) const override;
    smart_ptr<I_Field> get_Field(std::uint16_t inPosition) const override;
    smart_ptr<I_Field> GetField(std::uint16_t inID) const override;
    I_FieldEx* get_FieldPtr(std::uint16_t inPosition) const override;
    I_FieldEx* get_FieldPtr(const String& inName) const override;
    I_FieldEx* FindField(const String& inName) const override;
    I_FieldEx* GetFieldByID(std::uint16_t inID) const override;
    std::uint16_t GetNextFieldID() override;
    smart_ptr<I_Field> CreateField(const String& inName, EValueType inType, FieldFlags inFlags,
                                   I_PropertyContainer* inProperties) override;
    smart_ptr<I_FieldEx> CreateFieldEx(const String& inName, EValueType inType, FieldFlags inFlags,
                                       I_PropertyContainer* inProperties) override;
    void CopyEncryptionToField(I_FieldEx& ioField) override;
    void DropField(I_Field& ioField) override;
    smart_ptr<I_Field> ConvertField(I_Field& ioField, EValueType inType, FieldFlags inFlags,
                                    I_PropertyContainer* inProperties) override;

    // Constraints (ORK_Table_Constraints.cpp)

    std::uint16_t get_ConstraintCount() const override;
    smart_ptr<I_Constraint> get_Constraint(const String& inName) const override;
    smart_ptr<I_Constraint> get_Constraint(std::uint16_t inPosition) const override;
    I_Constraint* get_PrimaryKey() const override;
    bool get_IsConstraintNameFree(const String& inName) const override;
    bool IsFieldInConstraint(const I_FieldEx& inField) const override;
    RecID FindDuplicateRecord() override;
    smart_ptr<I_Constraint> CreateConstraint(const String& inName, EConstraintKind inKind, bool inTemporary,
                                             const I_PropertyContainer& inProperties) override;
    void AttachConstraint(I_Constraint& ioConstraint) override;
    void AddConstraint(I_Constraint& ioConstraint) override;
    void DropConstraint(I_Constraint& ioConstraint) override;
    void DropConstraint(const String& inName) override;

    // Indexes (ORK_Table_Indexes.cpp)

    bool get_IndexChanges() const override { return mIndexChanges; }
    void put_IndexChanges(bool inValue) override;
    std::uint16_t get_IndexCount() const override;
    std::uint64_t get_IndexesSize() const override;
    void EnsureIndexes() override;
    void Reindex() override;
    std::uint16_t get_CompoundIndexCount() const override;
    I_Index* get_CompoundIndex(std::uint16_t inPosition) const override;
    bool get_HasCompoundIndexToBuild() const override;
    smart_ptr<I_Index> CreateCompoundIndex(const String& inName, std::span<I_FieldEx* const> inFields,
                                           bool inUnique, bool inTemporary) override;
    void DropCompoundIndex(I_Index& ioIndex) override;
    void DropCompoundIndexObject(I_Index& ioIndex) override;
    void CloseCompoundIndexes() override;
    void ReindexCompoundIndexes() override;
    void ReindexCompoundIndexesOf(const I_FieldEx& inField) override;
    void CheckCompoundIndexName(const String& inName) const override;
    void NotUsedInCompoundIndex(const I_FieldEx& inField) const override;
    /// Null for an index that is not one of the table's compound indexes.
    CompoundIndex* FindCompoundIndex(const I_Index& inIndex) const;

    // Links and triggers (ORK_Table_Links.cpp)

    std::uint16_t get_LinkCount() const override;
    std::span<const smart_ptr<I_Link>> get_Links() const override { return mLinks; }
    smart_ptr<I_Link> get_Link(const String& inName) const override;
    smart_ptr<I_Link> get_Link(std::uint16_t inPosition) const override;
    void AddLink(I_Link& inLink) override;
    void OrderLinksByID() override;
    void RemoveLink(I_Link& inLink) override;
    void RemoveAllLinks() override;

    std::uint32_t get_TriggerCount() const override { return mTriggers.get_Count(); }
    I_Trigger* get_Trigger(TriggerEvents inEvent, ETriggerTime inTime, bool inForEachRow) const override;
    void CheckTriggerCanBeAdded(const I_Trigger& inTrigger) const override;
    void RegisterTrigger(I_Trigger& inTrigger) override;
    void UnregisterTrigger(I_Trigger& inTrigger) override;

    // Key-value stores (ORK_Table_KeyValues.cpp)

    std::uint32_t get_KeyValueCount() const override;
    std::span<const smart_ptr<I_KeyValueEx>> get_KeyValues() const override {
        return mKeyValues.get_Stores();
    }
    smart_ptr<I_KeyValue> get_KeyValue(const String& inName) const override;
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t inPosition) const override;
    smart_ptr<I_KeyValue> GetKeyValueByID(std::int32_t inID) const override;
    smart_ptr<I_KeyValue> CreateKeyValue(const String& inName, const KeyValueOptions& inOptions) override;
    void DropKeyValue(I_KeyValue* ioStore) override;
    void RemoveAllKeyValues() override;

    // Record locks (ORK_Table_Locks.cpp)

    ELockKind get_LockKind(RecID inRecID) const override { return mLocker.get_LockKind(inRecID); }
    bool HasLockedRecords() const override { return mLocker.get_HasLocks(); }
    smart_ptr<I_RowSet> get_LockedRecords(const I_RowSet* inRecords, ELockKind inKind,
                                          LockOwner inOwner) const override;
    bool CanChangeRecord(RecID inRecID) const override;
    std::optional<LockConflict> LockRecord(RecID inRecID, ELockKind inKind, LockOwner inOwner) override;
    std::optional<LockConflict> LockRecords(const I_RowSet* inRecords, ELockKind inKind, LockOwner inOwner,
                                            bool inThroughMethods) override;
    bool UnlockRecord(RecID inRecID, LockOwner inOwner) override;
    bool UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner, bool inThroughMethods) override;

    // Encryption (ORK_Table_Schema.cpp). Temporary tables stay in the clear.

    void ChangeEncryptionKey(const EncryptionKey* inOldKey, const EncryptionKey* inNewKey) override;
    void put_Encryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) override;
    void ChangeEncryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) override;

protected:
    /// What a change of records that a host asks for holds until it ends: a trigger of the host may close the
    /// database and let go of the host's last references to it and to the table. The table goes first.
    /// A derived table that passes a change on to its base holds itself in the same way.
    struct HeldForChange {
        smart_ptr<I_DatabaseEx> database;
        smart_ptr<Table> table;
    };
    HeldForChange HoldForChange();

    /// Sets a derived table up, without pseudo-fields.
    void Init(smart_ptr<I_TableStorage> inStorage, smart_ptr<I_Record> inRecord);

    /// Makes a record that the storage's walk has answered current, and loads it. 0 changes nothing.
    bool LoadRecord(RecID inRecID);

    /// Lock and unlock what the calculated fields reach from the records.
    std::optional<LockConflict> LockMethodRecords(const I_RowSet& inRecords, ELockKind inKind,
                                                  LockOwner inOwner);
    bool UnlockMethodRecords(const I_RowSet& inRecords, LockOwner inOwner);

    void ApplyEncryptionChange() override;
    void StoreOwnValues() override;
    void StoreChildren() override;
    void LoadOwnValues() override;
    void LoadChildren() override;
    void FinishLoad() override;
    smart_ptr<I_SchemaStorable> CreateChildObject(ESchemaItem inKind, RecID inItemID) override;

private:
    using FieldList = std::vector<I_FieldEx*>;
    using FieldSpan = std::span<I_FieldEx* const>;
    class StUpdate;

    void Count(Table_Statistics::ECounter inCounter);
    bool MoveToEnd(RecID inRecID);
    /// The records of the set that exist, ascending; all of them for null.
    smart_ptr<I_RowSet> SelectExisting(const I_RowSet* inRecords) const;
    void CheckStorageIsWritable() const;
    void CheckStorageIsOpen() const;
    [[noreturn]] void ThrowDropped() const;

    // Adding and updating

    RecID AddRecordAmidTriggers();

    /// A field of a key, and its unique index, which has taken a new record ahead of the other indexes.
    struct FiledKey {
        I_FieldEx* field = nullptr;
        I_Index* index = nullptr;  ///< Null when no index took the record.
    };
    /// Checks the record buffer against the constraints, in their order. When the last is the key of one
    /// field and nothing after it can refuse the record, the field's unique index takes the record in the
    /// search for a duplicate.
    FiledKey CheckConstraintsOnInsert(RecID inRecID);
    FiledKey FindKeyToFileAhead();
    /// Takes a new record that did not come to be out of the index that took it ahead.
    void UnfileKey(const FiledKey& inKey, RecID inRecID);

    /// What the road of a new record derives from the table's make-up alone.
    struct AddRoad {
        struct IndexedField {
            I_FieldEx* field;
            /// Or the index is dropped, since a search may have built it again since the last change.
            bool isMaintained;
        };
        /// The TableShape stamp that this was settled at.
        std::uint64_t stamp = 0;
        /// The flags of each field of the record buffer, in its order.
        std::vector<FieldFlags> fieldFlags;
        /// The indexed fields, in the order of the buffer, but the pseudo-fields and those whose indexes
        /// wait for the end of a set update.
        std::vector<IndexedField> indexedFields;
        /// The calculated fields, which a new record reads back; the record numbers by a road of their own.
        struct CalculatedField {
            I_FieldEx* field;
            ZRecordNumber* number;  ///< Null for a field of another kind.
        };
        std::vector<CalculatedField> calculatedFields;
        /// The fields but the pseudo-fields, as the new record's values are written.
        NewRecordWriter writer;
        /// The field of the last constraint, when its unique index may take a new record in the search for
        /// a duplicate, once the record's key is known not to be NULL and the index to be at hand.
        I_FieldEx* keyToFileAhead = nullptr;
    };
    /// Settles the road again when the table's shape has changed since it was last settled.
    const AddRoad& SettleAddRoad() {
        const std::uint64_t stamp = TableShape::get_Stamp();
        return mAddRoad.stamp == stamp ? mAddRoad : ResettleAddRoad(stamp);
    }
    const AddRoad& ResettleAddRoad(std::uint64_t inStamp);
    void SettleIndexedFields();
    I_FieldEx* FindFieldKeyToFileAhead() const;
    /// CollectIndexes over every field, by the settled road.
    void CollectIndexesOfNewRecord(const I_FieldEx* inFiled);
    /// Tells the storages of the deferred fields whether their indexes lack records.
    void MarkDeferredIndexes(bool inAwait);
    /// Writes the record buffer by the settled road, then reads its calculated fields back.
    void WriteNewRecord(RecID inRecID);
    void ReloadCalculatedFields(RecID inRecID);
    /// The calling client's entry of mLastRecIDs, made where it has none.
    RecID& CallersLastRecID();
    void CancelNewRecord(RecID inRecID);
    void CollectChangedFields(FieldList& outFields) const;
    void AppendDependentFields(FieldList& ioFields) const;
    void ClearChangedMarks();
    void DoUpdateRecord(RecID inRecID, I_FieldEx* inOnlyField = nullptr);
    void FireRowUpdateTrigger(ETriggerTime inTime, RecID inRecID, FieldSpan inChanged);
    static bool IsAmong(FieldSpan inFields, std::int32_t inFieldID);
    void WriteChangedFields(RecID inRecID, FieldSpan inFields);
    void RestoreOldValues(RecID inRecID, FieldSpan inWritten, const SavedValues& inBlobs);
    void CheckUpdateOfRecords(const I_RowSet& inRecords, FieldSpan inFields);
    void UpdateByRows(const I_RowSet& inRecords, FieldSpan inFields);
    void UpdateByColumns(const I_RowSet& inRecords, FieldSpan inFields);
    /// inNumbers as UpdateColumns takes them, by place in inRecords.
    void WriteColumns(std::span<const RecID> inRecords, FieldSpan inFields, const ColumnValues& inValues,
                      std::span<const std::span<const double>> inNumbers = {});

    // Deleting
    RecID DoDeleteRecord(RecID inRecID);
    void CheckDeleteOfRecord(RecID inRecID);
    void CheckDeleteOfRecords(const I_RowSet& inRecords);
    void DeleteLinkedRecordsOfLinks(RecID inRecID);
    void DeletePostponedRecords();
    RecID RemoveRecord(RecID inRecID);
    /// RemoveRecord of a record that exists, once the indexes are collected.
    RecID RemoveRecordFromCollected(RecID inRecID);
    /// DoDeleteUnreferencedRecords as one batch, for a table whose indexes take removals in any order.
    void RemoveUnreferencedAtOnce(std::span<const RecID> inRecIDs);
    void RemoveRecords(const I_RowSet& inRecords);
    void DoDeleteAllRecords();
    void ReplaceFilesByEmptyOnes();

    // Fields
    void CreatePseudoField(const String& inName, EValueType inType);
    void CheckFieldsCanChange() const;
    I_FieldEx& OwnField(I_Field& inField) const;
    void SetUpNewField(I_FieldEx& ioField);
    bool IsFieldUsedByMethods(const I_FieldEx& inField) const;
    void CheckFieldCanLeave(const I_FieldEx& inField, bool inDropping) const;
    void WarnConsumers(const char* inAction, const I_FieldEx& inField);
    void DropConstraintsOnField(const I_FieldEx& inField, bool inKeepForeignKeys);
    void RetireField(I_FieldEx& ioField);
    void RemoveField(I_FieldEx& ioField);
    void CheckConversion(I_FieldEx& inField, EValueType inType, FieldFlags inFlags,
                         I_PropertyContainer* inProperties);
    smart_ptr<I_FieldEx> MakeConvertedCopy(I_FieldEx& inField, EValueType inType, FieldFlags inFlags,
                                           I_PropertyContainer* inProperties);
    void ReplaceField(I_FieldEx& ioOld, I_FieldEx& ioNew);
    /// Indexes a converted column that a foreign key still refers from.
    void IndexForForeignKeys(I_FieldEx& ioField);
    void RecompileReadersOf(const I_FieldEx& inOld, I_FieldEx& inNew);

    // Constraints, indexes and links
    I_Constraint* FindConstraint(const String& inName) const;
    void CheckConstraintCanChange(const I_Constraint& inConstraint) const;
    void RemoveConstraint(I_Constraint& ioConstraint);
    /// The index of inFiled, which the change has reached already, is left out.
    void CollectIndexes(std::optional<FieldSpan> inFields, const I_FieldEx* inFiled = nullptr);
    void CollectIndexOf(I_FieldEx& ioField);
    bool HasDisabledKey(const I_FieldEx& inField) const;
    std::uint16_t FindFreeCompoundIndexNumber() const;
    void ListCompoundIndex(CompoundIndex& inIndex);
    void UnlistCompoundIndex(CompoundIndex& ioIndex);
    void CheckUpdateAllowedByLinks(RecID inRecID);
    /// The body of both entries of the insert road, inlined into each.
    template <bool kChecksLinks>
    RecID AddCheckedRecord();
    void UpdateLinkedRecordsOfLinks(RecID inRecID);

    // The schema
    /// Stores a part of the table under it or, when it is temporary, only counts a schema change.
    void StoreChild(I_Unknown& ioChild, bool inTemporary, bool inBatch = false);
    void DeleteChild(I_Unknown& ioChild);
    void CountSchemaChange();
    void LoadFields();
    void LoadKeyValues();
    smart_ptr<I_Unknown> LoadField(RecID inItemID);
    smart_ptr<I_Unknown> LoadConstraint(RecID inItemID);
    smart_ptr<I_Unknown> LoadCompoundIndex(RecID inItemID);
    smart_ptr<I_Unknown> LoadKeyValue(RecID inItemID);

    I_DatabaseEx* mDatabase;
    String mName;
    std::int32_t mID;

    smart_ptr<I_TableStorage> mStorage;
    smart_ptr<I_Record> mRecord;
    std::uint16_t mHiddenFieldCount = 0;
    std::uint16_t mNextFieldID = 1;

    std::vector<smart_ptr<CompoundIndex>> mCompoundIndexes;
    /// Ordered by kind, so that a primary key comes first.
    std::vector<smart_ptr<I_Constraint>> mConstraints;
    std::vector<smart_ptr<I_Link>> mLinks;
    KeyValueList mKeyValues{EKeyValueKind::kForTable};
    TriggerSlots mTriggers;
    /// What the row triggers of UPDATE, before and after, read of the record.
    std::array<TriggerRowFields, 2> mUpdateTriggerFields;
    RecordLocker mLocker;

    /// Kept from record to record so that a change allocates nothing. No trigger or link runs while
    /// mAffectedIndexes is in use; mSpareFieldList is lent out, because they may start another update.
    AffectedIndexes mAffectedIndexes;
    /// Used, like mAffectedIndexes, while a new record is written: nothing adds to the same table meanwhile.
    AddRoad mAddRoad;
    FieldList mSpareFieldList;
    /// Between BeginSetUpdate and EndSetUpdate, or BeginDeferredAdds and EndDeferredAdds: the fields whose
    /// indexes wait for the end, those indexes, and the records that they lack.
    FieldList mDeferredFields;
    AffectedIndexes mDeferredIndexes;
    std::vector<RecID> mDeferredRecords;
    /// Whether the records that DoAddRecord adds join mDeferredRecords.
    bool mDefersAdds = false;
    /// The records whose cascades are running, and those that a too deep cascade has left for later.
    std::vector<RecID> mRecordsBeingDeleted;
    std::vector<RecID> mPostponedDeletions;

    /// By client ID.
    std::unordered_map<std::uint32_t, RecID> mLastRecIDs;
    /// The entry of mLastRecIDs of the client that added last, or null until one adds again; an erasure
    /// clears it. Every insert writes it, nearly always for the same client.
    std::uint32_t mLastRecIDClient = 0;
    RecID* mLastRecIDEntry = nullptr;
    Table_Statistics mStatistics;
    std::uint32_t mScopeCount = 0;
    bool mIndexChanges = true;
    bool mIgnoresReadErrors = false;
};

}  // namespace ork
