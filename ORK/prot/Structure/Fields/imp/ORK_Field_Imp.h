#pragma once

#include <functional>

#include "ORK/prot/Structure/SchemaObjects/ORK_Consumer_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Encryptable_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ZShared/Objects/ForeignPlugin.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

class ArraySet;
class BitSet;
class I_Collator;
class I_ENode;
class Predicate_Field_ValuesAndRanges;
struct LiveRecords;
struct ValueOptions;

/// All that fields of every type share: attributes, the current and the old value, defaults, the schema
/// items, searches and diagnosis. The NULL marks and calculated values are handled here too, so that a kind
/// of field mainly says how a value that is not NULL sits in its files (ReadStored and WriteStored).
///
/// The table owns the field, and calls ReleaseStorage before it goes away.
class Field_Imp
    : public RefCounted<I_SchemaStorable_Impl, I_FieldEx, Encryptable_Imp, Consumer_Imp, ForeignPlugin_imp>,
      noncopyable {
public:
    ~Field_Imp() override;

    // Setting up and identity: ORK_Field_Imp.cpp
    void Init(I_TableEx& inTable, EValueType inType, FieldFlags inFlags,
              I_PropertyContainer* inProperties) override;
    void InitTemporary(I_TableEx& inTable, EValueType inType, FieldFlags inFlags,
                       I_PropertyContainer* inProperties) override;
    void InitStorage(bool inCreate) override;
    void ReleaseStorage() override;

    std::uint16_t get_ID() const override { return mID; }
    void ChangeID(std::uint16_t inID) override;
    const String& get_Name() const override { return mName; }
    void put_Name(const String& inName) override;
    EValueType get_Type() const final { return mType; }
    String get_TypeString(const char* inLocale = "en_US") const override;
    smart_ptr<I_Table> get_Table() const override;
    I_TableEx* get_TablePtr() const final { return mTable; }
    I_Record* get_TableStorage() const override;
    I_FldStorage* get_FldStorage() const final { return mStorage.get(); }
    RecID get_CurrentRecID() const override;
    std::uint64_t get_Size() const override { return mStorage->get_Size(); }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    I_FieldEx* get_BaseField() const override { return mStorage ? mStorage->get_Field() : nullptr; }
    std::uint16_t get_BaseFieldID() const override { return 0; }
    std::int32_t get_BaseTableID() const override { return 0; }
    I_Method* get_Method() const final { return mStorage->get_Method(); }
    const String& get_MethodText() const override;
    void put_MethodText(const String& inText) override;
    std::uint32_t get_MaxLength() const override { return mValue->get_Allocated(); }
    bool put_MaxLength(std::uint32_t inLength) override;
    std::uint16_t get_ColumnIndex() const override { return mColumnIndex; }
    void put_ColumnIndex(std::uint16_t inIndex) override;
    std::int32_t get_JoinColumnIndex() const override { return 0; }
    const String& get_DescriptionText() const override { return mDescription; }
    void put_DescriptionText(const String& inDescription) override { mDescription = inDescription; }
    std::uintptr_t get_Tag() const override { return mTag; }
    void put_Tag(std::uintptr_t inTag) override { mTag = inTag; }
    Field_Statistics* get_Statistics() override { return &mStatistics; }
    void ApplyEncryptionTo(I_File& ioFile) override;

    // Attributes: ORK_Field_Imp_Attributes.cpp
    FieldFlags get_Flags() const final { return mStorage->get_Flags(); }
    bool HasFlags(FieldFlags inMask) const final { return (get_Flags() & inMask) == inMask; }
    FieldFlags get_RequiredFlags() const override { return kFieldNoFlags; }
    FieldFlags get_ForbiddenFlags() const override { return kFieldIdentity | kFieldIndexHashed; }
    bool get_Nullable() const final { return mNullableForced || HasFlags(kFieldNullable); }
    bool get_Indexed() const final { return HasFlags(kFieldIndexed); }
    bool get_Unique() const final { return HasFlags(kFieldUnique); }
    bool get_IndexHashed() const final { return HasFlags(kFieldIndexHashed); }
    bool get_Identity() const final { return HasFlags(kFieldIdentity); }
    bool get_IsMethod() const final { return HasFlags(kFieldMethod); }
    bool get_IsHidden() const final { return HasFlags(kFieldTemporary); }
    void put_Nullable(bool inNullable) override;
    void put_Indexed(bool inIndexed) override;
    void put_Unique(bool inUnique) override;
    void put_IndexHashed(bool inHashed) override;
    void DoPutIndexed(bool inIndexed) override;
    void DoPutUnique(bool inUnique) override;
    void put_ForceIndexed() override;
    const String& get_IndexName() const override { return mIndexName; }
    void put_IndexName(const String& inName) override;
    smart_ptr<I_IndexStyle> get_IndexStyle() override { return nullptr; }
    void put_IndexStyle(I_IndexStyle*) override {}
    void ForceNullable() override;
    bool get_NullableForced() const override { return mNullableForced; }
    void DropAttributes() override;
    smart_ptr<I_Constraint> CreateConstraint(const String& inName, EConstraintKind inKind, bool inTemporary,
                                             I_PropertyContainer* inProperties) override;
    void CreateConstraintsForFlags(I_TableEx& ioTable) override;
    void CheckConstraintName(const String& inName) const override;

    // Values, records and the index: ORK_Field_Imp_Values.cpp
    smart_ptr<I_Value> GetValue() const final { return mValue; }
    I_Value* get_Value() const final { return mValue.get(); }
    smart_ptr<I_Value> GetValueForUpdate(EUpdateMode inMode = EUpdateMode::kForUpdate) final;
    I_Value* get_ValueForUpdate(EUpdateMode inMode = EUpdateMode::kForUpdate) final;
    void put_Value(const I_Value& inValue) override;
    void CopyValueFrom(I_Field& inSource) override;
    bool get_IsNull() const final { return mValue->get_IsNull(); }
    void put_IsNull(bool inIsNull, EUpdateMode inMode = EUpdateMode::kForUpdate) override;
    bool get_IsValueChanged() const override;
    void put_IsValueChanged(bool inChanged) override;
    I_Value* get_OldValue(RecID inRecID) override;
    bool get_ValueDiffers() const override;
    EChangeState get_ChangeState() const override { return mChangeState; }
    smart_ptr<I_Value> ConvertValue(const I_Value& inValue) const override;

    std::uint32_t ReadValue(RecID inRecID, I_Value& ioValue) override;
    std::uint32_t ReadRecord(RecID inRecID) override;
    void ReadValueAt(RecID inRecID) override;
    std::uint32_t WriteValue(RecID inRecID, const I_Value& inValue) override;
    bool WriteDoubles(std::span<const RecID>, std::span<const double>) override { return false; }
    bool FilterIntegers(BitSet&, const IntegerWordTest&) override { return false; }
    bool FilterIntegersAlong(BitSet&, const IntegerWordTest&, NumbersAlong&) override { return false; }
    bool ReadIntegerParts(const BitSet&, const NumberParts<std::int64_t>&) override { return false; }
    bool ReadDoubleParts(const BitSet&, const NumberParts<double>&, RealSum*) override { return false; }
    bool SumDoublePartsByGroup(const BitSet&, std::span<const std::uint32_t>, std::span<RealSum>) override {
        return false;
    }
    bool SumDoublePartsByGroup(const BitSet&, std::span<const std::uint8_t>, std::span<RealSum>) override {
        return false;
    }
    bool ReadIntegersInOrder(std::span<const RecID>, const MarkedParts<std::int64_t>&) override {
        return false;
    }
    bool ReadDoublesInOrder(std::span<const RecID>, const MarkedParts<double>&) override { return false; }
    std::uint32_t WriteRecord(RecID inRecID) override;
    void WriteOldValue(RecID inRecID) override;
    void SetBlank(RecID inRecID) override;
    void SetBlanks(std::span<const RecID> inRecIDs) override;
    void ResizeStorage(RecID inRecID) override;
    void OnRecordDeleted(RecID inRecID) override;
    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override;
    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override;
    /// Whether CopyEntriesFrom can take inSource's values: both stored, unencrypted, of the same type, flags
    /// (indexes aside), storage and storage encoding, so that their stored bytes mean the same.
    bool CanCopyEntriesFrom(const Field_Imp& inSource) const;
    /// Writes the stored bytes and NULL marks of inSource's records into this field's records from 1 on,
    /// without the record buffer or the index, for a field that has no record yet.
    void CopyEntriesFrom(Field_Imp& inSource, std::span<const RecID> inRecords);
    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override;

    void AddRecordToIndex(RecID inRecID, bool inUseOldValue) override;
    void DeleteRecordFromIndex(RecID inRecID, bool inUseOldValue) override;
    EIndexKind GetIndexType(bool inNotUnique) const override;
    void OpenIndex() override { mStorage->get_Index(true); }
    void LoadIndex() override { OpenIndex(); }

    // Defaults and dependencies: ORK_Field_Imp_Defaults.cpp
    smart_ptr<I_Value> get_DefaultValue() const override { return mDefaultValue; }
    void put_DefaultValue(const I_Value* inValue) override;
    const String& get_DefaultExpression() const override { return mDefaultExpression; }
    void put_DefaultExpression(const String& inText) override;
    bool get_HasDefaultExpression() override;
    void SetDefault() override;
    void SetDefaultOrNull(EUpdateMode inMode) override;
    smart_ptr<I_Value> ComputeDefaultValue() override;
    void ClearDefaultExpressionNode() override;

    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kField; }
    String get_Description() const override;
    String get_ConsumerName() const override { return mName; }
    void ReleaseGoods() override;
    void Invalidate() override;

    // Searches: ORK_Field_Imp_Search.cpp
    smart_ptr<I_RowSet> FindValue(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) final;
    smart_ptr<I_RowSet> FindNotValue(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) final;
    smart_ptr<I_RowSet> FindValueSet(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) final;
    RecID FindSingle(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) final;
    bool ValueExists(const I_Value& inValue, I_RowSet* inSelection, std::uint32_t* outCount,
                     ESearch inSearch) final;
    void AppendRecordsOfValue(const I_Value& inValue, std::vector<RecID>& ioRecords) final;
    smart_ptr<I_RowSet> FindRange(const Range& inRange, I_RowSet* inSelection, ESearch inSearch) final;
    smart_ptr<I_RowSet> FindRangeSet(const Range& inRange, I_RowSet* inSelection, std::uint32_t inMaxCount,
                                     ESearch inSearch) final;
    smart_ptr<I_RowSet> FindValues(std::span<const smart_ptr<I_Value>> inValues, I_RowSet* inSelection,
                                   ESearch inSearch) final;
    smart_ptr<I_RowSet> FindRanges(std::span<const smart_ptr<Range>> inRanges, I_RowSet* inSelection,
                                   ESearch inSearch) final;
    smart_ptr<I_RowSet> FindValuesAndRanges(std::span<const smart_ptr<I_Value>> inValues,
                                            std::span<const smart_ptr<Range>> inRanges, I_RowSet* inSelection,
                                            ESearch inSearch) final;
    bool FindValuesAndRangesAlong(std::span<const smart_ptr<I_Value>> inValues,
                                  std::span<const smart_ptr<Range>> inRanges, NumbersAlong& ioAlong,
                                  smart_ptr<I_RowSet>& outFound) final;
    smart_ptr<I_RowSet> FindLike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection,
                                 ESearch inSearch) override;
    smart_ptr<I_RowSet> FindILike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection,
                                  ESearch inSearch) final;
    smart_ptr<I_RowSet> FindRegEx(const I_Value& inPattern, I_RowSet* inSelection, ESearch inSearch) final;
    smart_ptr<I_RowSet> FindByFormula(I_RowSet* inSelection, Predicate_Field& inPredicate, bool inSkipNulls,
                                      std::uint32_t* outCount) final;
    smart_ptr<I_RowSet> Sort(I_RowSet* inSelection) final;

    // NULL searches: ORK_Field_Imp_Nulls.cpp
    smart_ptr<I_RowSet> FindNulls(I_RowSet* inSelection, ESearch inSearch) final;
    smart_ptr<I_RowSet> FindNotNulls(I_RowSet* inSelection, ESearch inSearch) final;
    smart_ptr<I_RowSet> InvertSelection(I_RowSet* inSelection) final;
    smart_ptr<I_RowSet> FindNullsEx(I_RowSet* inSelection, ESearch inSearch,
                                    Node_Explain* ioExplain) override;
    smart_ptr<I_RowSet> FindNotNullsEx(I_RowSet* inSelection, ESearch inSearch,
                                       Node_Explain* ioExplain) final;
    smart_ptr<I_RowSet> InvertSelectionEx(I_RowSet* inSelection, Node_Explain* ioExplain) final;

    // Maintenance: ORK_Field_Imp_Maintenance.cpp
    void Reindex() override;
    void Flush() override { FlushEx(true); }
    void FlushEx(bool inForce) override;
    void CheckFilesCanBeRepaired() override;
    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) override;
    bool DiagnoseShort(I_OStream* ioReport, EVerboseLevel inLevel) override;
    bool DiagnoseLocation(I_Location* inLocation, EVerboseLevel inLevel) override;
    bool DiagnoseLocationEx(I_Location* inLocation, EVerboseLevel inLevel, Node_Explain* ioExplain) override;
    void ConvertOldFiles() override {}
    /// The field's own index, and the compound ones that it is part of.
    void RebuildIndexes();

    FldStorage& get_Storage() const { return *mStorage; }

    /// The change of a stored setting. Making one throws ERR_DB_READ_ONLY when the setting could not be
    /// stored, so it comes before the change itself. For a temporary field it only counts a schema change.
    class SchemaChange {
    public:
        explicit SchemaChange(const Field_Imp& inField);

        /// False while the schema is closed or being loaded, and for a column that shows another field.
        bool get_IsLive() const { return mSchema != nullptr; }
        bool get_IsPersistent() const { return mIsPersistent; }
        void PutNumber(ESchemaItem inItem, std::int64_t inNumber) const;
        void PutText(ESchemaItem inItem, const String& inText) const;
        void Delete(ESchemaItem inItem) const;

    private:
        /// Counts the change itself when there is nothing to write.
        bool ShouldWrite() const;

        const Field_Imp& mField;
        I_Schema* mSchema = nullptr;
        bool mIsPersistent = false;
    };

    /// Writes every setting; a temporary field only counts a schema change.
    void Store(bool inBatch = false, bool inFlush = false) override;

