#pragma once

#include "ZShared/Json/Json.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

/// Numbers and Booleans become their like, arrays become arrays, JSON values the document that they hold,
/// bytes a string of Base64, and the rest their text. NULL, infinity and NaN become null.
Json ValueToJson(const I_Value& inValue);

/// The compact JSON text of an array value.
String Array2JSON(const I_Value& inArray);

/// The array value that a JSON array stands for; null for any other text. Its items are BOOLEAN, LLONG,
/// DOUBLE or TEXT when they agree, else VARIANT. An inner array becomes an array, and an object its JSON
/// text.
smart_ptr<I_Value> JSON2Array(std::u16string_view inText);

}  // namespace ork
