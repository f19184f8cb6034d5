// The functions that measure or search an array, or write it as text.

#include <algorithm>

#include "ORK/prot/Nodes/Functions/Arrays/ORK_ENode_Func_Array.h"
#include "ZShared/Json/JsonValues.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

using NullableInteger = std::optional<std::int64_t>;

NullableInteger Length(const ArrayCall& inCall) {
    const auto array = inCall.Array(0);
    return array ? NullableInteger(array->get_ItemCount()) : std::nullopt;
}

/// Whether an item of the array, whose items have inType, equals inWanted; empty when they cannot be
/// compared.
std::optional<bool> HoldsItem(const ENode_Array& inArray, EExprType inType, ENode& inWanted) {
    if (inWanted.get_Type() == EExprType::kArray) {
        return std::nullopt;
    }
    const bool needsReals = inType == EExprType::kInt && IsReal(inWanted.get_Type());
    for (const auto& item : inArray.get_Args()) {
        const auto order = CompareArrayItems(needsReals ? EExprType::kDouble : inType, *item, inWanted);
        if (!order) {
            return std::nullopt;
        }
        if (std::is_eq(*order)) {
            return true;
        }
    }
    return false;
}

enum class EQuantity { kAll, kAny };

/// Whether all the items of inWanted, or any, are in inArray, under whose type they are compared.
NullableInteger HoldsItems(const ENode_Array& inArray, const ENode_Array& inWanted, EQuantity inQuantity) {
    if (inArray.get_ItemCount() == 0 || inWanted.get_ItemCount() == 0) {
        return 0;
    }
    const EExprType type = ItemTypeOf(inArray);
    for (const auto& wanted : inWanted.get_Args()) {
        const auto isHeld = HoldsItem(inArray, type, *wanted);
        if (!isHeld || *isHeld == (inQuantity == EQuantity::kAny)) {
            return isHeld;
        }
    }
    return inQuantity == EQuantity::kAll;
}

NullableInteger Contains(const ArrayCall& inCall) {
    const auto first = inCall.Array(0);
    const auto second = first ? inCall.Array(1) : nullptr;
    return second ? HoldsItems(*first, *second, EQuantity::kAll) : std::nullopt;
}

NullableInteger Overlap(const ArrayCall& inCall) {
    const auto first = inCall.Array(0);
    const auto second = first ? inCall.Array(1) : nullptr;
    if (!second) {
        return std::nullopt;
    }
    return first->get_ItemCount() > second->get_ItemCount() ? HoldsItems(*first, *second, EQuantity::kAny)
                                                            : HoldsItems(*second, *first, EQuantity::kAny);
}

NullableInteger Position(const ArrayCall& inCall) {
    const auto array = inCall.Array(0);
    if (!array) {
        return std::nullopt;
    }
    const auto wanted = inCall.Item(1);
    const std::int64_t start = inCall.Has(2) ? std::max<std::int64_t>(inCall.Count(2).value_or(1), 1) : 1;
    for (std::int64_t position = start; position <= array->get_ItemCount(); ++position) {
        if (IsSameItem(array->Arg(position - 1), *wanted)) {
            return position;
        }
    }
    return 0;
}

/// What stands for a NULL item; an empty text leaves it out.
std::u16string_view ReadNullText(const ArrayCall& inCall) {
    if (const auto text = inCall.Text(2)) {
        return *text;
    }
    return inCall.Has(2) && !inCall.Arg(2).get_IsConstant() ? u"NULL" : u"";
}

NullableText ToText(const ArrayCall& inCall) {
    const auto array = inCall.Array(0);
    const auto delimiter = array ? inCall.Text(1) : std::nullopt;
    if (!delimiter) {
        return std::nullopt;
    }
    const std::u16string_view nullText = ReadNullText(inCall);
    CheckResultLength(delimiter->size() + nullText.size(), array->get_ItemCount());
    return inCall.get_Buffer() = ArrayNodeToText(*array, *delimiter, nullText);
}

NullableText ToJson(const ArrayCall& inCall) {
    const I_Value& value = Unwrap(inCall.Value(0));
    if (value.get_IsNull() || value.get_Category() != EValueCategory::kArray) {
        return std::nullopt;
    }
    const Json document = ValueToJson(value);
    return inCall.get_Buffer() = inCall.Flag(1, false) ? document.Print() : document.PrintUnformatted();
}

using enum EFuncCategory;

constexpr ArrayFunction<std::int64_t> kIntegerFunctions[] = {
    {{"array_length", kArray, 1, 1, "inArray", "Returns the number of elements in the Array."}, Length},
    {{"array_contains", kArray, 2, 2, "inArray1, inArray2",
      "Returns 1 if inArray1 contains all items of inArray2."},
     Contains},
    {{"array_overlap", kArray, 2, 2, "inArray1, inArray2",
      "Returns 1 if inArray1 contains any items of inArray2."},
     Overlap},
    {{"array_position", kArray, 2, 3, "inArray, inValue, inStartPosition",
      "Returns the subscript of the first occurrence of the second argument in the array,starting at the "
      "element indicated by the third argument or at the first element (array must be one-dimensional)"},
     Position},
};

constexpr ArrayFunction<std::u16string_view> kTextFunctions[] = {
    {{"array_to_string", kArray, 2, 3, "inArray, inDelimiter, inNullString",
      "Concatenates array elements using supplied delimiter and optional null string."},
     ToText},
    {{"array_to_json", kArray, 1, 2, "inArray1 [, inFormatBool]", "Returns the array as a JSON array."},
     ToJson},
};

}  // namespace

void RegisterArrayReadingFunctions(FunctionMap& ioMap) {
    RegisterArrayFunctions(ioMap, kIntegerFunctions);
    RegisterArrayFunctions(ioMap, kTextFunctions);
}

}  // namespace ork
