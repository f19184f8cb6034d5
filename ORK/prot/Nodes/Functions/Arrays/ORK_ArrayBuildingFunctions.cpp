// The functions that give an array. None changes its argument: a result shares the items, never the list.

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/Arrays/ORK_ENode_Func_Array.h"
#include "ORK/prot/Nodes/Functions/Json/ORK_JsonArguments.h"
#include "ZShared/Json/JsonValues.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using Items = Children<ENode>;
using NullableItems = std::optional<Items>;

// Copies the list, so that callers may change it while the argument keeps its own. Without an
// array the result is empty, not a list of no items.
NullableItems ItemsOf(const ArrayCall& inCall, std::size_t inIndex) {
    const auto array = inCall.Array(inIndex);
    return array ? NullableItems(array->get_Items()) : std::nullopt;
}

/// The function that changes a copy of the items of its argument at kArrayIndex.
template <void (*Change)(const ArrayCall& inCall, Items& ioItems), std::size_t kArrayIndex = 0>
NullableItems Changed(const ArrayCall& inCall) {
    NullableItems items = ItemsOf(inCall, kArrayIndex);
    // Without an array Change is not called, so the functions passed in need no test of their own.
    if (items) {
        Change(inCall, *items);
    }
    return items;
}

/// A test for the items that equal the second argument.
auto MatchesValue(const ArrayCall& inCall) {
    // The value is fetched once, when the test is made, and not again for each item.
    return [value = inCall.Item(1)](const Child<ENode>& inItem) { return IsSameItem(*inItem, *value); };
}

void Append(const ArrayCall& inCall, Items& ioItems) {
    ioItems.emplace_back(inCall.Item(1));
}

// The array is the second argument here, which is why the table uses Changed<Prepend, 1>. With 1
// and [2, 3] the result is [1, 2, 3].
void Prepend(const ArrayCall& inCall, Items& ioItems) {
    ioItems.emplace(ioItems.begin(), inCall.Item(0));
}

void Fill(const ArrayCall& inCall, Items& ioItems) {
    std::ranges::fill(ioItems, Child<ENode>(inCall.Item(1)));
}

void Remove(const ArrayCall& inCall, Items& ioItems) {
    std::erase_if(ioItems, MatchesValue(inCall));
}

// Each item is tested once against the old value, so a new value is not replaced again: [1, 2, 1]
// with 1 and 5 gives [5, 2, 5].
void Replace(const ArrayCall& inCall, Items& ioItems) {
    const auto matches = MatchesValue(inCall);
    std::ranges::replace_if(ioItems, matches, Child<ENode>(inCall.Item(2)));
}

NullableItems Concat(const ArrayCall& inCall) {
    NullableItems items = ItemsOf(inCall, 0);
    const auto second = items ? inCall.Array(1) : nullptr;
    if (!second) {
        return std::nullopt;
    }
    // The target is a copy, so the ranges do not overlap even when both arguments are the same
    // array.
    items->insert(items->end(), second->get_Items().begin(), second->get_Items().end());
    return items;
}

/// The new item in the type of the one that it overwrites, if that has any.
smart_ptr<ENode> ConvertLike(const ENode& inOld, smart_ptr<ENode> inNew, const DTFormat* inFormat) {
    const EExprType type = inOld.get_Type();
    // These old items give no type to convert to, or are not to be converted, so the new item goes
    // in as it is.
    if (type == EExprType::kNull || type == EExprType::kEnum || inOld.get_IsBinary()) {
        return inNew;
    }
    // Nothing else is converted to an array: a new item that is not one becomes NULL.
    if (type == EExprType::kArray) {
        return inNew->get_Type() == type ? inNew : MakeRef<ENode_Null>();
    }
    // An unsigned item, such as a literal that has no sign, takes a signed number as a signed one: only a
    // value that is unsigned itself, or one to be read as a number, needs the unsigned type.
    const bool isUnsigned =
        inNew->get_IsUnsigned() || (inOld.get_IsUnsigned() && inNew->get_Type() != EExprType::kInt);
    // Over an unsigned 5, a signed -1 of type kInt gets the signed type and stays -1, while a text
    // "7" is read as kULLong.
    const EValueType valueType = isUnsigned ? EValueType::kULLong : ValueTypeOf(type);
    auto value = CreateValue(valueType, {.format = inFormat});
    AssignValueByCategory(*value, *inNew, 0);
    return MakeRef<ENode_Const>(std::move(value));
}

NullableItems Set(const ArrayCall& inCall) {
    NullableItems items = ItemsOf(inCall, 0);
    // A missing array or a NULL index becomes 0, which the range test rejects. Positions count
    // from 1, so with 3 items 1 to 3 are valid, and 0 or 4 gives NULL instead of a longer array.
    const std::int64_t position = items ? inCall.Count(1).value_or(0) : 0;
    if (position < 1 || position > std::ssize(*items)) {
        return std::nullopt;
    }
    Child<ENode>& item = (*items)[position - 1];
    item = ConvertLike(*item, inCall.Item(2), inCall.get_Function().get_DateTimeSettings());
    return items;
}

NullableItems Positions(const ArrayCall& inCall) {
    const auto array = inCall.Array(0);
    if (!array) {
        return std::nullopt;
    }
    const auto matches = MatchesValue(inCall);
    Items positions;
    // Counts from 1 as array_set does: looking for 4 in [4, 7, 4] gives [1, 3]. No match gives an
    // empty array, not NULL.
    for (std::uint32_t position = 1; position <= array->get_ItemCount(); ++position) {
        if (matches(array->get_Items()[position - 1])) {
            positions.emplace_back(MakeRef<ENode_Int>(position));
        }
    }
    return positions;
}

