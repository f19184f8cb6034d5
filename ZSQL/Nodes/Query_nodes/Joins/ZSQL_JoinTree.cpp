/*
 * Provides the parts that join trees are built from: sets of table numbers, terms that know which
 * tables they read, and nodes that join two subtrees. A condition is split into conjuncts, and
 * each becomes a term with its table set and, for an equality of columns from two tables, a key.
 * Planning and running then decide by set comparisons alone where a term can go and which operands
 * it connects.
 */
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinTree.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

TableSet::TableSet(std::initializer_list<std::uint32_t> inTables) {
    for (const std::uint32_t table : inTables) {
        Add(table);
    }
}

TableSet TableSet::ReadBy(ENode& inExpression) {
    TableSet tables;
    ForEachNode(inExpression, [&](const ENode& inNode) {
        // Only leaves count, and table number 0 marks a leaf that belongs to no table, such as one
        // that reads no column.
        if (inNode.get_ArgCount() == 0 && inNode.get_TableIndex() != 0) {
            tables.Add(inNode.get_TableIndex());
        }
    });
    return tables;
}

// Keeps the numbers ascending and free of duplicates, which the binary search in Has relies on:
// adding 3 to {1, 4} gives {1, 3, 4}, and adding it again changes nothing.
void TableSet::Add(std::uint32_t inTable) {
    if (!Has(inTable)) {
        mTables.insert(std::ranges::lower_bound(mTables, inTable), inTable);
    }
}

void TableSet::Add(const TableSet& inOther) {
    for (const std::uint32_t table : inOther.mTables) {
        Add(table);
    }
}

bool TableSet::Has(std::uint32_t inTable) const {
    return std::ranges::binary_search(mTables, inTable);
}

// True for an empty inOther, whereas HasAny is false for one. Callers that place terms reading no
// table have to allow for this.
bool TableSet::HasAll(const TableSet& inOther) const {
    return std::ranges::all_of(inOther.mTables, [this](std::uint32_t inTable) { return Has(inTable); });
}

bool TableSet::HasAny(const TableSet& inOther) const {
    return std::ranges::any_of(inOther.mTables, [this](std::uint32_t inTable) { return Has(inTable); });
}

JoinTerm JoinTerm::Of(smart_ptr<ENode_Pred> inPredicate) {
    // The pointer is copied, not moved, because the predicate is still examined below. A term with
    // a key keeps its predicate too, so it can be tested as a plain condition where the key does
    // not serve.
    JoinTerm term{TableSet::ReadBy(*inPredicate), inPredicate};
    if (inPredicate->get_PredKind() == EPredKind::kEqual) {
        term.key = ComparedColumns(*inPredicate);
    }
    return term;
}

JoinTerm JoinTerm::Of(JoinLink inLink) {
    return {.tables = {inLink.from, inLink.to}, .link = inLink};
}

// A key over tables 1 and 3 connects {1, 2} with {3}, but not {1, 3} with {2}, where the right
// side has no part in it.
bool JoinTerm::Connects(const TableSet& inLeft, const TableSet& inRight) const {
    return (key || link.link) && inLeft.HasAny(tables) && inRight.HasAny(tables);
}

JoinTerms SplitIntoTerms(ENode_Pred* inCondition) {
    std::vector<smart_ptr<ENode_Pred>> conjuncts;
    if (inCondition) {
        CollectConjuncts(*inCondition, conjuncts);
    }
    JoinTerms terms;
    for (auto& conjunct : conjuncts) {
        terms.push_back(JoinTerm::Of(std::move(conjunct)));
    }
    return terms;
}

// Looks only at the operands, so the caller must check the operator. Two columns of the same table
// give no key, since such a comparison pairs no rows of different tables.
std::optional<JoinKey> ComparedColumns(const ENode& inComparison) {
    if (inComparison.get_ArgCount() != 2) {
        return std::nullopt;
    }
    const ENode_Field* first = AsFieldNode(inComparison.Arg(0));
    const ENode_Field* second = AsFieldNode(inComparison.Arg(1));
    if (!first || !second || first->get_TableIndex() == 0 || second->get_TableIndex() == 0 ||
        first->get_TableIndex() == second->get_TableIndex()) {
        return std::nullopt;
    }
    return JoinKey{{first->get_TableIndex(), &first->get_InitialField()},
                   {second->get_TableIndex(), &second->get_InitialField()}};
}

std::optional<EJoinType> JoinTypeOfPredicate(const ENode& inNode) {
    const auto* predicate = dynamic_cast<const ENode_Pred*>(&inNode);
    if (!predicate || !ComparedColumns(inNode)) {
        return std::nullopt;
    }
    switch (predicate->get_PredKind()) {
        case EPredKind::kEqual: return EJoinType::kInnerJoin;
        case EPredKind::kStarEqual: return EJoinType::kLeftOuterJoin;
        case EPredKind::kEqualStar: return EJoinType::kRightOuterJoin;
        case EPredKind::kStarEqualStar: return EJoinType::kFullOuterJoin;
        default: return std::nullopt;
    }
}

// Searches the whole predicate, so an equality like t1.a = t2.a under an OR is refused too. The
// term must have a predicate; one made from a link has none.
void RefuseNestedJoinPredicate(const JoinTerm& inTerm) {
    ForEachNode(*inTerm.predicate, [](const ENode& inNode) {
        if (JoinTypeOfPredicate(inNode)) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not AND-type join");
        }
    });
}

JoinTree JoinTree::Of(JoinTree inLeft, EJoinType inType, JoinTree inRight, JoinTerms inOn) {
    // The left tables are copied here, before inLeft is moved away below. The left operand must go
    // in first, since its position tells which side an outer join keeps.
    JoinTree join{.tables = inLeft.tables, .type = inType, .on = std::move(inOn)};
    join.tables.Add(inRight.tables);
    join.operands.push_back(std::move(inLeft));
    join.operands.push_back(std::move(inRight));
    return join;
}

}  // namespace ork::zsql
