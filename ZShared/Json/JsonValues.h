#pragma once

#include "ZShared/Json/Json.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

/// Numbers and Booleans become their like, arrays become arrays, JSON values the document that they hold,
/// bytes a string of Base64, and the rest their text. NULL, infinity and NaN become null.
Json ValueToJson(const I_Value& inValue);

/// How a value of a type goes into JSON: as a string of its text, as a number of its text (null where it is
/// not finite), as Base64 of its bytes, as the value a variant holds, as null (arrays), as true or false, or
/// as its bare text (integers, MONEY, JSON documents).
enum class EJsonForm : std::uint8_t { kString, kReal, kBytes, kVariant, kNull, kBoolean, kBare };
EJsonForm JsonFormOf(EValueType inType);

/// Appends the value as a JSON value of a result's text: NULL and what JSON cannot hold (an array, an
/// infinite or NaN number) as null, BOOLEAN as true or false, texts, dates, times and enumerations as
/// strings, bytes as a string of Base64, a variant as what it holds, and numbers, MONEY and JSON documents as
/// their text.
void AppendJsonValue(String& ioText, const I_Value* inValue);

/// Appends the text as a JSON string, quotation marks included.
void AppendJsonString(String& ioText, std::u16string_view inText);

/// The compact JSON text of an array value.
String Array2JSON(const I_Value& inArray);

/// The array value that a JSON array stands for; null for any other text. Its items are BOOLEAN, LLONG,
/// DOUBLE or TEXT when they agree, else VARIANT. An inner array becomes an array, and an object its JSON
/// text.
smart_ptr<I_Value> JSON2Array(std::u16string_view inText);

}  // namespace ork
