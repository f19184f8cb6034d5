#include "ORK/prot/Nodes/Functions/Arrays/ORK_ENode_Func_Array.h"

namespace ork {
namespace {

/// A call of an ArrayFunction. Base is the result family that goes with Result.
template <class Base, class Result>
class ENode_Func_OnArrays final : public Cloneable<ENode_Func_OnArrays<Base, Result>, Base> {
public:
    explicit ENode_Func_OnArrays(const ArrayFunction<Result>& inFunction)
        : Cloneable<ENode_Func_OnArrays, Base>(inFunction.descriptor), mFunction(inFunction) {}

    void Reset() override {
        Base::Reset();
        mKept = {};
    }

private:
    void OnResolved(Environment&) override {
        if constexpr (std::is_same_v<Base, ENode_Func_Array>) {
            this->mShape = mFunction.shape(*this);
        }
    }

    std::optional<Result> Calculate(RecID inRecID) override {
        return mFunction.calculate(ArrayCall(*this, inRecID, mKept, mText));
    }

    const ArrayFunction<Result>& mFunction;
    ArrayCall::KeptArrays mKept;
    String mText;
};

template <class Base, class Result>
void RegisterRows(FunctionMap& ioMap, std::span<const ArrayFunction<Result>> inFunctions) {
    for (const auto& function : inFunctions) {
        ioMap.Register<ENode_Func_OnArrays<Base, Result>>({function.descriptor.name}, std::cref(function));
    }
}

}  // namespace

EExprType MergeItemTypes(EExprType inLeft, EExprType inRight) {
    using enum EExprType;
    if (inLeft != inRight && inLeft != kNull && inRight != kNull) {
        return kVariant;
    }
    const EExprType type = inLeft == kNull ? inRight : inLeft;
    return type == kArray ? kVariant : type;
}

EExprType ItemTypeOf(const ENode& inArray) {
    if (inArray.get_Kind() != EExprKind::kArray) {
        return inArray.get_ResultType() == EExprType::kNull ? EExprType::kVariant : inArray.get_ResultType();
    }
    EExprType type = EExprType::kNull;
    for (const auto& item : inArray.get_Args()) {
        type = MergeItemTypes(type, item->get_Type());
    }
    return type;
}

smart_ptr<ENode_Array> ArrayCall::Array(std::size_t inIndex) const {
    if (mKept[inIndex]) {
        return mKept[inIndex];
    }
    auto array = Arg(inIndex).GetArray(get_RecID());
    if (Arg(inIndex).get_IsConstant()) {
        mKept[inIndex] = array;
    }
    return array;
}

smart_ptr<ENode_Array> ENode_Func_Array::GetArray(RecID inRecID) {
    auto items = Calculate(inRecID);
    mIsNull = !items;
    return items ? MakeRef<ENode_Array>(std::move(*items)) : nullptr;
}

void RegisterArrayFunctions(FunctionMap& ioMap, std::span<const ArrayFunction<std::int64_t>> inFunctions) {
    RegisterRows<ENode_Func_Int>(ioMap, inFunctions);
}

void RegisterArrayFunctions(FunctionMap& ioMap,
                            std::span<const ArrayFunction<std::u16string_view>> inFunctions) {
    RegisterRows<ENode_Func_String>(ioMap, inFunctions);
}

void RegisterArrayFunctions(FunctionMap& ioMap, std::span<const ArrayFunction<Children<ENode>>> inFunctions) {
    RegisterRows<ENode_Func_Array>(ioMap, inFunctions);
}

bool IsSameItem(ENode& inLeft, ENode& inRight) {
    return inLeft.get_Type() == inRight.get_Type() && inLeft.TryString(0) == inRight.TryString(0);
}

}  // namespace ork