protected:
    Field_Imp(const String& inName, EValueType inType);

    // The steps of setting up, which a kind of field may extend

    /// The table is known; nothing else is yet.
    virtual void OnTableBound(const I_PropertyContainer* /*inProperties*/) {}
    /// A value of the field's type, with the limits that the properties ask for.
    virtual smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties);
    virtual smart_ptr<FldStorage> MakeStorage(FieldFlags inFlags);
    /// The values and the storage exist.
    virtual void ApplyProperties(const I_PropertyContainer* inProperties);
    /// Takes what a working copy of inSource needs beyond its properties.
    virtual void CopySettingsFrom(const Field_Imp& /*inSource*/) {}

    /// The options that give a value the database's date and time format.
    ValueOptions get_ValueOptions() const;

    /// WriteRecord followed by put_IsValueChanged(false), for a kind of field whose stored form inWriteStored
    /// writes as WriteStored would, so that a new record's road can call it directly. The field is stored.
    template <class WriteStored>
    void WriteNewRecordBy(RecID inRecID, WriteStored&& inWriteStored) {
        CheckEncryptionKeyOfOwner();
        if (inRecID != 0) {
            StoreValue(inRecID, *mValue, inWriteStored);
        }
        mValueChanged = false;
        mChangeState = EChangeState::kUnchanged;
    }

    /// ReadRecord for a field whose method gives inNumber for the record, which a new record's road reads
    /// back without asking the method.
    void ReadRecordAs(RecID inRecID, std::int64_t inNumber) {
        if (mValue->get_Type() != mValueType) [[unlikely]] {
            ReadRecord(inRecID);
            return;
        }
        Count(Field_Statistics::kReadValue);
        mValue->put_LLong(inNumber);
        mChangeState = EChangeState::kUnchanged;
    }

    // The stored form of a value of the field's own type. Both answer its size.

    virtual std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) = 0;
    /// A NULL value is stored as the blank one.
    virtual std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) = 0;
    /// Frees what a record keeps outside a fixed slot.
    virtual void ReleaseStored(RecID /*inRecID*/) {}
    /// ReleaseStored for each of them in turn, none of them 0.
    virtual void ReleaseStoredOf(std::span<const RecID> inRecIDs);

    // The schema: ORK_Field_Imp_Schema.cpp

    void StoreOwnValues() override;
    void LoadOwnValues() override;
    /// Turns the stored items into the flags and properties that Init takes.
    virtual void MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties);
    /// Compares a field that the host defined in code with its stored items.
    virtual void CheckAgainstSchema();
    /// The stored form of the default value, which is not NULL.
    virtual String DefaultToText(const I_Value& inDefault) const { return inDefault.get_String(); }
    virtual void DefaultFromText(const String& inText, I_Value& outDefault) const;

    std::int64_t GetStoredNumber(ESchemaItem inItem, std::int64_t inDefault = 0) const;
    void StoreNumber(ESchemaItem inItem, std::int64_t inNumber);
    /// Throws ERR_FIELD_WRONG_ATTRIBUTE unless inAgrees.
    void CheckAttribute(bool inAgrees, const char* inAttribute) const;

    // Searches

    /// The records of the selection, or of the table, that the field's own marks flag NULL; null for none.
    smart_ptr<I_RowSet> FindMarkedNulls(I_RowSet* inSelection);
    /// A nullable value that can hold whatever is worth searching for.
    virtual smart_ptr<I_Value> MakeSearchValue() const { return MakeNullableValue(); }
    /// Finds, without an index, at most inLimit records whose value is not NULL and passes the filter.
    virtual smart_ptr<I_RowSet> ScanFor(Predicate_Field_ValuesAndRanges& inFilter, I_RowSet* inSelection,
                                        std::uint32_t inLimit);
    /// A faster way to scan many records of a stored field: removes those from ioRecords whose slot does not
    /// pass the filter, and perhaps those after the first inLimit that do. False when there is no such way.
    virtual bool FilterColumn(Predicate_Field_ValuesAndRanges& /*inFilter*/, BitSet& /*ioRecords*/,
                              std::uint32_t /*inLimit*/) {
        return false;
    }
    /// FilterColumn without a limit, with the numbers of ioAlong's column of the records that it keeps read
    /// along, a part of the records at a time. False, having changed nothing, where it cannot read them so.
    virtual bool FilterColumnAlong(Predicate_Field_ValuesAndRanges& /*inFilter*/, BitSet& /*ioRecords*/,
                                   NumbersAlong& /*ioAlong*/) {
        return false;
    }
    /// Whether FilterColumnAlong can read ioAlong's numbers along a filter of a set of so many words.
    virtual bool CanFilterColumnAlong(NumbersAlong& /*ioAlong*/, std::size_t /*inWordCount*/) {
        return false;
    }

    /// Asks the predicate about each record, and finds the first inLimit that it accepts.
    virtual smart_ptr<I_RowSet> Scan(I_RowSet* inSelection, Predicate_Field& inPredicate, bool inSkipNulls,
                                     std::uint32_t inLimit);

    /// Throws ERR_OS_FILE_NOT_OPEN once the field has lost its table or its storage.
    I_TableEx& get_BaseTable() const;
    /// A new bit set of the selection, or of all records.
    smart_ptr<BitSet> CopyAsBitSet(const I_RowSet* inSelection) const;
    /// Runs a search on the index. After a failure it rebuilds the index and tries again, twice at most.
    template <class Search>
    auto SearchIndex(Search&& inSearch);
    /// inFound within the selection; null when nothing remains.
    static smart_ptr<I_RowSet> Restrict(smart_ptr<I_RowSet> inFound, const I_RowSet* inSelection);
    void WarnOfSearchForWords(const char* inOperation, const I_Value& inText);

    // Maintenance

    /// What EXPLAIN calls the field's diagnosis.
    virtual const char16_t* get_DiagnoseKind() const { return u"Field"; }
    virtual bool DiagnoseFiles(I_OStream* /*ioReport*/, EVerboseLevel /*inLevel*/,
                               Node_Explain* /*ioExplain*/) {
        return true;
    }
    /// DiagnoseFiles, with a failure to read the files reported as what it found.
    bool DiagnoseReadableFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain);
    /// Throws as a read of the stored values would where the field's files are missing or not open.
    void CheckFilesAreOpen() const;
    /// Reads what RepairFiles needs before it changes anything, and throws where that cannot be read.
    virtual void ReadWhatRepairFilesNeeds() {}
    /// Called by FlushEx when the field was opened or written since the last time.
    virtual void RepairFiles() {}
    LiveRecords get_LiveRecords() const;

    /// Moves the column into new files of the shape that inProperties describe. After a failure it is as
    /// before. The caller adapts the value objects and then calls RebuildIndexes.
    void ConvertToType(I_PropertyContainer& inProperties);
    /// Replaces a data file of an older format by new files, which inCopy fills.
    void ConvertOldDataFile(const std::function<void(LogicalFile_Imp& inOld, FldStorage& ioNew)>& inCopy);
    /// Applies a change of limits or settings to every value object of the field.
    void AdjustValues(const std::function<void(I_Value&)>& inAdjust);

    // Small services

    smart_ptr<I_Value> MakeNullableValue() const;
    I_Value& get_ScratchValue();
    /// mOldValue, made at its first use.
    I_Value& get_OldValueObject() const;
    /// "table.field"
    String get_QualifiedName() const;
    bool get_IsDatabaseOpen() const;
    /// A field serves one thread at a time, so its counters need no atomic addition.
    void Count(Field_Statistics::ECounter inCounter, std::size_t inAmount = 1) {
        mStatistics.Set(inCounter, mStatistics.Get(inCounter) + static_cast<std::int64_t>(inAmount));
    }

    void ApplyEncryptionChange() override;
    void PropagateEncryptors() override;

    smart_ptr<I_Value> mValue;
    /// The stored value of the record that is being changed: made at its first use from the current value,
    /// which every change of limits, settings and nullability reaches too, as most fields of an opened schema
    /// never change a record.
    mutable smart_ptr<I_Value> mOldValue;
    smart_ptr<I_Value> mDefaultValue;

