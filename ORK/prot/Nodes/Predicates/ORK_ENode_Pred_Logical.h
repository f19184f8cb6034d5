#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"

namespace ork {

class FunctionMap;

/// AND or OR over two or more predicates, in three-valued logic. It stops at the first operand that decides.
class ENode_Pred_Junction final : public Cloneable<ENode_Pred_Junction, ENode_Pred> {
public:
    /// inKind is kAnd or kOr.
    ENode_Pred_Junction(EPredKind inKind, std::span<const smart_ptr<ENode_Pred>> inOperands);

    ENode_Pred& Operand(std::size_t inIndex) const { return static_cast<ENode_Pred&>(Arg(inIndex)); }

    EPredKind get_PredKind() const override { return mKind; }
    Truth Test(RecID inRecID) override;
    void Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches) override;

private:
    EPredKind mKind;
    std::vector<RecID> mCandidates;
    std::vector<RecID> mSurvivors;
};

/// The AND, or the OR, of the operands: null for none, and the operand itself for one.
smart_ptr<ENode_Pred> MakeAndPredicate(std::span<const smart_ptr<ENode_Pred>> inOperands);
smart_ptr<ENode_Pred> MakeOrPredicate(std::span<const smart_ptr<ENode_Pred>> inOperands);

/// Appends the operands of an AND, and of the ANDs among them; of any other predicate, the predicate.
void CollectConjuncts(ENode_Pred& inPredicate, std::vector<smart_ptr<ENode_Pred>>& ioConjuncts);

class ENode_Pred_Not final : public Cloneable<ENode_Pred_Not, ENode_Pred> {
public:
    explicit ENode_Pred_Not(Children<ENode> inOperand = {});

    EPredKind get_PredKind() const override { return EPredKind::kNot; }
    Truth Test(RecID inRecID) override { return Negate(TruthOf(Arg(0), inRecID)); }
};

/// x IS [NOT] TRUE, FALSE or UNKNOWN, which is never unknown itself.
class ENode_Pred_Test final : public Cloneable<ENode_Pred_Test, ENode_Pred_Negatable> {
public:
    ENode_Pred_Test(smart_ptr<ENode> inOperand, Truth inExpected, bool inIsNot);

private:
    Truth TestPositive(RecID inRecID) override { return TruthOf(Arg(0), inRecID) == mExpected; }

    Truth mExpected;
};

class ENode_Pred_IsNull final : public Cloneable<ENode_Pred_IsNull, ENode_Pred_Negatable> {
public:
    ENode_Pred_IsNull(smart_ptr<ENode> inOperand, bool inIsNot);

    EPredKind get_PredKind() const override { return EPredKind::kIsNull; }

private:
    Truth TestPositive(RecID inRecID) override { return Arg(0).EvaluatesToNull(inRecID); }
};

void RegisterPredicateFunctions(FunctionMap& ioMap);

}  // namespace ork
