#pragma once

#include <functional>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_FldPicture.h"
#include "ORK/publ/Field/ORK_I_FldString.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {

/// What a column of a derived table holds.
struct ColumnType {
    EValueType type;
    /// Becomes the column's current value, and so brings the collation, date format or enumeration.
    smart_ptr<I_Value> value;
    /// What get_MaxLength reports; the value need not be bound by it.
    std::uint32_t maxLength = 0;
    FieldFlags flags = kFieldNullable | kFieldMethod;

    /// The type of a column that shows inField. RecIDs, OIDs and object pointers show as plain numbers.
    static ColumnType Of(const I_FieldEx& inField);
    /// The value that such a column starts with.
    static smart_ptr<I_Value> StartValueOf(const I_FieldEx& inField);
};

/// A name that outlives every column that bears it, such as a text made once for the process: a column
/// refers to it instead of keeping a copy.
struct LastingName {
    const String& text;
};

/// A column of a derived table. Every query makes some, so it is little more than a name and a current
/// value: it has no storage, index, statistics or schema item, and its definition cannot be changed.
/// A subclass says where the values come from by overriding ReadValue and the batch readers.
///
/// Unlike a stored BLOB, PICTURE or JSONB field, it keeps the data itself in its value.
class DerivedField : public RefCounted<I_FieldEx, I_FldString, I_FldBlobEx, I_FldPicture, ForeignPlugin_imp> {
public:
    /// Answers only the faces that suit the column's type.
    void* QueryInterface(InterfaceId inId) override;

    /// Called by the table that takes the column.
    void Attach(I_TableEx& inTable, std::uint16_t inID);

    /// A hint that these records are about to be read one by one.
    virtual void Prefetch(std::span<const RecID> /*inRecIDs*/) {}

    /// Whether only its table holds the column and its value, and nothing but the reading of records has
    /// changed the column since it was made, its name aside.
    bool get_IsAsMade() const;

    /// How many times the column has been named since it was made.
    std::uint32_t get_RenameCount() const { return mRenameCount; }
    /// Whether the column bears a lasting name (LastingName) rather than one of its own.
    bool get_HasLastingName() const { return mName != &mOwnName; }

    // Identity and attributes (ORK_DerivedField.cpp)

    std::uint16_t get_ID() const final { return mID; }
    const String& get_Name() const final { return *mName; }
    void put_Name(const String& inName) final;
    EValueType get_Type() const final { return mType.type; }
    String get_TypeString(const char* inLocale) const override;
    smart_ptr<I_Table> get_Table() const final;
    I_TableEx* get_TablePtr() const final { return mTable; }
    I_Record* get_TableStorage() const final;
    void ReleaseStorage() override { mTable = nullptr; }
    RecID get_CurrentRecID() const final;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    std::uint16_t get_BaseFieldID() const override { return 0; }
    std::int32_t get_BaseTableID() const override { return 0; }
    I_FieldEx* get_BaseField() const override { return const_cast<DerivedField*>(this); }
    I_Method* get_Method() const override { return nullptr; }
    const String& get_MethodText() const override { return String::sEmpty; }
    std::uint16_t get_ColumnIndex() const final { return mColumnIndex; }
    void put_ColumnIndex(std::uint16_t inIndex) final { mColumnIndex = inIndex; }
    std::int32_t get_JoinColumnIndex() const override { return 0; }
    const String& get_DescriptionText() const final { return mDescription; }
    void put_DescriptionText(const String& inDescription) final { mDescription = inDescription; }
    std::uintptr_t get_Tag() const final { return mTag; }
    void put_Tag(std::uintptr_t inTag) final { mTag = inTag; }

    FieldFlags get_Flags() const final { return mType.flags; }
    bool HasFlags(FieldFlags inMask) const final { return (mType.flags & inMask) == inMask; }
    FieldFlags get_RequiredFlags() const final { return mType.flags; }
    FieldFlags get_ForbiddenFlags() const final { return static_cast<FieldFlags>(~mType.flags); }
    bool get_Nullable() const final { return HasFlags(kFieldNullable); }
    bool get_Indexed() const final { return HasFlags(kFieldIndexed); }
    bool get_Unique() const final { return HasFlags(kFieldUnique); }
    bool get_IndexHashed() const final { return HasFlags(kFieldIndexHashed); }
    bool get_IndexByWords() const final { return HasFlags(kFieldIndexByWords); }
    bool get_Compressed() const final { return HasFlags(kFieldCompressed); }
    bool get_Identity() const final { return HasFlags(kFieldIdentity); }
    bool get_IsMethod() const final { return HasFlags(kFieldMethod); }
    bool get_IsHidden() const final { return false; }
    std::uint32_t get_MaxLength() const final { return mType.maxLength; }
    void ForceNullable() final;
    bool get_NullableForced() const final { return mIsNullableForced; }

