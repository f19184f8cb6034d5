#pragma once

#include "ORK/publ/Field/ORK_I_FieldEx.h"

namespace ork {

/// The type of the numbers that RecID, OID and OBJECTPTR fields hold; any other type is itself.
EValueType GetPlainType(EValueType inType);

/// True for a calculated field other than the pseudo-fields RecID and OID.
bool IsCalculatedField(const I_Field* inField);
/// True for the fields that keep their data in segments, except TEXT.
bool IsBlobFieldNotText(I_Field& inField);

/// The bytes of a value: for a VARIANT those of what it holds, for an ARRAY those of its items.
std::uint32_t GetValueSize(const I_Value& inValue);

/// The bytes of a record's value, and its type: for a VARIANT, the type of what it holds.
std::uint32_t GetFieldValueSize(I_FieldEx& inField, RecID inRecID);
EValueType GetFieldValueType(I_FieldEx& inField, RecID inRecID);

/// Whether the field's index can answer a search: a text key holds at most 127 characters. inValue is the
/// value sought, or null for a search by range.
bool CanSearchUseIndex(const I_FieldEx& inField, const I_Index* inIndex, const I_Value* inValue,
                       ESearch inSearch);
/// Whether every key of the field's index is a whole value: neither cut nor split into words.
bool IndexHoldsWholeValues(const I_FieldEx& inField);

}  // namespace ork
