#include "ORK/prot/Nodes/Functions/Operators/ORK_ENode_Func_Cast.h"

#include <cstdint>

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Expressions/ORK_ValueAssignment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {
namespace {

constexpr FunctionDescriptor kCast{
    "CAST", EFuncCategory::kNone, 1,
    1,      "Expr, TargetType",   "Executes type cast of Expr result into TargetType."};

bool IsCastTarget(EValueType inType) {
    return (inType >= EValueType::kBoolean && inType <= EValueType::kVarChar) ||
           inType == EValueType::kText || inType == EValueType::kTimeStamp || inType == EValueType::kMoney;
}

}  // namespace

ENode_Func_Cast::ENode_Func_Cast(smart_ptr<ENode> inExpression, smart_ptr<ENode_TypeDef> inTarget)
    : Cloneable(kCast, {std::move(inExpression)}), mpTargetType(std::move(inTarget)) {}

void ENode_Func_Cast::OnResolved(Environment& ioEnvironment) {
    mpTargetType->Resolve(ioEnvironment);
    const EValueType target = mpTargetType->get_ValueType();
    if (!IsCastTarget(target)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, String("Cast to ") + Type2String(target));
    }
    mType = target == EValueType::kLDouble ? EExprType::kDouble : ExprTypeOf(target);
    mTarget = target;
    mRange = GetIntegerRange(target);
    // An integer target holds only the numbers of its range, so an unsigned one holds no negative number.
    mIsUnsigned = mRange && mRange->least == 0;
    mTakesBits = target == EValueType::kULLong && GivesUnsignedBits(Arg(0));
}

std::int64_t ENode_Func_Cast::GetLLong(RecID inRecID) {
    if (IsTemporal(mType)) {
        return AnswerFrom(Arg(0), Arg(0).GetTemporal(inRecID, mType, get_DateTimeSettings()));
    }
    if (mType != EExprType::kInt) {
        return ENode::GetLLong(inRecID);
    }
    return mRange ? GetInRange(inRecID) : AnswerFrom(Arg(0), Arg(0).GetLLong(inRecID));
}

double ENode_Func_Cast::GetDouble(RecID inRecID) {
    return IsReal(mType) ? AnswerFrom(Arg(0), Arg(0).GetDouble(inRecID)) : ENode::GetDouble(inRecID);
}

std::u16string_view ENode_Func_Cast::GetString(RecID inRecID) {
    return mType == EExprType::kString ? AnswerFrom(Arg(0), Arg(0).GetString(inRecID))
                                       : ENode::GetString(inRecID);
}

// The argument converts as a column of the target type takes it: a real loses its fraction, a text gives the
// number it begins with, and what the type cannot hold is refused, where the argument's own reading would
// saturate or wrap round.
std::int64_t ENode_Func_Cast::GetInRange(RecID inRecID) {
    ENode& source = Arg(0);
    const EExprType type = source.get_Type();
    if (IsReal(type)) {
        const double number = source.GetDouble(inRecID);
        return AnswerFrom(source, source.get_IsNull() ? 0 : RealInRange(number));
    }
    if (type == EExprType::kString) {
        // The number that the argument reads from its text wherever it is used as one, "true" as 1 where it
        // does so; only at an end of 64 bits, where that reading may have stopped short, is the text read.
        const std::int64_t number = source.GetLLong(inRecID);
        if (source.get_IsNull() || (number != INT64_MAX && number != INT64_MIN)) {
            return AnswerFrom(source, source.get_IsNull() ? 0 : TextNumberInRange(number));
        }
        const std::u16string_view text = source.GetString(inRecID);
        return AnswerFrom(source, source.get_IsNull() ? 0 : TextInRange(text));
    }
    if (type == EExprType::kVariant) {
        const I_Value& value = source.GetValue(inRecID);
        mIsNull = source.get_IsNull() || value.get_IsNull();
        if (mIsNull) {
            return 0;
        }
        switch (value.get_Category()) {
            case EValueCategory::kFloat:
            case EValueCategory::kMoney: return RealInRange(value.get_Double());
            case EValueCategory::kString: return TextInRange(value.get_String());
            default: return IntegerInRange(value.get_LLong(), value.get_Type() == EValueType::kULLong);
        }
    }
    const std::int64_t number = source.GetLLong(inRecID);
    return AnswerFrom(source, source.get_IsNull() ? 0 : IntegerInRange(number, source.get_IsUnsigned()));
}

std::int64_t ENode_Func_Cast::IntegerInRange(std::int64_t inBits, bool inIsUnsigned) const {
    if (mRange->Holds(inBits, inIsUnsigned || mTakesBits)) {
        return inBits;
    }
    ThrowOutOfRange(inIsUnsigned ? ToString(static_cast<std::uint64_t>(inBits)) : ToString(inBits), mTarget);
}

std::int64_t ENode_Func_Cast::RealInRange(double inNumber) const {
    // NaN fails both comparisons.
    if (inNumber >= -0x1p63 && inNumber < 0x1p64) {
        const bool isUnsigned = inNumber >= 0x1p63;
        const std::int64_t whole = isUnsigned
                                       ? static_cast<std::int64_t>(static_cast<std::uint64_t>(inNumber))
                                       : static_cast<std::int64_t>(inNumber);
        if (mRange->Holds(whole, isUnsigned)) {
            return whole;
        }
    }
    ThrowOutOfRange(ToString(inNumber), mTarget);
}

std::int64_t ENode_Func_Cast::TextNumberInRange(std::int64_t inNumber) const {
    // A text's negative number is no ULLONG's bits.
    if (mRange->Holds(inNumber, false)) {
        return inNumber;
    }
    ThrowOutOfRange(ToString(inNumber), mTarget);
}

std::int64_t ENode_Func_Cast::TextInRange(std::u16string_view inText) const {
    if (mTarget == EValueType::kULLong) {
        if (const std::optional<std::uint64_t> number = ParseLeadingULLongInRange(inText)) {
            return static_cast<std::int64_t>(*number);
        }
    } else if (const std::optional<std::int64_t> number = ParseLeadingLLongInRange(inText)) {
        if (mRange->Holds(*number, false)) {
            return *number;
        }
    }
    ThrowOutOfRange(String(Trimmed(inText)), mTarget);
}

}  // namespace ork
