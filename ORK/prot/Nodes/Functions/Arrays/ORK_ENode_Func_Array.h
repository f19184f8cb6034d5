#pragma once

#include <array>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Array.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_FunctionCall.h"

namespace ork {

/// The type that an expression's array gives all its items; kVariant when they may differ or be arrays, and
/// kNull when they are known to have none.
EExprType ItemTypeOf(const ENode& inArray);

/// The type of items that come from two sources.
EExprType MergeItemTypes(EExprType inLeft, EExprType inRight);

/// The arguments of an array function for one record, and a place for its text.
class ArrayCall : public FunctionCall {
public:
    /// What a node keeps of its constant array arguments, which are among the first two.
    using KeptArrays = std::array<smart_ptr<ENode_Array>, 2>;

    ArrayCall(const ENode_Func& inFunction, RecID inRecID, KeptArrays& ioKept, String& ioBuffer)
        : FunctionCall(inFunction, inRecID), mKept(ioKept), mBuffer(ioBuffer) {}

    /// An array of constants, which must not be changed; null for NULL and for what is no array.
    smart_ptr<ENode_Array> Array(std::size_t inIndex) const;

    /// The argument's present value as an item of an array.
    smart_ptr<ENode> Item(std::size_t inIndex) const { return CreateItemNodeFromValue(Value(inIndex)); }

    String& get_Buffer() const { return mBuffer; }

private:
    KeptArrays& mKept;
    String& mBuffer;
};

/// What is known of an array before it is evaluated.
struct ArrayShape {
    EExprType itemType;
    std::uint32_t itemCount;  ///< At most so many; 0 when that is not known.
};

/// Base of the functions that give an array, in the manner of ENode_Func_Int.
class ENode_Func_Array : public ENode_Func {
public:
    explicit ENode_Func_Array(const FunctionDescriptor& inDescriptor)
        : ENode_Func(inDescriptor, {}, EExprType::kArray) {}

    smart_ptr<ENode_Array> GetArray(RecID inRecID) final;
    EExprType get_ResultType() const final { return mShape.itemType; }
    std::uint32_t get_ItemCount() const final { return mShape.itemCount; }

protected:
    /// The items, which are constants.
    virtual std::optional<Children<ENode>> Calculate(RecID inRecID) = 0;

    ArrayShape mShape{EExprType::kVariant, 0};
};

/// A function on arrays: a row of a table. Result is an integer, a text or the items of an array.
template <class Result>
struct ArrayFunction {
    FunctionDescriptor descriptor;
    std::optional<Result> (*calculate)(const ArrayCall& inCall);

    /// Of an array result, from the resolved call.
    ArrayShape (*shape)(const ENode_Func& inFunction) = nullptr;
};

void RegisterArrayFunctions(FunctionMap& ioMap, std::span<const ArrayFunction<std::int64_t>> inFunctions);
void RegisterArrayFunctions(FunctionMap& ioMap,
                            std::span<const ArrayFunction<std::u16string_view>> inFunctions);
void RegisterArrayFunctions(FunctionMap& ioMap, std::span<const ArrayFunction<Children<ENode>>> inFunctions);

/// Whether two items of arrays have the same type and the same text, or are both NULL of one type.
bool IsSameItem(ENode& inLeft, ENode& inRight);

}  // namespace ork
