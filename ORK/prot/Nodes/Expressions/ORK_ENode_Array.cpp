/*
 * Carries SQL arrays between nodes, value objects and text. GetArray evaluates the items for a
 * record and makes each a constant through CreateItemNodeFromValue, which calls
 * CreateArrayNodeFromValue for nested arrays, so the two recurse as deep as the nesting goes.
 * CopyTo, ArrayNodeToText and CompareArrayItems work on such constants and therefore evaluate with
 * record 0. Arguments of a node count from 0, positions in a value array from 1.
 */
#include "ORK/prot/Nodes/Expressions/ORK_ENode_Array.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

/// The type of array item that holds each of the items without loss.
EValueType ItemsValueType(const ENode_Array& inArray) {
    const EExprType type = inArray.get_ResultType();
    // The result type looks through nesting, so ARRAY[ARRAY[1]] reports kInt just as ARRAY[1]
    // does; the items themselves have to be asked.
    const bool needsVariant = std::ranges::any_of(inArray.get_Args(), [](const auto& inItem) {
        return inItem->get_Type() == EExprType::kArray || inItem->get_IsBinary() || inItem->get_IsUnsigned();
    });
    if (needsVariant) {
        return EValueType::kVariant;
    }
    // Truth values are integers among the expressions, but keep their type as items, as in a BOOLEAN ARRAY
    // column.
    const bool isBoolean =
        type == EExprType::kInt && std::ranges::all_of(inArray.get_Args(), [](const auto& inItem) {
            return inItem->get_Type() == EExprType::kNull || inItem->get_ValueType() == EValueType::kBoolean;
        });
    if (isBoolean) {
        return EValueType::kBoolean;
    }
    // An array that is empty or holds nothing but NULLs has the type kNull, and gets integer
    // items.
    return type == EExprType::kNull ? EValueType::kLong : ValueTypeOf(type);
}

template <class T>
std::weak_ordering CompareNullLast(const std::optional<T>& inLeft, const std::optional<T>& inRight) {
    if (!inLeft || !inRight) {
        // Compares the flags of absence: NULL against 5 is true against false, hence greater, and
        // two NULLs are equal.
        return !inLeft <=> !inRight;
    }
    // For doubles, <=> would give only a partial ordering, so two bools are compared: 3 against 5
    // is false against true, hence less.
    return (*inLeft > *inRight) <=> (*inLeft < *inRight);
}

}  // namespace

EExprType ENode_Array::get_ResultType() const {
    EExprType common = EExprType::kNull;
    for (const auto& item : mArgs) {
        const EExprType type =
            item->get_Type() == EExprType::kArray ? item->get_ResultType() : item->get_Type();
        // NULL items leave the type open: NULL, 1, NULL gives kInt, while 1, 'a' gives kVariant at
        // the second item.
        if (common == EExprType::kNull) {
            common = type;
        } else if (type != EExprType::kNull && type != common) {
            return EExprType::kVariant;
        }
    }
    return common;
}

EExprKind ENode_Array::get_ItemKind() const {
    if (mArgs.empty()) {
        return EExprKind::kOther;
    }
    const EExprKind kind = Arg(0).get_Kind();
    return kind == EExprKind::kArray ? static_cast<const ENode_Array&>(Arg(0)).get_ItemKind() : kind;
}

smart_ptr<ENode_Array> ENode_Array::GetArray(RecID inRecID) {
    Children<ENode> items;
    items.reserve(mArgs.size());
    for (const auto& item : mArgs) {
        items.emplace_back(CreateItemNodeFromValue(item->GetValue(inRecID)));
    }
    // NULL items, or no items at all, still make an array that is not NULL itself.
    mIsNull = false;
    return MakeRef<ENode_Array>(std::move(items));
}

void ENode_Array::CopyTo(I_ValueArray& outValue) {
    // Emptied before the type changes, so that no items of the former type remain at that point.
    outValue.put_DimSize(0);
    outValue.put_ItemsType(ItemsValueType(*this));
    outValue.put_DimSize(get_ItemCount());
    outValue.put_IsNull(false);
    for (std::uint32_t index = 0; index < mArgs.size(); ++index) {
        ENode& item = Arg(index);
        if (item.get_Kind() == EExprKind::kArray) {
            // GetValue would evaluate the items once more, doubling the work at each level of nesting.
            const auto nested = CreateValue(EValueType::kArray, {.format = item.get_DateTimeSettings()});
            static_cast<ENode_Array&>(item).CopyTo(*QueryAs<I_ValueArray>(nested));
            outValue.put_ValueAt(nested.get(), index + 1);
        } else {
            outValue.put_ValueAt(&item.GetValue(0), index + 1);
        }
    }
}

String ArrayNodeToText(ENode_Array& inArray, std::u16string_view inSeparator,
                       std::u16string_view inNullText) {
    String text;
    std::u16string_view separator;
    for (const auto& item : inArray.get_Args()) {
        const auto itemText = item->TryString(0);
        if (itemText || !inNullText.empty()) {
            // The separator stays empty until an item is written, so skipped items leave none
            // behind: NULL, 1, NULL, 2 gives "1,2" with an empty inNullText and "NULL,1,NULL,2"
            // with the default one.
            text.append(std::exchange(separator, inSeparator)).append(itemText.value_or(inNullText));
        }
    }
    return text;
}

smart_ptr<ENode_Array> CreateArrayNodeFromValue(const I_Value& inValue) {
    const I_Value& value = Unwrap(inValue);
    if (value.get_IsNull() || value.get_Category() != EValueCategory::kArray) {
        return nullptr;
    }
    const auto& array = static_cast<const I_ValueArray&>(value);
    Children<ENode> items;
    items.reserve(array.get_DimSize());
    for (std::uint32_t position = 1; position <= array.get_DimSize(); ++position) {
        items.emplace_back(CreateItemNodeFromValue(*array.get_ValueAt(position)));
    }
    return MakeRef<ENode_Array>(std::move(items));
}

smart_ptr<ENode> CreateItemNodeFromValue(const I_Value& inValue) {
    // Tested first, because CreateArrayNodeFromValue returns null for a NULL as well as for a
    // value that is no array.
    if (inValue.get_IsNull()) {
        return MakeRef<ENode_Null>();
    }
    if (auto nested = CreateArrayNodeFromValue(inValue)) {
        return nested;
    }
    return CreateENodeFromValue(Unwrap(inValue));
}

std::optional<std::weak_ordering> CompareArrayItems(EExprType inType, ENode& inLeft, ENode& inRight) {
    const auto dateTimeOf = [](ENode& inItem) {
        const std::int64_t encoded = inItem.GetTemporal(0, EExprType::kDateTime);
        return inItem.get_IsNull() ? std::nullopt : std::optional(encoded);
    };
    switch (inType) {
        case EExprType::kInt:
        case EExprType::kEnum: return CompareNullLast(inLeft.TryLLong(0), inRight.TryLLong(0));
        case EExprType::kDouble:
        case EExprType::kMoney: return CompareNullLast(inLeft.TryDouble(0), inRight.TryDouble(0));
        case EExprType::kString: return CompareNullLast(inLeft.TryString(0), inRight.TryString(0));
        case EExprType::kDateTime: return CompareNullLast(dateTimeOf(inLeft), dateTimeOf(inRight));
        // Mixed arrays (kVariant) and arrays of NULLs alone (kNull) end here, so even two NULLs
        // get no ordering.
        default: return std::nullopt;
    }
}

}  // namespace ork