    // Values (ORK_DerivedField.cpp)

    smart_ptr<I_Value> get_DefaultValue() const override { return nullptr; }
    const String& get_DefaultExpression() const override { return String::sEmpty; }
    bool get_HasDefaultExpression() override { return false; }
    smart_ptr<I_Value> ComputeDefaultValue() override { return nullptr; }
    void SetDefault() final;
    void SetDefaultOrNull(EUpdateMode inMode) final;

    smart_ptr<I_Value> GetValue() const final { return mType.value; }
    I_Value* get_Value() const final { return mType.value.get(); }
    smart_ptr<I_Value> GetValueForUpdate(EUpdateMode inMode) final;
    I_Value* get_ValueForUpdate(EUpdateMode inMode = EUpdateMode::kForUpdate) final;
    void put_Value(const I_Value& inValue) final;
    void CopyValueFrom(I_Field& inSource) final;
    bool get_IsNull() const final;
    void put_IsNull(bool inIsNull, EUpdateMode inMode) final;
    bool get_IsValueChanged() const override { return mIsChanged; }
    void put_IsValueChanged(bool inChanged) final { mIsChanged = inChanged; }
    EChangeState get_ChangeState() const final;
    bool get_ValueDiffers() const final { return mIsChanged; }
    I_Value* get_OldValue(RecID inRecID) final;
    smart_ptr<I_Value> ConvertValue(const I_Value& inValue) const final;

    std::uint32_t ReadRecord(RecID inRecID) final { return ReadValue(inRecID, *mType.value); }
    void ReadValueAt(RecID inRecID) final { get_OldValue(inRecID); }
    /// These three go through ReadValue.
    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override;
    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override;
    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override;

    // Searches, which all scan (ORK_DerivedField_Search.cpp)

    using Found = smart_ptr<I_RowSet>;
    using Values = std::span<const smart_ptr<I_Value>>;
    using Ranges = std::span<const smart_ptr<Range>>;

