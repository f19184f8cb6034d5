#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinPlanning.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"

namespace ork::zsql {
namespace {

using enum EJoinType;

template <class T>
void MoveAppend(std::vector<T>& ioSource, std::vector<T>& ioTarget) {
    std::ranges::move(ioSource, std::back_inserter(ioTarget));
    ioSource.clear();
}

/// The operands of which none may be NULL if the predicate is to be true. It may overlook some.
std::span<const Child<ENode>> OperandsThatMustBeKnown(ENode_Pred& ioPredicate) {
    const std::span<const Child<ENode>> operands = ioPredicate.get_Args();
    if (auto* comparison = dynamic_cast<ENode_Pred_CmpOp*>(&ioPredicate)) {
        return comparison->get_TestsForNull() ? operands.first(0) : operands;
    }
    switch (ioPredicate.get_PredKind()) {
        case EPredKind::kBetween:
        case EPredKind::kLike:
        case EPredKind::kILike: return operands.first(1);
        default: return operands.first(dynamic_cast<ENode_Pred_In*>(&ioPredicate) ? 1 : 0);
    }
}

/// The tables of which a row must have a record to pass.
TableSet RequiredTables(const JoinTerms& inWhere) {
    TableSet required;
    for (const JoinTerm& term : inWhere) {
        for (const auto& operand : OperandsThatMustBeKnown(*term.predicate)) {
            if (AsFieldNode(*operand)) {
                required.Add(operand->get_TableIndex());
            }
        }
    }
    return required;
}

void SimplifyOuterJoins(JoinTree& ioNode, const TableSet& inRequired) {
    if (ioNode.get_IsOuter()) {
        const bool keepsLeft = KeepsLeft(ioNode.type) && !ioNode.operands[1].tables.HasAny(inRequired);
        const bool keepsRight = KeepsRight(ioNode.type) && !ioNode.operands[0].tables.HasAny(inRequired);
        if (keepsLeft) {
            ioNode.type = keepsRight ? kFullOuterJoin : kLeftOuterJoin;
        } else {
            ioNode.type = keepsRight ? kRightOuterJoin : kInnerJoin;
        }
    }
    for (JoinTree& operand : ioNode.operands) {
        SimplifyOuterJoins(operand, inRequired);
    }
}

void FlattenNestedJoins(JoinTree& ioNode) {
    for (JoinTree& operand : std::exchange(ioNode.operands, {})) {
        FlattenNestedJoins(operand);
        if (ioNode.get_IsOuter() || operand.get_IsOuter() || operand.get_IsTable()) {
            ioNode.operands.push_back(std::move(operand));
        } else {
            MoveAppend(operand.operands, ioNode.operands);
            MoveAppend(operand.on, ioNode.on);
        }
    }
}

/// The operand that has all the tables of the term, which has some; else null.
JoinTree* FindOperandOf(JoinTree& ioNode, const JoinTerm& inTerm) {
    const auto found = std::ranges::find_if(
        ioNode.operands, [&](const JoinTree& inOperand) { return inOperand.tables.HasAll(inTerm.tables); });
    return found != ioNode.operands.end() && inTerm.tables.get_Count() != 0 ? &*found : nullptr;
}

/// Whether a join of that type keeps the rows of this operand that have no partner.
bool IsPreserved(const JoinTree& inNode, EJoinType inType, const JoinTree& inOperand) {
    return &inOperand == &inNode.operands.front() ? KeepsLeft(inType) : KeepsRight(inType);
}

void PlaceOnTerm(JoinTree& ioNode, JoinTerm inTerm) {
    JoinTree* operand = FindOperandOf(ioNode, inTerm);
    if (operand && !IsPreserved(ioNode, ioNode.type, *operand)) {
        operand->filter.push_back(std::move(inTerm));
    } else {
        const bool pairsRows = ioNode.get_IsOuter() || inTerm.tables.get_Count() != 0;
        (pairsRows ? ioNode.on : ioNode.filter).push_back(std::move(inTerm));
    }
}

/// A filter must see the NULLs that an outer join puts in the place of an operand, so it stays above them.
void PlaceFilterTerm(JoinTree& ioNode, JoinTerm inTerm) {
    if (!ioNode.get_IsOuter()) {
        PlaceOnTerm(ioNode, std::move(inTerm));
        return;
    }
    JoinTree* operand = FindOperandOf(ioNode, inTerm);
    const bool movesDown = operand && !IsPreserved(ioNode, Opposite(ioNode.type), *operand);
    (movesDown ? *operand : ioNode).filter.push_back(std::move(inTerm));
}

void PushTermsDown(JoinTree& ioNode) {
    if (ioNode.get_IsTable()) {
        return;
    }
    JoinTerms filter = std::exchange(ioNode.filter, {});
    for (JoinTerm& term : std::exchange(ioNode.on, {})) {
        PlaceOnTerm(ioNode, std::move(term));
    }
    for (JoinTerm& term : filter) {
        PlaceFilterTerm(ioNode, std::move(term));
    }
    std::ranges::for_each(ioNode.operands, PushTermsDown);
}

}  // namespace

JoinTree PlanJoinTree(JoinTree inTree, JoinTerms inWhere) {
    SimplifyOuterJoins(inTree, RequiredTables(inWhere));
    FlattenNestedJoins(inTree);
    inTree.filter = std::move(inWhere);
    PushTermsDown(inTree);
    return inTree;
}

}  // namespace ork::zsql
