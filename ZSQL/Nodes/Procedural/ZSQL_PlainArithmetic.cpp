/*
 * Turns a tree of signed integer constants, variables and +, - or * into a flat list of steps in
 * postfix order, and evaluates that list in place of the tree. Compilation happens once and
 * refuses the whole expression if one node does not fit, so the caller falls back on the tree.
 * Evaluation reads the variables' present values, takes a short path for one operand or for one
 * operator over two, and otherwise runs the steps on a small stack. A comparison is two such
 * expressions and a predicate kind.
 */
#include "ZSQL/Nodes/Procedural/ZSQL_PlainArithmetic.h"

#include <array>

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_ENode_Func_Oper.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork::zsql {
namespace {

bool IsInt(const ENode& inNode) {
    return inNode.get_Type() == EExprType::kInt && !inNode.get_IsUnsigned();
}

}  // namespace

std::optional<PlainInteger> PlainInteger::Of(ENode& inExpression) {
    PlainInteger plain;
    if (!plain.Compile(inExpression, 1)) {
        return std::nullopt;
    }
    // Relies on kConstant and kVariable standing before the operators in EOp.
    const auto isOperand = [](const Step& inStep) { return inStep.op <= EOp::kVariable; };
    const std::vector<Step>& steps = plain.mSteps;
    // For example, i + 1 compiles to i, 1, plus: three steps that begin with two operands, so
    // kTwo. a + b * c gives a, b, c, mult, plus and stays kAny, which runs all five steps.
    if (steps.size() == 1) {
        plain.mShape = EShape::kOne;
        plain.mLeft = steps[0];
    } else if (steps.size() == 3 && isOperand(steps[0]) && isOperand(steps[1])) {
        plain.mShape = EShape::kTwo;
        plain.mLeft = steps[0];
        plain.mRight = steps[1];
        plain.mOp = steps[2].op;
    }
    return plain;
}

// inDepth is the stack slot that this node's result will take, counted from 1. Operand i finds i
// earlier results above that base, hence inDepth + i. In a + b * c, a takes slot 1, the product
// slot 2 and c slot 3. The check against kMaxDepth is what keeps EvaluateSteps inside its fixed
// array, which has no check of its own. On false, steps already appended remain, and Of discards
// them with the object.
bool PlainInteger::Compile(ENode& inNode, std::size_t inDepth) {
    if (!IsInt(inNode) || inDepth + inNode.get_ArgCount() > kMaxDepth) {
        return false;
    }
    switch (inNode.get_Kind()) {
        case EExprKind::kInteger:
            if (inNode.get_ArgCount() != 0) {
                return false;
            }
            {
                const std::int64_t value = inNode.GetLLong(0);
                // A constant step is read as never NULL, so a NULL constant has to be refused
                // here.
                if (inNode.get_IsNull()) {
                    return false;
                }
                mSteps.push_back({EOp::kConstant, 0, value});
            }
            return true;
        case EExprKind::kVariable: {
            ENode_ParameterDef& variable = static_cast<ENode_Indirect&>(inNode).get_Variable();
            if (!variable.get_HasDeclaredType()) {
                return false;
            }
            // The step holds bare pointers to the variable and its value object, so the compiled
            // form must not outlive the variable.
            Step step{EOp::kVariable, 0, 0, &variable};
            // A variable of a declared type writes every assignment into the value object that its
            // declaration made, so that object can be read here without asking the variable.
            const I_Value* value = variable.get_OwnTypedValue();
            // A value object of another kind, or none, leaves the width at kAny, and the variable
            // is then asked for its value at each read.
            if (dynamic_cast<const Value_short*>(value)) {
                step.width = EWidth::k16;
            } else if (dynamic_cast<const Value_long*>(value)) {
                step.width = EWidth::k32;
            } else if (dynamic_cast<const Value_llong*>(value)) {
                step.width = EWidth::k64;
            }
            step.value = value;
            mSteps.push_back(step);
            return true;
        }
        default: break;
    }
    EOp op;
    if (dynamic_cast<ENode_Func_Plus*>(&inNode)) {
        op = EOp::kPlus;
    } else if (dynamic_cast<ENode_Func_Minus*>(&inNode)) {
        op = EOp::kMinus;
    } else if (dynamic_cast<ENode_Func_Mult*>(&inNode)) {
        op = EOp::kMult;
    } else {
        return false;
    }
    for (std::size_t i = 0; i < inNode.get_ArgCount(); ++i) {
        if (!Compile(inNode.Arg(i), inDepth + i)) {
            return false;
        }
    }
    mSteps.push_back({op, static_cast<std::uint32_t>(inNode.get_ArgCount())});
    return true;
}

// Widens with the sign before going unsigned: a 16-bit -1 becomes 64 one bits, and adding 3 to it
// wraps around to 2, as signed arithmetic would give.
template <class T>
[[gnu::always_inline]] inline bool PlainInteger::ReadNumber(const Step& inStep, std::uint64_t& outValue) {
    const auto& value = *static_cast<const Value_Numeric<T>*>(inStep.value);
    outValue = static_cast<std::uint64_t>(std::int64_t{value.Get()});
    return !value.get_IsNull();
}

/// The operand's value; false for NULL.
[[gnu::always_inline]] inline bool PlainInteger::Read(const Step& inStep, std::uint64_t& outValue) {
    switch (inStep.width) {
        case EWidth::k16: return ReadNumber<std::int16_t>(inStep, outValue);
        case EWidth::k32: return ReadNumber<std::int32_t>(inStep, outValue);
        case EWidth::k64: return ReadNumber<std::int64_t>(inStep, outValue);
        case EWidth::kAny: break;
    }
    // Constants have the width kAny too; the null variable pointer tells them from variables that
    // need ReadAny.
    if (!inStep.variable) {
        outValue = static_cast<std::uint64_t>(inStep.constant);
        return true;
    }
    return ReadAny(inStep, outValue);
}

bool PlainInteger::ReadAny(const Step& inStep, std::uint64_t& outValue) {
    const I_Value& value = inStep.variable->get_Value();
    outValue = static_cast<std::uint64_t>(value.get_LLong());
    return !value.get_IsNull();
}

bool PlainInteger::Evaluate(std::int64_t& outValue) const {
    // Computed unsigned, so that overflow wraps around.
    std::uint64_t left = 0;
    switch (mShape) {
        case EShape::kOne: {
            const bool isSet = Read(mLeft, left);
            outValue = static_cast<std::int64_t>(left);
            return isSet;
        }
        case EShape::kTwo: {
            std::uint64_t right = 0;
            // The single & reads both sides even when the left one is NULL. The result is then
            // computed all the same, and the false returned tells the caller to ignore it.
            const bool isSet = Read(mLeft, left) & Read(mRight, right);
            outValue = static_cast<std::int64_t>(mOp == EOp::kPlus    ? left + right
                                                 : mOp == EOp::kMinus ? left - right
                                                                      : left * right);
            return isSet;
        }
        case EShape::kAny: break;
    }
    return EvaluateSteps(outValue);
}

bool PlainInteger::EvaluateSteps(std::int64_t& outValue) const {
    // Left unset, as each slot is written before an operator reads it.
    std::array<std::uint64_t, kMaxDepth> stack;
    std::size_t top = 0;
    bool isNull = false;
    for (const Step& step : mSteps) {
        switch (step.op) {
            case EOp::kConstant: stack[top++] = static_cast<std::uint64_t>(step.constant); break;
            case EOp::kVariable: {
                const I_Value& value = step.variable->get_Value();
                // A NULL does not end the loop; it only marks the whole result, so even 0 * NULL
                // comes out as NULL.
                isNull |= value.get_IsNull();
                stack[top++] = static_cast<std::uint64_t>(value.get_LLong());
                break;
            }
            default: {
                // Computed unsigned, so that overflow wraps around.
                const std::size_t first = top - step.operands;
                // An operator folds its operands from left to right and leaves one result in the
                // place of the first: 10, 3 and 2 under one minus give 7, then 5.
                std::uint64_t result = stack[first];
                for (std::size_t i = first + 1; i < top; ++i) {
                    result = step.op == EOp::kPlus    ? result + stack[i]
                             : step.op == EOp::kMinus ? result - stack[i]
                                                      : result * stack[i];
                }
                top = first;
                stack[top++] = result;
            }
        }
    }
    outValue = static_cast<std::int64_t>(stack[0]);
    return !isNull;
}

std::optional<PlainComparison> PlainComparison::Of(ENode& inCondition) {
    auto* comparison = dynamic_cast<ENode_Pred_CmpOp*>(&inCondition);
    // A range test on the order of EPredKind: adding a kind between kLess and kEqual would let it
    // through to Holds, where it would be taken for equality.
    if (!comparison || comparison->get_PredKind() < EPredKind::kLess ||
        comparison->get_PredKind() > EPredKind::kEqual) {
        return std::nullopt;
    }
    auto left = PlainInteger::Of(comparison->Arg(0));
    auto right = left ? PlainInteger::Of(comparison->Arg(1)) : std::nullopt;
    if (!right) {
        return std::nullopt;
    }
    return PlainComparison(std::move(*left), std::move(*right), static_cast<int>(comparison->get_PredKind()));
}

bool PlainComparison::Holds() const {
    std::int64_t left = 0;
    std::int64_t right = 0;
    // NULL <> 5 is false here, just as NULL = 5 is. A caller therefore cannot get the opposite
    // comparison by negating the result.
    if (!mLeft.Evaluate(left) || !mRight.Evaluate(right)) {
        return false;
    }
    switch (static_cast<EPredKind>(mKind)) {
        case EPredKind::kLess: return left < right;
        case EPredKind::kLessEqual: return left <= right;
        case EPredKind::kNotEqual: return left != right;
        case EPredKind::kGreaterEqual: return left >= right;
        case EPredKind::kGreater: return left > right;
        // kEqual has no case of its own and arrives here.
        default: return left == right;
    }
}

}  // namespace ork::zsql