    Found FindValue(const I_Value& inValue, I_RowSet* inSelection, ESearch) final;
    Found FindNotValue(const I_Value& inValue, I_RowSet* inSelection, ESearch) final;
    Found FindValueSet(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) final;
    RecID FindSingle(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) final;
    bool ValueExists(const I_Value& inValue, I_RowSet* inSelection, std::uint32_t* outCount,
                     ESearch inSearch) final;
    void AppendRecordsOfValue(const I_Value& inValue, std::vector<RecID>& ioRecords) final;
    Found FindRange(const Range& inRange, I_RowSet* inSelection, ESearch) final;
    Found FindRangeSet(const Range& inRange, I_RowSet* inSelection, std::uint32_t inMaxCount,
                       ESearch inSearch) final;
    Found FindValues(Values inValues, I_RowSet* inSelection, ESearch inSearch) final;
    Found FindRanges(Ranges inRanges, I_RowSet* inSelection, ESearch inSearch) final;
    Found FindValuesAndRanges(Values inValues, Ranges inRanges, I_RowSet* inSelection, ESearch) final;
    Found FindLike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection, ESearch) final;
    Found FindILike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection, ESearch) final;
    Found FindRegEx(const I_Value& inPattern, I_RowSet* inSelection, ESearch) final;
    Found FindStartsWith(const I_Value& inText, I_RowSet* inSelection, ESearch) final;
    Found FindEndsWith(const I_Value& inText, I_RowSet* inSelection, ESearch) final;
    Found FindContains(const I_Value& inText, I_RowSet* inSelection, ESearch) final;
    Found FindByFormula(I_RowSet* inSelection, Predicate_Field& inPredicate, bool inSkipNulls,
                        std::uint32_t* outCount = nullptr) final;
    Found FindNulls(I_RowSet* inSelection, ESearch) final;
    Found FindNotNulls(I_RowSet* inSelection, ESearch) final;
    Found InvertSelection(I_RowSet* inSelection) final;
    Found FindNullsEx(I_RowSet* inSelection, ESearch inSearch, Node_Explain*) final;
    Found FindNotNullsEx(I_RowSet* inSelection, ESearch inSearch, Node_Explain*) final;
    Found InvertSelectionEx(I_RowSet* inSelection, Node_Explain*) final;
    Found Sort(I_RowSet* inSelection) final;

    // Large values and pictures (ORK_DerivedField_Blob.cpp). The raw data is the data.

    std::uint32_t get_SegmentSize() const override { return kDefaultFieldSegmentSize; }
    std::uint32_t get_DataSize() const final;
    void put_DataSize(std::uint32_t inSize) final;
    std::uint32_t ReadData(std::span<std::uint8_t> outData) final;
    void WriteData(std::span<const std::uint8_t> inData) final;
    void DeleteData() final;
    void FromFile(I_Location& inLocation) final;
    void ToFile(I_Location& inLocation) final;
    std::uint32_t GetRecordDataSize(RecID inRecID) final;
    std::uint32_t ReadRecordData(RecID inRecID, std::span<std::uint8_t> outData) final;
    std::uint32_t ReadRecordSegment(RecID inRecID) final;
    std::uint32_t get_RawDataSize() const final { return get_DataSize(); }
    std::uint32_t ReadRawData(std::span<std::uint8_t> outData) final { return ReadData(outData); }
    void WriteRawData(std::span<const std::uint8_t> inData, std::uint32_t) final { WriteData(inData); }

    std::uint16_t get_Quality() const final { return mQuality; }
    void put_Quality(std::uint16_t inQuality) final { mQuality = inQuality; }
    PictType get_PictType() final;
    std::optional<std::vector<std::uint8_t>> ReadAsDIB() final;
    std::optional<std::vector<std::uint8_t>> ReadAs(PictType inKind, std::uint16_t inQuality) final;
    bool WriteAs(std::span<const std::uint8_t> inDIB, PictType inKind, std::uint16_t inQuality) final;
    bool WriteFromImage(std::span<const std::uint8_t> inImage, PictType inKind) final;
    std::optional<PictureInfo> GetPictureInfo() final;

    // A change of an attribute is ignored, with a warning in the log.

    void put_Nullable(bool) final { Ignore(); }
    void put_Indexed(bool) final { Ignore(); }
    void put_Unique(bool) final { Ignore(); }
    void put_IndexHashed(bool) final { Ignore(); }
    void put_IndexByWords(bool) final { Ignore(); }
    void put_IndexStyle(I_IndexStyle*) final { Ignore(); }

    // What needs a storage is refused with ERR_FEATURE_NOT_SUPPORTED.

    void Init(I_TableEx&, EValueType, FieldFlags, I_PropertyContainer*) final { Refuse(); }
    void InitTemporary(I_TableEx&, EValueType, FieldFlags, I_PropertyContainer*) final { Refuse(); }
    void ChangeID(std::uint16_t) final { Refuse(); }
    void put_IndexName(const String&) final { Refuse(); }
    void put_Compressed(bool) final { Refuse(); }
    void put_MethodText(const String&) final { Refuse(); }
    void put_DefaultValue(const I_Value*) final { Refuse(); }
    void put_DefaultExpression(const String&) final { Refuse(); }
    void DoPutIndexed(bool) final { Refuse(); }
    void DoPutUnique(bool) final { Refuse(); }
    void WriteOldValue(RecID) final { Refuse(); }
    std::uint32_t WriteRecord(RecID) final { Refuse(); }
    std::uint32_t WriteValue(RecID, const I_Value&) final { Refuse(); }
    bool WriteDoubles(std::span<const RecID>, std::span<const double>) final { return false; }
    bool FilterIntegers(BitSet&, const IntegerWordTest&) final { return false; }
    bool FilterIntegersAlong(BitSet&, const IntegerWordTest&, NumbersAlong&) final { return false; }
    bool ReadIntegerParts(const BitSet&, const NumberParts<std::int64_t>&) final { return false; }
    bool ReadDoubleParts(const BitSet&, const NumberParts<double>&, RealSum*) final { return false; }
    bool SumDoublePartsByGroup(const BitSet&, std::span<const std::uint32_t>, std::span<RealSum>) final {
        return false;
    }
    bool SumDoublePartsByGroup(const BitSet&, std::span<const std::uint8_t>, std::span<RealSum>) final {
        return false;
    }
    bool ReadIntegersInOrder(std::span<const RecID>, const MarkedParts<std::int64_t>&) final { return false; }
    bool ReadDoublesInOrder(std::span<const RecID>, const MarkedParts<double>&) final { return false; }
    bool FindValuesAndRangesAlong(std::span<const smart_ptr<I_Value>>, std::span<const smart_ptr<Range>>,
                                  NumbersAlong&, smart_ptr<I_RowSet>&) final {
        return false;
    }
    EIndexKind GetIndexType(bool) const final { Refuse(); }
    smart_ptr<I_Constraint> CreateConstraint(const String&, EConstraintKind, bool,
                                             I_PropertyContainer*) final {
        Refuse();
    }

    // What maintains or describes a storage finds nothing to do.

    I_FldStorage* get_FldStorage() const final { return nullptr; }
    Field_Statistics* get_Statistics() final { return nullptr; }
    std::uint64_t get_Size() const final { return 0; }
    smart_ptr<I_IndexStyle> get_IndexStyle() final { return nullptr; }
    const String& get_IndexName() const final { return String::sEmpty; }
    String GetIndexWords(const String&) final { return {}; }
    bool get_IsSingleByte() const final { return false; }
    std::uint32_t get_FirstSegment() const final { return 0; }
    bool get_RawDataMode() const final { return false; }
    bool put_MaxLength(std::uint32_t) final { return false; }
    void put_SegmentSize(std::uint32_t) final {}
    void put_RawDataMode(bool) final {}
    void put_ForceIndexed() final {}
    void InitStorage(bool) final {}
    void DropAttributes() final {}
    void CreateConstraintsForFlags(I_TableEx&) final {}
    void CheckConstraintName(const String&) const final {}
    void ApplyEncryptionTo(I_File&) final {}
    void ClearDefaultExpressionNode() final {}
    void SetBlank(RecID) final {}
    void SetBlanks(std::span<const RecID>) final {}
    void ResizeStorage(RecID) final {}
    void OnRecordDeleted(RecID) final {}
    void AddRecordToIndex(RecID, bool) final {}
    void DeleteRecordFromIndex(RecID, bool) final {}
    void OpenIndex() final {}
    void LoadIndex() final {}
    void Reindex() final {}
    void Flush() final {}
    void FlushEx(bool) final {}
    void CheckFilesCanBeRepaired() final {}
    void ConvertOldFiles() final {}
    bool Compact(std::uint32_t) final { return true; }
    bool DiagnoseShort(I_OStream*, EVerboseLevel) final { return true; }
    bool DiagnoseLocation(I_Location*, EVerboseLevel) final { return true; }
    bool Diagnose(I_OStream*, EVerboseLevel, Node_Explain*) final { return true; }
    bool DiagnoseLocationEx(I_Location*, EVerboseLevel, Node_Explain*) final { return true; }

