#pragma once

#include <cstdint>
#include <vector>

#include "ZShared/Values/I_Value.h"

namespace ork {

class I_Localizable;

/// What a new value needs beyond its type; each member matters to some types only.
struct ValueOptions {
    bool nullable = true;
    /// Units of a string or bytes of a binary value; 0 for no limit.
    std::uint32_t maxLength = 0;
    /// The source of a string's collator; null for the default one.
    const I_Localizable* localizable = nullptr;
    /// For dates and times, also within variants and arrays; null for the default one.
    const DTFormat* format = nullptr;
    /// Required for ENUM8 and ENUM16.
    I_Type_Enumerated* enumType = nullptr;
};

/// A new value, NULL or else blank; null for a type that has no values. BLOB and PICTURE give binary values.
///
///     CreateValue(EValueType::kString, {.maxLength = 20, .localizable = this});
smart_ptr<I_Value> CreateValue(EValueType inType, const ValueOptions& inOptions = {});

/// An ENUM8 or an ENUM16 value, as the type's capacity asks.
smart_ptr<I_Value> CreateValue_Enum(I_Type_Enumerated& inType, bool inNullable = true);

/// The value of a large-object field: the unsigned 32-bit number of its first segment, which reports inType.
smart_ptr<I_Value> CreateValue_Segment(EValueType inType, bool inNullable = true);

/// A compound that shares the given parts.
smart_ptr<I_Value> CreateValueCompound(std::vector<smart_ptr<I_Value>> inParts);

/// Nullable values that hold the argument: a ULONG, an LLONG, a DOUBLE and a STRING without a limit.
smart_ptr<I_Value> CreateValueULong(std::uint32_t inNumber);
smart_ptr<I_Value> CreateValueLLong(std::int64_t inNumber);
smart_ptr<I_Value> CreateValueDouble(double inNumber);
smart_ptr<I_Value> CreateValueString(std::u16string_view inText);

/// Makes the values of a type that the engine does not know.
using ValueMaker = smart_ptr<I_Value> (*)(const ValueOptions& inOptions);

/// Lets CreateValue serve a further type. False when the code is taken.
bool RegisterValue(EValueType inType, ValueMaker inMaker);
void UnregisterValue(EValueType inType);

}  // namespace ork