private:
    struct CompiledDefault;

    void BindToTable(I_TableEx& inTable);
    void SetUp(FieldFlags inFlags, const I_PropertyContainer* inProperties);
    FieldFlags ComputeFlags(FieldFlags inFlags, const I_PropertyContainer* inProperties) const;
    void AdoptValue(smart_ptr<I_Value> inValue);
    void MakeMethod(const I_PropertyContainer* inProperties);
    bool get_IsTemporary() const;

    bool AllowsChange(FieldFlags inFlag, bool inOn) const;
    void Warn(const char* inLabel, const char* inReason) const;
    void MakeNotNullable(const I_RowSet* inNulls);
    bool DropIndexUnlessUnique();
    void ForgetForceIndexed();

    std::uint32_t WriteOwnValue(RecID inRecID, const I_Value& inValue);
    /// The value with its NULL mark, counted as a write.
    template <class WriteStored>
    std::uint32_t StoreValue(RecID inRecID, const I_Value& inValue, WriteStored&& inWriteStored) {
        const std::uint32_t size = inWriteStored(inRecID, inValue);
        mStorage->MarkNull(inRecID, inValue.get_IsNull());
        Count(Field_Statistics::kWriteValue);
        return size;
    }
    void ComputeValue(RecID inRecID, bool inFromOldValues, I_Value& outValue);
    const I_Value& GetIndexKey(RecID inRecID, bool inUseOldValue);

    CompiledDefault CompileDefaultExpression(const String& inText);
    void ReplaceDefaultExpression(const String& inText, const CompiledDefault& inCompiled);
    void EvaluateDefaultExpression(I_Value& outValue);
    String MakeStoredDefault() const;
    void LoadDefaults();
    void LoadStaticField(EValueType inStoredType);

    const I_Value* ToSearchValue(const I_Value& inValue);
    smart_ptr<Range> ConvertRange(const Range& inRange);
    /// The values and ranges in the field's type, without those that no value of the field meets; false when
    /// none is left.
    bool ConvertValuesAndRanges(std::span<const smart_ptr<I_Value>> inValues,
                                std::span<const smart_ptr<Range>> inRanges,
                                std::vector<smart_ptr<I_Value>>& outValues,
                                std::vector<smart_ptr<Range>>& outRanges);
    /// Whether the field's index tells that the ranges hold so much of it that the scan that reads ioAlong's
    /// numbers along finds their records and reads those numbers sooner than the index does; only where that
    /// scan is shared out to the kernel's workers, as FilterColumnAlong's is.
    bool ScansAlongSooner(std::span<const smart_ptr<Range>> inRanges, NumbersAlong& ioAlong);
    /// ScanFor of a stored field, with ioAlong's numbers read along where it is given and FilterColumnAlong
    /// can.
    smart_ptr<I_RowSet> ScanColumnFor(Predicate_Field_ValuesAndRanges& inFilter, I_RowSet* inSelection,
                                      std::uint32_t inLimit, NumbersAlong* ioAlong);
    bool CanUseIndexFor(const I_Value* inValue, ESearch inSearch);
    bool CanUseIndexForPattern(ESearch inSearch);
    /// Whether a lookup of the field's hash index finds every value that the field takes for equal.
    bool HashFindsAllEquals(I_Index& inIndex) const;
    smart_ptr<I_RowSet> FindEqual(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch,
                                  std::uint32_t inLimit);
    // The roads of FindEqual other than a search by the index that finds one record, out of its line: they
    // are rarer, or cost far more than the call.
    [[gnu::cold]] smart_ptr<I_RowSet> FindEqualNull(I_RowSet* inSelection, ESearch inSearch);
    [[gnu::cold]] smart_ptr<I_RowSet> FindEqualByScan(const I_Value& inValue, I_RowSet* inSelection,
                                                      std::uint32_t inLimit);
    [[gnu::cold]] smart_ptr<ArraySet> MakeFoundSet();
    [[gnu::cold]] smart_ptr<I_RowSet> RestrictFound(smart_ptr<ArraySet> inFound, const I_RowSet* inSelection);
    smart_ptr<I_RowSet> DoFindLike(const I_Value& inPattern, char16_t inEscape, const I_Collator* inCollator,
                                   I_RowSet* inSelection, ESearch inSearch);
    smart_ptr<I_RowSet> FindCalculatedNulls(I_RowSet* inSelection, ESearch inSearch, Node_Explain* ioExplain);

    smart_ptr<Field_Imp> MakeWorkingField(FieldFlags inFlags, I_PropertyContainer& inProperties);
    bool DiagnoseIndex(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain);

    I_TableEx* mTable = nullptr;
    smart_ptr<FldStorage> mStorage;
    const EValueType mType;
    /// The type of the value objects, which several field types may share.
    EValueType mValueType = EValueType::kEmpty;
    /// Nullable values, reused for conversions and batches, and for what is searched; each is made at its
    /// first use, since most fields of an opened schema never need them.
    smart_ptr<I_Value> mScratchValue;
    smart_ptr<I_Value> mSearchValue;
    /// What the last search for a value found, while it is a few records, to be filled again by the next
    /// once nothing else holds it.
    smart_ptr<ArraySet> mFoundSet;
    /// The list that the index fills for such a search, kept as long as it is short.
    std::vector<RecID> mFoundRecords;

    String mDefaultExpression;
    smart_ptr<I_ENode> mDefaultNode;

    String mName;
    String mIndexName;
    String mDescription;
    Field_Statistics mStatistics;
    std::uintptr_t mTag = 0;
    std::uint16_t mID = 0;
    std::uint16_t mColumnIndex = 0;

    EChangeState mChangeState = EChangeState::kUnchanged;
    bool mValueChanged = false;
    bool mNullableForced = false;
    /// The index was to be dropped while the field was unique, and goes when the uniqueness does.
    bool mIndexDropPending = false;
    /// The write counter when RepairFiles last ran.
    std::int64_t mWritesAtLastRepair = -1;
};

}  // namespace ork
