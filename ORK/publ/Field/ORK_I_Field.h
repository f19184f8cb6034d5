#pragma once

#include <cstdint>
#include <span>

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class I_IndexStyle;
class I_Location;
class I_OStream;
class I_PropertyContainer;
class I_RowSet;
class I_Table;
class I_Value;
class Range;

/// One column of a table. It holds the value of the table's current record and searches the column.
/// A field is used by one thread at a time. Every field also answers I_FieldEx, I_Encryptable,
/// I_SchemaStorable, I_Consumer and I_ForeignPlugin, and the interface of its kind (I_FldString...).
class I_Field : public Interface<I_Field, 0x259> {
public:
    // Identity

    /// Unique within the table, and never reused.
    virtual std::uint16_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    virtual EValueType get_Type() const = 0;
    virtual String get_TypeString(const char* inLocale = "en_US") const = 0;
    /// Null before the field is set up.
    virtual smart_ptr<I_Table> get_Table() const = 0;
    /// The record whose value the field holds.
    virtual RecID get_CurrentRecID() const = 0;
    /// The bytes that the field's files take.
    virtual std::uint64_t get_Size() const = 0;
    /// A new container with the creation properties that make such a field again.
    virtual smart_ptr<I_PropertyContainer> get_Properties() const = 0;
    /// For a column that shows another field, that field's and its table's ID; otherwise 0.
    virtual std::uint16_t get_BaseFieldID() const = 0;
    virtual std::int32_t get_BaseTableID() const = 0;

    // Attributes. A request that the kind of field rules out is ignored, with a warning in the log.

    virtual FieldFlags get_Flags() const = 0;
    /// The flags that stay set, and those that cannot be set, in this kind of field.
    virtual FieldFlags get_RequiredFlags() const = 0;
    virtual FieldFlags get_ForbiddenFlags() const = 0;
    virtual bool get_Nullable() const = 0;
    virtual void put_Nullable(bool inNullable) = 0;
    virtual bool get_Indexed() const = 0;
    virtual void put_Indexed(bool inIndexed) = 0;
    virtual bool get_Unique() const = 0;
    virtual void put_Unique(bool inUnique) = 0;
    virtual bool get_IndexHashed() const = 0;
    virtual void put_IndexHashed(bool inHashed) = 0;
    virtual bool get_Identity() const = 0;
    /// Calculated fields, identity fields and the pseudo-fields RecID and OID.
    virtual bool get_IsMethod() const = 0;
    /// Added by the engine for its own use (kFieldTemporary).
    virtual bool get_IsHidden() const = 0;
    /// Only text fields have a style; the others answer null and ignore the setter.
    virtual smart_ptr<I_IndexStyle> get_IndexStyle() = 0;
    virtual void put_IndexStyle(I_IndexStyle* inStyle) = 0;
    /// Characters for text, bytes for everything else.
    virtual std::uint32_t get_MaxLength() const = 0;
    /// Rebuilds the column, cutting longer values. False for a kind whose length is fixed.
    virtual bool put_MaxLength(std::uint32_t inLength) = 0;
    /// Empty, and the setter ignored, unless the field is calculated.
    virtual const String& get_MethodText() const = 0;
    virtual void put_MethodText(const String& inText) = 0;

    // The default: a value or an SQL expression. Setting one clears the other.

    virtual smart_ptr<I_Value> get_DefaultValue() const = 0;
    /// Keeps a copy; null for none.
    virtual void put_DefaultValue(const I_Value* inValue) = 0;
    virtual const String& get_DefaultExpression() const = 0;
    /// Empty for none. An expression that is refused leaves the old default.
    virtual void put_DefaultExpression(const String& inText) = 0;
    /// Whether there is a default expression and it compiles.
    virtual bool get_HasDefaultExpression() = 0;

    // The current value

    /// For reading only: the table stores no change made through it.
    virtual smart_ptr<I_Value> GetValue() const = 0;
    /// The same object, marked as changed.
    virtual smart_ptr<I_Value> GetValueForUpdate(EUpdateMode inMode = EUpdateMode::kForUpdate) = 0;
    /// Converts inValue to the field's type.
    virtual void put_Value(const I_Value& inValue) = 0;
    virtual void CopyValueFrom(I_Field& inSource) = 0;
    virtual bool get_IsNull() const = 0;
    virtual void put_IsNull(bool inIsNull, EUpdateMode inMode = EUpdateMode::kForUpdate) = 0;
    /// A calculated field counts as changed when a field that it reads has changed.
    virtual bool get_IsValueChanged() const = 0;
    virtual void put_IsValueChanged(bool inChanged) = 0;
    /// Does nothing without a default.
    virtual void SetDefault() = 0;
    virtual void SetDefaultOrNull(EUpdateMode inMode) = 0;

