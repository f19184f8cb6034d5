/*
 * Evaluates AND and OR in three-valued logic, where an empty Truth stands for unknown, and sets up
 * NOT, IS and IS NULL. Test answers for one record, while Filter narrows a whole batch operand by
 * operand. The free functions join a list of predicates into one junction, or take nested ANDs
 * apart again.
 */
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"

#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"

namespace ork {
namespace {

constexpr auto kPredicates = EFuncCategory::kPredicates;

constexpr FunctionDescriptor kAnd{"AND", kPredicates, 2, kAnyArgCount, "arg1, arg2 [, ... , argN]"};
constexpr FunctionDescriptor kOr{"Or", kPredicates, 2, kAnyArgCount, "arg1, arg2 [, ... , argN]"};
constexpr FunctionDescriptor kNot{"NOT", kPredicates, 1, 1, "arg1", "Predicate 'NOT'"};
constexpr FunctionDescriptor kIs{"IS", kPredicates, 1, 1};
constexpr FunctionDescriptor kIsNull{"IS NULL", kPredicates, 1, 1, "arg1"};

smart_ptr<ENode_Pred> MakeJunction(EPredKind inKind, std::span<const smart_ptr<ENode_Pred>> inOperands) {
    // A junction is thus made only for two operands or more, the least that kAnd and kOr declare.
    if (inOperands.size() < 2) {
        return inOperands.empty() ? nullptr : inOperands.front();
    }
    return MakeRef<ENode_Pred_Junction>(inKind, inOperands);
}

}  // namespace

ENode_Pred_Junction::ENode_Pred_Junction(EPredKind inKind, std::span<const smart_ptr<ENode_Pred>> inOperands)
    : Cloneable(inKind == EPredKind::kAnd ? kAnd : kOr, {inOperands.begin(), inOperands.end()}),
      mKind(inKind) {}

Truth ENode_Pred_Junction::Test(RecID inRecID) {
    const bool decisive = mKind == EPredKind::kOr;
    Truth result = !decisive;
    for (std::size_t index = 0; index < mArgs.size(); ++index) {
        const Truth truth = Operand(index).Test(inRecID);
        // An empty Truth equals neither true nor false, so an unknown operand only clears the
        // result and a later one can still decide: unknown AND false is false, unknown AND true is
        // unknown.
        if (truth == decisive) {
            return decisive;
        }
        if (!truth) {
            result.reset();
        }
    }
    return result;
}

void ENode_Pred_Junction::Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches) {
    // A record that fails one operand of an OR may still match another, so the narrowing below
    // would lose it.
    if (mKind == EPredKind::kOr) {
        ENode_Pred::Filter(inRecIDs, ioMatches);
        return;
    }
    std::span<const RecID> candidates = inRecIDs;
    for (std::size_t index = 0; index < mArgs.size() && !candidates.empty(); ++index) {
        // After the first round candidates views mCandidates, so survivors gather in the other
        // buffer and are swapped in only when the operand has read its input. If the first operand
        // keeps 2, 4 and 5 out of 1 to 5, the second sees just those three.
        mSurvivors.clear();
        Operand(index).Filter(candidates, mSurvivors);
        mCandidates.swap(mSurvivors);
        candidates = mCandidates;
    }
    ioMatches.insert(ioMatches.end(), candidates.begin(), candidates.end());
}

smart_ptr<ENode_Pred> MakeAndPredicate(std::span<const smart_ptr<ENode_Pred>> inOperands) {
    return MakeJunction(EPredKind::kAnd, inOperands);
}

smart_ptr<ENode_Pred> MakeOrPredicate(std::span<const smart_ptr<ENode_Pred>> inOperands) {
    return MakeJunction(EPredKind::kOr, inOperands);
}

void CollectConjuncts(ENode_Pred& inPredicate, std::vector<smart_ptr<ENode_Pred>>& ioConjuncts) {
    if (inPredicate.get_PredKind() != EPredKind::kAnd) {
        ioConjuncts.emplace_back(&inPredicate);
        return;
    }
    // Operands are visited in order, so (a AND b) AND c gives a, b, c, while an OR among them
    // stays whole.
    for (const auto& operand : inPredicate.get_Args()) {
        CollectConjuncts(static_cast<ENode_Pred&>(*operand), ioConjuncts);
    }
}

ENode_Pred_Not::ENode_Pred_Not(Children<ENode> inOperand) : Cloneable(kNot, std::move(inOperand)) {}

// An empty inExpected asks for UNKNOWN: two empty Truths compare equal, so the test gives a plain
// true or false.
ENode_Pred_Test::ENode_Pred_Test(smart_ptr<ENode> inOperand, Truth inExpected, bool inIsNot)
    : Cloneable(kIs, {std::move(inOperand)}, inIsNot), mExpected(inExpected) {}

ENode_Pred_IsNull::ENode_Pred_IsNull(smart_ptr<ENode> inOperand, bool inIsNot)
    : Cloneable(kIsNull, {std::move(inOperand)}, inIsNot) {}

void RegisterPredicateFunctions(FunctionMap& ioMap) {
    ioMap.Register<ENode_Pred_Not>({"not"});
}

}  // namespace ork
