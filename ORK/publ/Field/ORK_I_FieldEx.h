#pragma once

#include <functional>
#include <vector>

#include "ORK/publ/Field/ORK_I_Field.h"
#include "ZShared/Values/OrderedSum.h"

namespace ork {

class BitSet;
class Field_Statistics;
class I_Constraint;
class I_FieldEx;
class I_File;
class I_FldStorage;
class I_Index;
class I_Method;
class I_Record;
class I_TableEx;
class Node_Explain;
class Predicate_Field;
class TextBatch;
enum class EConstraintKind : std::uint32_t;
enum class EIndexKind : std::uint32_t;

/// The numbers of a column that a fold over a search's records takes, in the records' order and without
/// the NULLs, as ReadIntegerParts or ReadDoubleParts would hand them over: those of `integers` where it is
/// set, else those of `reals`.
struct NumbersAlong {
    I_FieldEx& field;
    std::function<void(std::span<const std::int64_t> inNumbers)> integers = {};
    std::function<void(std::span<const double> inNumbers)> reals = {};
    /// Where set beside `reals`, a sum that the reals are added to instead, and counted, in the records'
    /// order and to the bit as adding them one by one would: the threads that copy the parts out sum each on
    /// a grid (GridSum), which the calling thread continues the sum by where it can.
    RealSum* realSum = nullptr;
    /// Set once every number of the records found has been handed over.
    bool isRead = false;
};

/// A field as the kernel sees it. Plain pointers that it returns are owned by the field or its table.
/// The stored property that marks a field indexed on behalf of a constraint (`I_FieldEx::put_ForceIndexed`).
inline constexpr char kForceIndexedMark[] = "FORCE_INDEXED";

class I_FieldEx : public Interface<I_FieldEx, 0x28B, I_Field> {
public:
    // Setting up: exactly one of these follows CreateFieldByType. The files are made or opened
    // afterwards, through get_FldStorage().

    /// Makes the field a column of the table: it enters the record buffer and gets its ID.
    virtual void Init(I_TableEx& inTable, EValueType inType, FieldFlags inFlags,
                      I_PropertyContainer* inProperties) = 0;
    /// Makes a working field with files of its own, outside the record buffer and the schema, and
    /// without an index until it gets a real ID through ChangeID.
    virtual void InitTemporary(I_TableEx& inTable, EValueType inType, FieldFlags inFlags,
                               I_PropertyContainer* inProperties) = 0;
    /// Called by the storage before it creates or opens its files.
    virtual void InitStorage(bool inCreate) = 0;
    /// Cuts the field off from its files and its table, which is going away.
    virtual void ReleaseStorage() = 0;

    // Identity

    virtual I_TableEx* get_TablePtr() const = 0;
    /// The record buffer of the table.
    virtual I_Record* get_TableStorage() const = 0;
    /// Null in the columns of derived tables.
    virtual I_FldStorage* get_FldStorage() const = 0;
    /// The field that holds the values: this one, unless it is a column that shows another.
    virtual I_FieldEx* get_BaseField() const = 0;
    /// Null unless the field is calculated.
    virtual I_Method* get_Method() const = 0;
    /// Relabels the field's files and stores the ID.
    virtual void ChangeID(std::uint16_t inID) = 0;
    /// The position, from 1, in the record buffer, pseudo-fields included.
    virtual std::uint16_t get_ColumnIndex() const = 0;
    virtual void put_ColumnIndex(std::uint16_t inIndex) = 0;
    /// In a join table, the position from 1 of the joined table that the field shows; otherwise 0.
    virtual std::int32_t get_JoinColumnIndex() const = 0;
    /// The description and the tag are kept for the caller and not stored.
    virtual const String& get_DescriptionText() const = 0;
    virtual void put_DescriptionText(const String& inDescription) = 0;
    virtual std::uintptr_t get_Tag() const = 0;
    virtual void put_Tag(std::uintptr_t inTag) = 0;
    virtual Field_Statistics* get_Statistics() = 0;

    // Attributes and constraints