    // Searches. inSelection restricts a search; null means the whole table. A null result means "no
    // record". Values and bounds may be of any type: numbers are compared exactly, texts are parsed.

    /// A NULL value finds the NULL records.
    virtual smart_ptr<I_RowSet> FindValue(const I_Value& inValue, I_RowSet* inSelection = nullptr,
                                          ESearch inSearch = ESearch::kPreferIndexed) = 0;
    /// Never finds a NULL record.
    virtual smart_ptr<I_RowSet> FindNotValue(const I_Value& inValue, I_RowSet* inSelection = nullptr,
                                             ESearch inSearch = ESearch::kPreferIndexed) = 0;
    /// FindValue, always as an ascending ArraySet.
    virtual smart_ptr<I_RowSet> FindValueSet(const I_Value& inValue, I_RowSet* inSelection = nullptr,
                                             ESearch inSearch = ESearch::kPreferIndexed) = 0;
    /// The lowest RecID that holds the value, or 0.
    virtual RecID FindSingle(const I_Value& inValue, I_RowSet* inSelection = nullptr,
                             ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual bool ValueExists(const I_Value& inValue, I_RowSet* inSelection = nullptr,
                             std::uint32_t* outCount = nullptr,
                             ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual smart_ptr<I_RowSet> FindRange(const Range& inRange, I_RowSet* inSelection = nullptr,
                                          ESearch inSearch = ESearch::kPreferIndexed) = 0;
    /// At most inMaxCount records as an ArraySet: in key order from an index, otherwise ascending.
    virtual smart_ptr<I_RowSet> FindRangeSet(const Range& inRange, I_RowSet* inSelection = nullptr,
                                             std::uint32_t inMaxCount = kNoRecordLimit,
                                             ESearch inSearch = ESearch::kPreferIndexed) = 0;
    /// NULL values in the list find nothing.
    virtual smart_ptr<I_RowSet> FindValues(std::span<const smart_ptr<I_Value>> inValues,
                                           I_RowSet* inSelection = nullptr,
                                           ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual smart_ptr<I_RowSet> FindRanges(std::span<const smart_ptr<Range>> inRanges,
                                           I_RowSet* inSelection = nullptr,
                                           ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual smart_ptr<I_RowSet> FindValuesAndRanges(std::span<const smart_ptr<I_Value>> inValues,
                                                    std::span<const smart_ptr<Range>> inRanges,
                                                    I_RowSet* inSelection = nullptr,
                                                    ESearch inSearch = ESearch::kPreferIndexed) = 0;
    /// inEscape is 0 for none.
    virtual smart_ptr<I_RowSet> FindLike(const I_Value& inPattern, char16_t inEscape = 0,
                                         I_RowSet* inSelection = nullptr,
                                         ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual smart_ptr<I_RowSet> FindILike(const I_Value& inPattern, char16_t inEscape = 0,
                                          I_RowSet* inSelection = nullptr,
                                          ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual smart_ptr<I_RowSet> FindRegEx(const I_Value& inPattern, I_RowSet* inSelection = nullptr,
                                          ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual smart_ptr<I_RowSet> FindNulls(I_RowSet* inSelection = nullptr,
                                          ESearch inSearch = ESearch::kPreferIndexed) = 0;
    /// Without a NULL record the result is inSelection itself, even when empty: copy before changing it.
    virtual smart_ptr<I_RowSet> FindNotNulls(I_RowSet* inSelection = nullptr,
                                             ESearch inSearch = ESearch::kPreferIndexed) = 0;
    /// The table's records outside inSelection whose value is not NULL.
    virtual smart_ptr<I_RowSet> InvertSelection(I_RowSet* inSelection) = 0;
    /// The records in ascending order of value, as an ArraySet.
    virtual smart_ptr<I_RowSet> Sort(I_RowSet* inSelection = nullptr) = 0;

    // Maintenance

    virtual void OpenIndex() = 0;
    virtual void LoadIndex() = 0;
    /// A failure is logged, and leaves the index to be built when it is next needed.
    virtual void Reindex() = 0;
    virtual void Flush() = 0;
    /// True when nothing is wrong. The report goes to the stream or text file, which may be null.
    virtual bool DiagnoseShort(I_OStream* ioReport, EVerboseLevel inLevel) = 0;
    virtual bool DiagnoseLocation(I_Location* inLocation, EVerboseLevel inLevel) = 0;
};

}  // namespace ork
