/*
 * Carries values into JSON and JSON arrays back into values. There are two ways out: ValueToJson
 * builds a tree that can be printed or changed, while AppendJsonValue writes straight into a text,
 * choosing the form by JsonFormOf. They differ on arrays, which the first converts item by item
 * and the second writes as null. The way back starts at JSON2Array, which parses the text, and
 * MakeArray then picks one item type for each array before it fills in the items.
 */
#include "ZShared/Json/JsonValues.h"

#include <cmath>

#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_Array.h"

namespace ork {
namespace {

Json NumberToJson(const I_Value& inValue) {
    // Tested before the number path, so that a Boolean becomes true or false and not the text of a
    // number.
    if (inValue.get_Type() == EValueType::kBoolean) {
        return Json::FromBoolean(inValue.get_Boolean());
    }
    // The double serves only to find infinity and NaN. The number itself comes from the value's
    // text, so 9007199254740993 keeps its last digit, which a double would lose.
    return std::isfinite(inValue.get_Double()) ? Json::FromNumberText(inValue.get_String()) : Json();
}

Json ArrayToJson(const I_ValueArray& inArray) {
    Json array(Json::EType::kArray);
    // Positions count from 1, so the last one equals the size, and an empty array skips the loop.
    for (std::uint32_t position = 1; position <= inArray.get_DimSize(); ++position) {
        array.AddItemToArray(ValueToJson(*inArray.get_ValueAt(position)));
    }
    return array;
}

Json TextToJson(const I_Value& inValue) {
    String text = inValue.get_String();
    const bool isDocument =
        inValue.get_Type() == EValueType::kJSON || inValue.get_Type() == EValueType::kJSONB;
    // The blank document, empty or of blanks only, holds no value.
    if (isDocument && Trimmed(text).empty()) {
        return Json();
    }
    std::optional<Json> document = isDocument ? Json::Parse(text) : std::nullopt;
    // A document that does not parse is not lost but becomes a string of its text.
    return document ? std::move(*document) : Json::FromString(std::move(text));
}

/// kEmpty for null, which fits every type.
EValueType GetValueTypeOf(const Json& inItem) {
    switch (inItem.get_Type()) {
        case Json::EType::kFalse:
        case Json::EType::kTrue: return EValueType::kBoolean;
        case Json::EType::kNumber: {
            const std::optional<Number> number = ParseNumber(inItem.get_Text());
            // "5" gives LLONG and "2.5" gives DOUBLE; whatever ParseNumber does not hold as a
            // 64-bit integer counts as DOUBLE.
            return number && std::holds_alternative<std::int64_t>(*number) ? EValueType::kLLong
                                                                           : EValueType::kDouble;
        }
        case Json::EType::kString:
        // An object has no value type of its own here; MakeScalar stores its compact JSON text.
        case Json::EType::kObject: return EValueType::kText;
        case Json::EType::kArray: return EValueType::kVariant;
        case Json::EType::kNull: break;
    }
    return EValueType::kEmpty;
}

/// Whether an integer of the array keeps its value as a double.
bool FitsDouble(const Json& inItem) {
    const std::optional<Number> number = ParseNumber(inItem.get_Text());
    if (!number || !std::holds_alternative<std::int64_t>(*number)) {
        return true;
    }
    // Up to 2^53, which is 9007199254740992, every integer has an exact double. The next one,
    // 9007199254740993, has none, so the range ends here on both sides.
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    const std::int64_t integer = std::get<std::int64_t>(*number);
    return -kExact <= integer && integer <= kExact;
}

EValueType GetCommonTypeOf(std::span<const Json> inItems) {
    const auto isNumber = [](EValueType inType) {
        return inType == EValueType::kLLong || inType == EValueType::kDouble;
    };
    EValueType common = EValueType::kEmpty;
    // Gathered over all items, because a real number may come only after the integer that does not
    // fit. It matters only if the common type ends as DOUBLE: an array of large integers alone
    // stays LLONG.
    bool integersFitDouble = true;
    for (const Json& item : inItems) {
        const EValueType type = GetValueTypeOf(item);
        integersFitDouble = integersFitDouble && (type != EValueType::kLLong || FitsDouble(item));
        // Leading nulls leave the type open, and the first other item sets it.
        if (common == EValueType::kEmpty) {
            common = type;
        } else if (type != EValueType::kEmpty && type != common) {
            // [1, 2.5] becomes DOUBLE and [1, "x"] VARIANT. Once VARIANT, the type stays so,
            // because VARIANT does not count as a number.
            common = isNumber(type) && isNumber(common) ? EValueType::kDouble : EValueType::kVariant;
        }
    }
    // Integers and real numbers share doubles only while no integer loses digits in one.
    if (common == EValueType::kDouble && !integersFitDouble) {
        return EValueType::kVariant;
    }
    // An array that is empty or holds only nulls gives no hint of its type and gets VARIANT.
    return common == EValueType::kEmpty ? EValueType::kVariant : common;
}

smart_ptr<I_Value> MakeScalar(const Json& inItem) {
    // Must not be called for null or an array: the type would be kEmpty or kVariant, and the
    // default case below would store an empty text. MakeArray handles both kinds itself.
    smart_ptr<I_Value> value = CreateValue(GetValueTypeOf(inItem));
    switch (inItem.get_Type()) {
        case Json::EType::kFalse:
        case Json::EType::kTrue: value->put_Boolean(inItem.get_Type() == Json::EType::kTrue); break;
        case Json::EType::kObject: value->put_String(inItem.PrintUnformatted()); break;
        default: value->put_String(inItem.get_Text()); break;
    }
    return value;
}

smart_ptr<I_Value> MakeArray(const Json& inArray, int inDepth) {
    // The outermost array has depth 0, so kMaxArrayNesting levels are accepted and one more
    // throws. This also bounds the recursion.
    if (inDepth >= kMaxArrayNesting) {
        throw xValueError(ERR_ARRAY_VALUE_INVALID, "arrays are nested too deeply");
    }
    const std::span<const Json> items = inArray.get_Items();
    auto array = MakeRef<Value_Array>();
    array->put_ItemsType(GetCommonTypeOf(items));
    array->put_DimSize(static_cast<std::uint32_t>(items.size()));
    // Set whether or not there are items, so that "[]" gives an empty array and not NULL.
    array->put_IsNull(false);
    std::uint32_t position = 0;
    for (const Json& item : items) {
        // Counted before the type is looked at, so that a null still takes its place: in [1, null,
        // 3] the 3 goes to position 3, and position 2 stays as put_DimSize left it.
        ++position;
        if (item.get_Type() == Json::EType::kArray) {
            array->put_ValueAt(MakeArray(item, inDepth + 1).get(), position);
        } else if (item.get_Type() != Json::EType::kNull) {
            array->put_ValueAt(MakeScalar(item).get(), position);
        }
    }
    return array;
}

}  // namespace

Json ValueToJson(const I_Value& inValue) {
    // Comes first, so that the branches below need not deal with NULL and a typed NULL gives null
    // whatever its category.
    if (inValue.get_IsNull()) {
        return Json();
    }
    if (IsNumeric(inValue.get_Category())) {
        return NumberToJson(inValue);
    }
    switch (inValue.get_Category()) {
        case EValueCategory::kArray: return ArrayToJson(dynamic_cast<const I_ValueArray&>(inValue));
        case EValueCategory::kVariant: {
            // A variant that holds nothing gives null. One that holds a value is converted by the
            // type of that value, so an array inside becomes a JSON array.
            const I_Value* held = dynamic_cast<const I_ValueVariant&>(inValue).get_VariantValue();
            return held ? ValueToJson(*held) : Json();
        }
        case EValueCategory::kBinary:
            return Json::FromString(DataToBase64(inValue.get_Data().data(), inValue.get_ByteLength()));
        default: return TextToJson(inValue);
    }
}

void AppendJsonString(String& ioText, std::u16string_view inText) {
    ioText.append(u'"');
    AppendJsonEscaped(inText, ioText);
    ioText.append(u'"');
}

EJsonForm JsonFormOf(EValueType inType) {
    switch (inType) {
        case EValueType::kBoolean: return EJsonForm::kBoolean;
        case EValueType::kEnum:
        case EValueType::kDate:
        case EValueType::kTime:
        case EValueType::kDateTime:
        case EValueType::kString:
        case EValueType::kVarChar:
        case EValueType::kText:
        case EValueType::kEnum8:
        case EValueType::kEnum16:
        case EValueType::kUserType: return EJsonForm::kString;
        case EValueType::kFixedBinary:
        case EValueType::kVarBinary:
        case EValueType::kBLOB:
        case EValueType::kPicture:
        case EValueType::kSound:
        case EValueType::kMovie: return EJsonForm::kBytes;
        case EValueType::kVariant: return EJsonForm::kVariant;
        case EValueType::kArray: return EJsonForm::kNull;
        case EValueType::kFloat:
        case EValueType::kDouble:
        case EValueType::kLDouble:
        case EValueType::kDecimal: return EJsonForm::kReal;
        // Types not named above are written without quotation marks, so a new type whose text is
        // not itself valid JSON needs a case of its own.
        default: return EJsonForm::kBare;
    }
}

void AppendJsonValue(String& ioText, const I_Value* inValue) {
    if (!inValue || inValue->get_IsNull()) {
        ioText.append(u"null");
        return;
    }
    switch (JsonFormOf(inValue->get_Type())) {
        case EJsonForm::kBoolean: ioText.append(inValue->get_Boolean() ? u"true" : u"false"); return;
        case EJsonForm::kString: {
            // A text is read in place; the other kinds have a text made for them.
            if (const std::u16string_view view = inValue->get_TextView(); !view.empty()) {
                AppendJsonString(ioText, view);
                return;
            }
            const String text = inValue->get_String();
            AppendJsonString(ioText, text);
            return;
        }
        case EJsonForm::kBytes: {
            const I_Value::Bytes bytes = inValue->get_Data();
            ioText.append(u'"').append(DataToBase64(bytes.data(), bytes.size())).append(u'"');
            return;
        }
        case EJsonForm::kVariant: {
            const auto* variant = QueryAs<I_ValueVariant>(const_cast<I_Value*>(inValue));
            // Recursion applies the rules for the held type: a held text is quoted, and a held
            // array becomes null.
            AppendJsonValue(ioText, variant ? variant->get_VariantValue() : nullptr);
            return;
        }
        case EJsonForm::kNull: ioText.append(u"null"); return;
        case EJsonForm::kReal:
            // JSON has no form for infinity or NaN. A finite number leaves the switch and shares
            // the code for bare text below.
            if (!std::isfinite(inValue->get_Double())) {
                ioText.append(u"null");
                return;
            }
            break;
        case EJsonForm::kBare: break;
    }
    // Marks where this value begins, so that the test and the cut leave earlier text alone. If
    // ioText is {"a": the mark is 5; a document of two blanks brings the length to 7, is cut back
    // to 5, and null follows.
    const int start = ioText.length();
    inValue->AppendString(ioText);
    // A JSON document of blanks only is the blank value, as an empty one is: it holds no value to write.
    if (Trimmed(ioText.view().substr(start)).empty()) {
        ioText.truncate(start);
        ioText.append(u"null");
    }
}

String Array2JSON(const I_Value& inArray) {
    return ValueToJson(inArray).PrintUnformatted();
}

smart_ptr<I_Value> JSON2Array(std::u16string_view inText) {
    const std::optional<Json> document = Json::Parse(inText);
    // Text that does not parse and documents other than arrays give a null pointer, but arrays
    // nested beyond the limit of MakeArray throw xValueError, so callers must expect both.
    return document && document->get_Type() == Json::EType::kArray ? MakeArray(*document, 0) : nullptr;
}

}  // namespace ork
