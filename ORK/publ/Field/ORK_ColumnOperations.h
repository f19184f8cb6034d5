#pragma once

#include "ORK/publ/Field/ORK_I_FieldEx.h"

namespace ork {

enum class EStorageType : std::uint32_t;
enum class ETableKind : std::uint32_t;

/// Gives every record of the set the value and keeps the field's own index in step; no constraint, link
/// or trigger is asked. When a record fails it keeps its old value, the records before it keep the new
/// one, and the error is passed on. For a BLOB-like field inValue is the field's own current value.
void AssignToRecords(I_FieldEx& ioField, const I_Value& inValue, I_RowSet* inRecords);
/// Makes the field NULL in every record.
void NullifyFieldValues(I_FieldEx& ioField);
/// Writes 0 into as many records of ioDestination as the table of inSource has.
void FillFieldWithZero(I_FieldEx& ioDestination, I_FieldEx& inSource);
/// Copies every record's value, converting it. The index of ioDestination is left to the caller.
void CopyFieldValues(I_FieldEx& ioDestination, I_FieldEx& inSource);
/// A new table with the records of inSource, in which every field is a plain stored one.
smart_ptr<I_Table> CopyTableAsPlainTable(I_TableEx& inSource, const String& inName, ETableKind inKind,
                                         EStorageType inStorageType);

// Aggregates over the values that are not NULL; null when there is none. Null records mean all records.

smart_ptr<I_Value> ColumnMinimum(I_FieldEx& inField, I_RowSet* inRecords = nullptr);
smart_ptr<I_Value> ColumnMaximum(I_FieldEx& inField, I_RowSet* inRecords = nullptr);
/// LLONG, ULLONG or DOUBLE, by the field's type; null for a field that holds no numbers.
smart_ptr<I_Value> ColumnSum(I_FieldEx& inField, I_RowSet* inRecords = nullptr);
smart_ptr<I_Value> ColumnAverage(I_FieldEx& inField, I_RowSet* inRecords = nullptr);

}  // namespace ork
