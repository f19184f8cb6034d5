#pragma once

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

#include <cstdint>
#include <span>

namespace ork {

class I_FieldEx;
class I_File;
class I_Index;
class I_IndexStyle;
class I_RowSet;
class I_Value;

enum class EIndexKind : std::uint32_t {
    kByte = 1,
    kUnique = 2,
    kNotUnique = 3,
    kString = 4,
    kStringUnique = 5,
    kHash = 6,
    kHashUnique = 7,
    /// Keeps the records of a key in an order that the caller gives.
    kNotUniqueWithOrder = 8,
};

/// A search first asks the page that is already loaded.
extern bool gIndex_Opt1_Allowed;
/// Indexes remember the first key of each page they have read: the property "KeyPointOptimisation".
extern bool gIndex_Opt2_Allowed;
/// A new index is filled from sorted values.
extern bool gIndex_Opt3_Allowed;
/// So is a new index by words.
extern bool gIndex_Opt4_Allowed;

/// Makes an index over inFile, which the caller then creates or opens; null for an unknown kind.
///
/// inValue is the pattern of the values and is cloned, with its collation and storage encoding. inField,
/// which outlives the index, is null for links and key-value stores; the hash kinds need one, and without
/// one a value too long for a key is refused. Only the string kinds read inStyle.
smart_ptr<I_Index> CreateIndex(EIndexKind inKind, I_FieldEx* inField, const I_Value& inValue,
                               smart_ptr<I_File> inFile, std::int32_t inID, const String& inName,
                               I_IndexStyle* inStyle = nullptr);

/// Makes the index of several fields, which outlive it.
smart_ptr<I_Index> CreateCompoundIndex(bool inIsUnique, std::span<I_FieldEx* const> inFields,
                                       smart_ptr<I_File> inFile, std::int32_t inID, const String& inName);

/// The same for a given compound value, which is cloned; inFields may be empty.
smart_ptr<I_Index> DoCreateCompoundIndex(bool inIsUnique, const I_Value& inCompoundValue,
                                         std::span<I_FieldEx* const> inFields, smart_ptr<I_File> inFile,
                                         std::int32_t inID, const String& inName);

/// A compound value with one empty part of each field's type.
smart_ptr<I_Value> MakeCompoundValue(std::span<I_FieldEx* const> inFields);

/// Creates the index file anew, fills it with the field's values of inRecords (null: of all records of
/// the table) and flushes it. When it fails, the index is left partly filled.
void BuildIndex(I_FieldEx& inField, I_Index& ioIndex, const I_RowSet* inRecords = nullptr);

/// The same for a compound index and all records of its fields' table.
void BuildCompoundIndex(I_Index& ioIndex);

}  // namespace ork