protected:
    DerivedField(String inName, ColumnType inType);
    DerivedField(LastingName inName, ColumnType inType);
    /// The name may be the column's own.
    DerivedField(const DerivedField&) = delete;

    /// A nullable value of the column's type for reading beside the current one.
    I_Value& get_Scratch();

    /// Gives the column the value that a new one showing inField would start with, and forgets those read
    /// beside it. Only the column may hold its value, since the value is reset in place where it can be.
    void RestartValue(const I_FieldEx& inField);
    /// Gives the column inValue, of its type (null keeps the value it has), and forgets those read beside it
    /// and that it changed.
    void RenewValue(smart_ptr<I_Value> inValue);

    ColumnType mType;

private:
    void Ignore() const;
    [[noreturn]] void Refuse() const;
    /// Throws ERR_OS_FILE_NOT_OPEN once the table is gone.
    I_TableEx& RequireTable() const;
    Found Scan(I_RowSet* inSelection, const std::function<bool(const I_Value&)>& inAccepts);
    bool get_IsText() const;
    std::vector<std::uint8_t> DataOf(const I_Value& inValue) const;

    String mOwnName;
    /// The own name, or a lasting one.
    const String* mName;
    String mDescription;
    I_TableEx* mTable = nullptr;
    smart_ptr<I_Value> mScratch;
    smart_ptr<I_Value> mOldValue;
    std::uintptr_t mTag = 0;
    std::uint16_t mID = 0;
    std::uint16_t mColumnIndex = 0;
    std::uint16_t mQuality = 0;
    std::uint32_t mRenameCount = 0;
    bool mIsChanged = false;
    bool mIsNullableForced = false;
};

}  // namespace ork