/// Empty for a text that holds no JSON array.
smart_ptr<ENode_Array> ParseJsonArray(std::u16string_view inText) {
    const auto value = JSON2Array(inText);
    return value ? CreateArrayNodeFromValue(*value) : MakeRef<ENode_Array>();
}

NullableItems FromJson(const ArrayCall& inCall) {
    const auto text = ReadJsonText(inCall, 0, inCall.get_Buffer());
    // A missing text gives NULL, whereas a text without a JSON array gives an empty array. The
    // node is a temporary, so its list can be moved out.
    return text ? NullableItems(std::move(ParseJsonArray(*text)->get_Items())) : std::nullopt;
}

ArrayShape ShapeOf(const ENode& inArray) {
    return {ItemTypeOf(inArray), inArray.get_ItemCount()};
}

// A count of 0 stands for one that is not known, and makes the sum unknown too: 2 and 3 give 5,
// but 0 and 3 give 0.
ArrayShape JoinShapes(ArrayShape inLeft, ArrayShape inRight) {
    const bool isCounted = inLeft.itemCount != 0 && inRight.itemCount != 0;
    return {MergeItemTypes(inLeft.itemType, inRight.itemType),
            isCounted ? inLeft.itemCount + inRight.itemCount : 0};
}

// Also serves array_remove, whose result may be shorter, so there the count is an upper limit.
ArrayShape SameShape(const ENode_Func& inFunction) {
    return ShapeOf(inFunction.Arg(0));
}

// Treats the new item as an array of one, so a known count of 3 becomes 4 and an unknown one stays
// 0. The indexes must match the order of the function's arguments.
template <std::size_t kArrayIndex, std::size_t kItemIndex>
ArrayShape ShapeWithAddedItem(const ENode_Func& inFunction) {
    return JoinShapes(ShapeOf(inFunction.Arg(kArrayIndex)), {inFunction.Arg(kItemIndex).get_Type(), 1});
}

/// The last argument takes the place of some items.
ArrayShape ShapeWithNewItems(const ENode_Func& inFunction) {
    // Old items may remain beside the new one, so the item type has to cover both.
    const ArrayShape shape = SameShape(inFunction);
    return {MergeItemTypes(shape.itemType, inFunction.get_Args().back()->get_Type()), shape.itemCount};
}

// Every item is overwritten, so the old item type plays no part and only the count is kept.
ArrayShape ShapeOfFill(const ENode_Func& inFunction) {
    return {MergeItemTypes(EExprType::kNull, inFunction.Arg(1).get_Type()),
            inFunction.Arg(0).get_ItemCount()};
}

ArrayShape ShapeOfConcat(const ENode_Func& inFunction) {
    return JoinShapes(ShapeOf(inFunction.Arg(0)), ShapeOf(inFunction.Arg(1)));
}

ArrayShape ShapeOfPositions(const ENode_Func& inFunction) {
    return {EExprType::kInt, inFunction.Arg(0).get_ItemCount()};
}

// A literal can be parsed before the call runs, which gives its real item type and count. Any
// other text is known only at run time, hence kVariant and the unknown count 0.
ArrayShape ShapeOfJson(const ENode_Func& inFunction) {
    ENode& text = inFunction.Arg(0);
    return IsLiteral(text) ? ShapeOf(*ParseJsonArray(text.GetString(0))) : ArrayShape{EExprType::kVariant, 0};
}

using enum EFuncCategory;

// Each row pairs the function that builds the items with the one that foretells their type and
// count, so a change to one usually needs a change to the other.
constexpr ArrayFunction<Items> kBuildingFunctions[] = {
    {{"array_append", kArray, 2, 2, "inArray, inNewItem",
      "Appends one more item to the inArray and returns this Array."},
     Changed<Append>,
     ShapeWithAddedItem<0, 1>},
    {{"array_prepend", kArray, 2, 2, "inValue, inArray", "Append an element to the beginning of an array."},
     Changed<Prepend, 1>,
     ShapeWithAddedItem<1, 0>},
    {{"array_concat", kArray, 2, 2, "inFirstArray, inSecondArray",
      "Concatenate two arrays and returns the resulting Array."},
     Concat,
     ShapeOfConcat},
    {{"array_fill", kArray, 2, 2, "inArray, inValue", "Fills inArray with supplied value."},
     Changed<Fill>,
     ShapeOfFill},
    {{"array_remove", kArray, 2, 2, "inArray, inValue",
      "Remove all elements equal to the given value from the array."},
     Changed<Remove>,
     SameShape},
    {{"array_replace", kArray, 3, 3, "inArray, inValue, inNewValue",
      "Replace each array element equal to the given value with a new value."},
     Changed<Replace>,
     ShapeWithNewItems},
    {{"array_set", kArray, 3, 3, "inArray, inIndex, inNewValue",
      "Set array inIndex's element to the given new value."},
     Set,
     ShapeWithNewItems},
    {{"array_positions", kArray, 2, 2, "inArray, inValue",
      "Returns an array of subscripts of all occurrences of the second argument in the array given as first "
      "argument."},
     Positions,
     ShapeOfPositions},
    {{"json_to_array", kArray, 1, 1, "inJSON", "Build array from JSON."}, FromJson, ShapeOfJson},
};

}  // namespace

// The one way into this table from outside; a new function needs a row above and no change here.
void RegisterArrayBuildingFunctions(FunctionMap& ioMap) {
    RegisterArrayFunctions(ioMap, kBuildingFunctions);
}

}  // namespace ork
