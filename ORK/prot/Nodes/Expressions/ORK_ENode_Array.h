#pragma once

#include <compare>

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork {

class I_ValueArray;

/// An array whose items are the node's arguments: the ARRAY[...] of SQL, and what GetArray hands out.
class ENode_Array final : public Cloneable<ENode_Array, ENode> {
public:
    explicit ENode_Array(Children<ENode> inItems = {}) : Cloneable(EExprType::kArray, std::move(inItems)) {}

    Children<ENode>& get_Items() { return mArgs; }

    EExprKind get_Kind() const override { return EExprKind::kArray; }

    /// Looks through nested arrays and past NULLs; kVariant for mixed items.
    EExprType get_ResultType() const override;
    std::uint32_t get_ItemCount() const override { return static_cast<std::uint32_t>(mArgs.size()); }

    /// The kind of the first item, looking through nested arrays.
    EExprKind get_ItemKind() const;

    smart_ptr<ENode_Array> GetArray(RecID inRecID) override;

    /// Gives the value the shape and the items of this array of constants.
    void CopyTo(I_ValueArray& outValue);
};

/// The items of an array of constants, joined. An empty inNullText leaves the NULL items out.
String ArrayNodeToText(ENode_Array& inArray, std::u16string_view inSeparator = u",",
                       std::u16string_view inNullText = u"NULL");

/// An array of constants; null when the value is NULL, or neither is nor holds an array.
smart_ptr<ENode_Array> CreateArrayNodeFromValue(const I_Value& inValue);

/// The constant that stands for a value in an array; a variant stands for what it holds.
smart_ptr<ENode> CreateItemNodeFromValue(const I_Value& inValue);

/// Compares two items of arrays of constants as inType: texts exactly, and NULL after every value and equal
/// to NULL. Empty for a type whose items cannot be compared.
std::optional<std::weak_ordering> CompareArrayItems(EExprType inType, ENode& inLeft, ENode& inRight);

}  // namespace ork
