#include "ORK/prot/Nodes/Functions/Operators/ORK_ENode_Func_Cast.h"

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZShared/Errors/Exception.h"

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
    // The cast keeps the number, and an unsigned one past the signed range is read as such where the target
    // is unsigned too.
    mIsUnsigned = mType == EExprType::kInt && GetTypeCategory(target) == EValueCategory::kUnsigned &&
                  Arg(0).get_IsUnsigned();
}

std::int64_t ENode_Func_Cast::GetLLong(RecID inRecID) {
    if (IsTemporal(mType)) {
        return AnswerFrom(Arg(0), Arg(0).GetTemporal(inRecID, mType, get_DateTimeSettings()));
    }
    return mType == EExprType::kInt ? AnswerFrom(Arg(0), Arg(0).GetLLong(inRecID)) : ENode::GetLLong(inRecID);
}

double ENode_Func_Cast::GetDouble(RecID inRecID) {
    return IsReal(mType) ? AnswerFrom(Arg(0), Arg(0).GetDouble(inRecID)) : ENode::GetDouble(inRecID);
}

std::u16string_view ENode_Func_Cast::GetString(RecID inRecID) {
    return mType == EExprType::kString ? AnswerFrom(Arg(0), Arg(0).GetString(inRecID))
                                       : ENode::GetString(inRecID);
}

}  // namespace ork