    /// True when every flag of the mask is set.
    virtual bool HasFlags(FieldFlags inMask) const = 0;
    /// What constraints call: these change the storage and the schema without asking any constraint.
    virtual void DoPutIndexed(bool inIndexed) = 0;
    virtual void DoPutUnique(bool inUnique) = 0;
    /// Indexes the field on behalf of a constraint, and marks it with kForceIndexedMark.
    virtual void put_ForceIndexed() = 0;
    virtual const String& get_IndexName() const = 0;
    virtual void put_IndexName(const String& inName) = 0;
    /// Lets the current value be NULL whatever the flags say, as on the open side of an outer join.
    virtual void ForceNullable() = 0;
    virtual bool get_NullableForced() const = 0;
    /// Clears the index attributes and drops the primary key on the field, before the field is dropped.
    virtual void DropAttributes() = 0;
    /// Creates a constraint on the field's table and adds it.
    virtual smart_ptr<I_Constraint> CreateConstraint(const String& inName, EConstraintKind inKind,
                                                     bool inTemporary, I_PropertyContainer* inProperties) = 0;
    /// Adds to ioTable the unique or index constraint that the field's flags call for.
    virtual void CreateConstraintsForFlags(I_TableEx& ioTable) = 0;
    /// Throws ERR_CONSTRAINT_NAME_NOT_UNIQUE when the name is taken.
    virtual void CheckConstraintName(const String& inName) const = 0;
    /// Hands the field's encryption to one of its files.
    virtual void ApplyEncryptionTo(I_File& ioFile) = 0;

    // The current and the old value. Both objects stay the same for the life of the field.

    virtual I_Value* get_Value() const = 0;
    virtual I_Value* get_ValueForUpdate(EUpdateMode inMode = EUpdateMode::kForUpdate) = 0;
    /// The old value. It is loaded from the record first, unless inRecID is 0, the record does not
    /// exist, or the field is marked as changed and so has kept it.
    virtual I_Value* get_OldValue(RecID inRecID) = 0;
    virtual bool get_ValueDiffers() const = 0;
    virtual EChangeState get_ChangeState() const = 0;
    /// The default value or the evaluated default expression; null without a default.
    virtual smart_ptr<I_Value> ComputeDefaultValue() = 0;
    virtual void ClearDefaultExpressionNode() = 0;
    /// inValue as a new value of the field's type.
    virtual smart_ptr<I_Value> ConvertValue(const I_Value& inValue) const = 0;

    // The record road. The results are the size of the stored form in bytes.

    /// Loads a record into the current value.
    virtual std::uint32_t ReadRecord(RecID inRecID) = 0;
    /// Loads a record into the old value.
    virtual void ReadValueAt(RecID inRecID) = 0;
    /// Stores the current value, growing the files as needed. The changed mark stays.
    virtual std::uint32_t WriteRecord(RecID inRecID) = 0;
    /// Stores a value without touching the record buffer or the index.
    virtual std::uint32_t WriteValue(RecID inRecID, const I_Value& inValue) = 0;
    /// Stores, for records in any order, numbers that are no NULL, as WriteValue would store a DOUBLE value
    /// that holds each (with its one zero and one NaN). False, having stored nothing, where the field does
    /// not keep them as they stand.
    virtual bool WriteDoubles(std::span<const RecID> inRecIDs, std::span<const double> inValues) = 0;
    /// Puts the old value back into the record.
    virtual void WriteOldValue(RecID inRecID) = 0;
    /// For a record that is being deleted: frees what it keeps outside its slot and makes the current
    /// value NULL. (A new record is begun with SetDefaultOrNull.)
    virtual void SetBlank(RecID inRecID) = 0;
    /// SetBlank for each record in turn, none of them 0, with the records' stored bytes freed together where
    /// the records ascend.
    virtual void SetBlanks(std::span<const RecID> inRecIDs) = 0;
    /// After a failed write of a new record: frees what was stored for it and sizes the files for the
    /// table's records.
    virtual void ResizeStorage(RecID inRecID) = 0;
    virtual void OnRecordDeleted(RecID inRecID) = 0;

