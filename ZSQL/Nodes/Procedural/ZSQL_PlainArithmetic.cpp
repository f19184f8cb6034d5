#include "ZSQL/Nodes/Procedural/ZSQL_PlainArithmetic.h"

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_ENode_Func_Oper.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"

namespace ork::zsql {

bool IsPlainInteger(ENode& ioExpression) {
    if (!IsIntegral(ioExpression.get_Type()) || ioExpression.get_IsUnsigned()) {
        return false;
    }
    bool isPlain = true;
    ForEachNode(ioExpression, [&](ENode& inNode) {
        switch (inNode.get_Kind()) {
            case EExprKind::kInteger: return;
            case EExprKind::kVariable:
                isPlain &= static_cast<ENode_Indirect&>(inNode).get_Variable().get_HasDeclaredType();
                return;
            default:
                isPlain &= dynamic_cast<ENode_Func_Plus*>(&inNode) ||
                           dynamic_cast<ENode_Func_Minus*>(&inNode) ||
                           dynamic_cast<ENode_Func_Mult*>(&inNode);
        }
    });
    return isPlain;
}

std::optional<PlainComparison> PlainComparison::Of(ENode& inCondition) {
    auto* comparison = dynamic_cast<ENode_Pred_CmpOp*>(&inCondition);
    if (!comparison || comparison->get_PredKind() < EPredKind::kLess ||
        comparison->get_PredKind() > EPredKind::kEqual || !IsPlainInteger(comparison->Arg(0)) ||
        !IsPlainInteger(comparison->Arg(1))) {
        return std::nullopt;
    }
    PlainComparison plain;
    plain.mLeft = &comparison->Arg(0);
    plain.mRight = &comparison->Arg(1);
    plain.mKind = static_cast<int>(comparison->get_PredKind());
    return plain;
}

bool PlainComparison::Holds() const {
    const std::int64_t left = mLeft->GetLLong(0);
    if (mLeft->get_IsNull()) {
        return false;
    }
    const std::int64_t right = mRight->GetLLong(0);
    if (mRight->get_IsNull()) {
        return false;
    }
    switch (static_cast<EPredKind>(mKind)) {
        case EPredKind::kLess: return left < right;
        case EPredKind::kLessEqual: return left <= right;
        case EPredKind::kNotEqual: return left != right;
        case EPredKind::kGreaterEqual: return left >= right;
        case EPredKind::kGreater: return left > right;
        default: return left == right;
    }
}

}  // namespace ork::zsql