    // Reading beside the record buffer: nothing here changes the current value, and nothing allocates
    // for each record.

    /// ioValue is a clone of get_Value(), reused from record to record. A calculated field computes.
    /// A value of another type gets the converted value; a binary one gets the data of a BLOB.
    virtual std::uint32_t ReadValue(RecID inRecID, I_Value& ioValue) = 0;
    /// The batch readers give what ReadValue and then get_LLong, get_Double or get_String would, for
    /// records in any order (ascending is fastest). RecID 0 reads as NULL. The outputs have an item for
    /// each RecID; a NULL is flagged 1 in outNulls and reads as 0 or as the empty text. ULLONG values
    /// keep their 64 bits, dates and times come in their integer form, enumerations as positions.
    virtual void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                              std::span<std::uint8_t> outNulls) = 0;
    virtual void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                             std::span<std::uint8_t> outNulls) = 0;
    /// Clears outTexts first.
    virtual void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                           std::span<std::uint8_t> outNulls) = 0;

    /// A hint that the numbers of most of the table's records will be read soon, at random, while other work
    /// goes on first: a stored column whose pages are not in memory has them read meanwhile.
    virtual void ReadAheadOfManyReads() {}

    /// Given the integers of a word of a record set, of 64 records, as ReadIntegers gives them, the word of
    /// those that stay: the first number's bit is the lowest.
    using IntegerWordTest = std::function<std::uint64_t(std::span<const std::int64_t, 64> inNumbers)>;
    /// Keeps of ioRecords those that are not NULL and that inTest keeps, a word of them at a time. A long set
    /// is shared out to the kernel's workers, which then call inTest at the same time. False, having changed
    /// nothing, where the field's integers are not read that way.
    virtual bool FilterIntegers(BitSet& ioRecords, const IntegerWordTest& inTest) = 0;
    /// FilterIntegers with the numbers of a column of the same table read along (NumbersAlong): each part of
    /// the records is tested on the thread that copies the kept records' numbers out, one pass over both
    /// columns' pages. False, having changed nothing, where the field's integers or the column's numbers are
    /// not read that way.
    virtual bool FilterIntegersAlong(BitSet& ioRecords, const IntegerWordTest& inTest,
                                     NumbersAlong& ioAlong) = 0;

    /// Numbers handed over a part at a time, valid during the call.
    template <class T>
    using NumberParts = std::function<void(std::span<const T> inNumbers)>;
    /// The numbers of a set's records that are not NULL, in the records' order, as ReadIntegers or
    /// ReadDoubles gives them, handed to inTake a part at a time on the calling thread while the kernel's
    /// workers copy out the parts after it: a fold over a long set that must keep the records' order is left
    /// only its adding. False, having read nothing, where the field's numbers are not read that way or the
    /// set is too short to share out. With ioSum, the reals are added to it and counted instead of handed to
    /// inTake, in the records' order and to the bit as adding them one by one would, as NumbersAlong::realSum
    /// has them.
    virtual bool ReadIntegerParts(const BitSet& inRecords, const NumberParts<std::int64_t>& inTake) = 0;
    virtual bool ReadDoubleParts(const BitSet& inRecords, const NumberParts<double>& inTake,
                                 RealSum* ioSum) = 0;
    /// The reals of a set's records added to the sums of their groups and counted, inGroups[row] the group of
    /// the set's row-th record and ioSums a sum for each group, each in the records' order and to the bit as
    /// adding them one by one would, the parts summed on the kernel's workers. False, having added nothing,
    /// where the field's numbers are not read by parts, it may hold NULL, or the groups are too many for it.
    virtual bool SumDoublePartsByGroup(const BitSet& inRecords, std::span<const std::uint32_t> inGroups,
                                       std::span<RealSum> ioSums) = 0;
    /// The same with the groups of the rows a byte each.
    virtual bool SumDoublePartsByGroup(const BitSet& inRecords, std::span<const std::uint8_t> inGroups,
                                       std::span<RealSum> ioSums) = 0;

    /// Numbers and their NULL marks handed over a part at a time, valid during the call.
    template <class T>
    using MarkedParts =
        std::function<void(std::span<const T> inNumbers, std::span<const std::uint8_t> inNulls)>;
    /// The numbers of a list of records in any order, as ReadIntegers or ReadDoubles gives them, NULL marks
    /// and all, handed to inTake a part at a time in the list's order on the calling thread while the
    /// kernel's workers copy out the parts after it: a fold that must keep the list's order, over records
    /// that lie anywhere in the column, is left only its adding. False, having read nothing, where the
    /// field's numbers are not read that way or the list is too short to share out.
    virtual bool ReadIntegersInOrder(std::span<const RecID> inRecIDs,
                                     const MarkedParts<std::int64_t>& inTake) = 0;
    virtual bool ReadDoublesInOrder(std::span<const RecID> inRecIDs, const MarkedParts<double>& inTake) = 0;

    /// FindValuesAndRanges over every record of the table, with the numbers of another column of the same
    /// records (or of this one) read along: each part of the records is tested and its kept records'
    /// numbers copied out in one touch of their pages, and a fold over what the search finds is handed them
    /// while the search still runs (ioAlong.isRead then tells so). False, having searched nothing, where the
    /// field would not scan its column for them.
    virtual bool FindValuesAndRangesAlong(std::span<const smart_ptr<I_Value>> inValues,
                                          std::span<const smart_ptr<Range>> inRanges, NumbersAlong& ioAlong,
                                          smart_ptr<I_RowSet>& outFound) = 0;

    // The index

    /// Files or removes the record under the current value or, with inUseOldValue, the old one.
    virtual void AddRecordToIndex(RecID inRecID, bool inUseOldValue) = 0;
    virtual void DeleteRecordFromIndex(RecID inRecID, bool inUseOldValue) = 0;
    virtual EIndexKind GetIndexType(bool inNotUnique) const = 0;

    // Searches

    /// Appends, ascending, the records that hold inValue (none for NULL): the probe for joins and keys,
    /// which makes no record set when the field is indexed.
    virtual void AppendRecordsOfValue(const I_Value& inValue, std::vector<RecID>& ioRecords) = 0;
    /// Scans the column. outCount, when given, receives the number of records visited.
    virtual smart_ptr<I_RowSet> FindByFormula(I_RowSet* inSelection, Predicate_Field& inPredicate,
                                              bool inSkipNulls, std::uint32_t* outCount = nullptr) = 0;
    /// As the short forms; ioExplain, when given, gets an item that tells how the search ran.
    virtual smart_ptr<I_RowSet> FindNullsEx(I_RowSet* inSelection, ESearch inSearch,
                                            Node_Explain* ioExplain) = 0;
    virtual smart_ptr<I_RowSet> FindNotNullsEx(I_RowSet* inSelection, ESearch inSearch,
                                               Node_Explain* ioExplain) = 0;
    virtual smart_ptr<I_RowSet> InvertSelectionEx(I_RowSet* inSelection, Node_Explain* ioExplain) = 0;

    // Maintenance

    virtual bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) = 0;
    virtual bool DiagnoseLocationEx(I_Location* inLocation, EVerboseLevel inLevel,
                                    Node_Explain* ioExplain) = 0;
    /// Repairs what can be repaired in the field's files; without inForce only in a sound database.
    virtual void FlushEx(bool inForce) = 0;
    /// Throws ERR_DB_ERROR, naming the field, when its files cannot be read, which no repair mends. Reads
    /// and changes nothing else, so that a repair can refuse before it has changed anything.
    virtual void CheckFilesCanBeRepaired() = 0;
    /// Converts the files of a BOOLEAN, VARCHAR, VARBINARY or FIXEDBINARY field from their older format.
    /// The database decides for which fields that is due, once the table is open.
    virtual void ConvertOldFiles() = 0;
};

}  // namespace ork
