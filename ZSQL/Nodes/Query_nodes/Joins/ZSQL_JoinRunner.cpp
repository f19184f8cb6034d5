/*
 * Runs a planned join tree from its leaves upwards and returns the joined table. Run first fills
 * mRecords with the records that pass each table's own filter, then makes the builder, and only
 * then walks the tree, because Evaluate needs both. A node of two operands is combined in its
 * given order; a longer one goes through JoinInner, which picks the order by actual row counts.
 * Both ways meet in Combine, which sorts the terms into keys, a link and a rest that is tested on
 * each candidate pair or afterwards in Filter.
 */
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinRunner.h"

#include <algorithm>

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"
#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ORK/prot/Nodes/Predicates/ORK_Rebinding.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork::zsql {
namespace {

using enum EJoinType;

/// Null when none of the terms is a predicate.
smart_ptr<ENode_Pred> ConjunctionOf(const JoinTerms& inTerms) {
    std::vector<smart_ptr<ENode_Pred>> predicates;
    for (const JoinTerm& term : inTerms) {
        if (term.predicate) {
            predicates.push_back(term.predicate);
        }
    }
    return MakeAndPredicate(predicates);
}

/// Takes out the terms that read no other tables.
JoinTerms TakeTermsWithin(JoinTerms& ioTerms, const TableSet& inTables) {
    // The terms to keep move to the front, and the returned tail holds those to take; both groups
    // stay in their order. A term that reads no table lies within every set, so the first call
    // takes it.
    const auto taken = std::ranges::stable_partition(
        ioTerms, [&](const JoinTerm& inTerm) { return !inTables.HasAll(inTerm.tables); });
    JoinTerms terms(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    ioTerms.erase(taken.begin(), taken.end());
    return terms;
}

template <class T>
T TakeItem(std::vector<T>& ioItems, std::size_t inIndex) {
    T item = std::move(ioItems[inIndex]);
    ioItems.erase(ioItems.begin() + static_cast<std::ptrdiff_t>(inIndex));
    return item;
}

}  // namespace

JoinRunner::JoinRunner(std::span<const TableOrAlias> inTables)
    : mTables(inTables), mRecords(inTables.size()) {}

smart_ptr<Table_Join> JoinRunner::Run(const JoinTree& inTree, Node_Explain* ioExplain) {
    ResolveTablesBeforeJoin(inTree, ioExplain);

    StExplainItem step(ioExplain, {}, {}, u"JOIN algorithm");
    mBuilder.emplace(mTables, step.get());
    mExplain = step.get();
    smart_ptr<Table_Join> result = mBuilder->MakeResult(Evaluate(inTree).rows);
    step.put_Rows(result->get_RecordCount());
    return result;
}

void JoinRunner::ResolveTablesBeforeJoin(const JoinTree& inTree, Node_Explain* ioExplain) {
    const String action = ioExplain ? "For each Table from " + ToString(mTables.size()) +
                                          " resolve its WHERE conditions that we can do before Joins"
                                    : String();
    const StExplainItem step(ioExplain, {}, {}, action);
    SelectRecords(inTree, step.get());
}

void JoinRunner::SelectRecords(const JoinTree& inNode, Node_Explain* ioExplain) {
    if (!inNode.get_IsTable()) {
        for (const JoinTree& operand : inNode.operands) {
            SelectRecords(operand, ioExplain);
        }
        return;
    }
    // A TableSet numbers tables from 1, mTables and mRecords from 0: table 3 has its records in
    // mRecords[2].
    const std::uint32_t index = inNode.tables.get_Items().front() - 1;
    I_TableEx& table = *mTables[index].table;
    if (const smart_ptr<ENode_Pred> condition = ConjunctionOf(inNode.filter)) {
        mRecords[index] = Query(table, *condition).Resolve(ioExplain);
        return;
    }
    StExplainItem step(ioExplain, u"Table", table.get_Name(), u"SelectAllRecords");
    mRecords[index] = table.SelectAllRecords();
    step.put_Rows(table.get_RecordCount());
}

JoinRunner::Operand JoinRunner::Evaluate(const JoinTree& inNode) {
    if (inNode.get_IsTable()) {
        const std::uint32_t table = inNode.tables.get_Items().front();
        return {inNode.tables, JoinRows(table, mRecords[table - 1])};
    }
    Operand result;
    if (inNode.operands.size() == 2) {
        const Operand left = Evaluate(inNode.operands[0]);
        result = Combine(left, inNode.type, Evaluate(inNode.operands[1]), inNode.on);
    } else {
        result = JoinInner(inNode);
    }
    // This runs after the node's own join, so above an outer join the filter also sees the rows
    // that were filled up with NULLs.
    Filter(result.rows, inNode.filter);
    return result;
}

// Joins greedily: it starts from the smallest operand and adds one operand at a time, so each
// intermediate result is the left side of the next step. All operands are evaluated beforehand,
// since ChooseNext compares their row counts.
JoinRunner::Operand JoinRunner::JoinInner(const JoinTree& inNode) {
    std::vector<Operand> waiting;
    for (const JoinTree& operand : inNode.operands) {
        waiting.push_back(Evaluate(operand));
    }
    JoinTerms terms = inNode.on;
    Operand joined = TakeItem(waiting, ChooseNext({}, waiting, terms));
    while (!waiting.empty()) {
        const Operand next = TakeItem(waiting, ChooseNext(joined, waiting, terms));
        TableSet tables = joined.tables;
        // The set must include the new operand before terms are taken. A term over tables 1, 2 and
        // 3 then waits until the third of them joins, and is applied just once.
        tables.Add(next.tables);
        joined = Combine(joined, kInnerJoin, next, TakeTermsWithin(terms, tables));
    }
    return joined;
}

/// The smallest of the operands to which a key or a link leads; the smallest of all when there is no such.
std::size_t JoinRunner::ChooseNext(const Operand& inJoined, std::span<const Operand> inWaiting,
                                   const JoinTerms& inTerms) {
    TableSet reachable;
    for (const JoinTerm& term : inTerms) {
        // The term's own tables stand in for the right side, so this asks only whether a key or
        // link touches what is joined so far. With nothing joined yet, no term does, and size
        // alone decides.
        if (term.Connects(inJoined.tables, term.tables)) {
            reachable.Add(term.tables);
        }
    }
    const auto best = std::ranges::min_element(inWaiting, {}, [&](const Operand& inOperand) {
        // False sorts before true, so a connected operand wins over a smaller unconnected one:
        // with 1000 connected rows against 500 unconnected, (false, 1000) is the lesser pair. This
        // puts off products until nothing else is left. Of equals, the first is taken.
        return std::pair(!reachable.HasAny(inOperand.tables), inOperand.rows.get_Count());
    });
    return static_cast<std::size_t>(best - inWaiting.begin());
}

JoinRunner::Operand JoinRunner::Combine(const Operand& inLeft, EJoinType inType, const Operand& inRight,
                                        const JoinTerms& inOn) {
    JoinCondition condition;
    JoinTerms rest;
    // All connecting keys go into the condition together, but it has room for one link only; a
    // second link falls to the rest, as do predicates that are no key between these two sides.
    for (const JoinTerm& term : inOn) {
        const bool connects = term.Connects(inLeft.tables, inRight.tables);
        if (connects && term.key) {
            condition.keys.push_back(*term.key);
        } else if (connects && !condition.link.link) {
            condition.link = term.link;
        } else {
            rest.push_back(term);
        }
    }
    const bool isOuter = KeepsLeft(inType) || KeepsRight(inType);
    const bool isProduct = condition.keys.empty() && !condition.link.link;
    // An inner join without key or link has nothing to match rows by and runs as a product. An
    // outer join keeps its type even then, because its unmatched rows must still appear.
    const EJoinType type = isOuter ? inType : (isProduct ? kCrossJoin : kInnerJoin);

    Operand result{inLeft.tables, {}};
    result.tables.Add(inRight.tables);
    // Filtering afterwards works on batches, but would lose the unmatched rows of an outer join, and
    // first keep all the pairs of a product.
    if (const smart_ptr<ENode_Pred> test = isOuter || isProduct ? ConjunctionOf(rest) : nullptr) {
        result.rows = CombineTestingPairs(inLeft, type, inRight, std::move(condition), *test);
    } else {
        result.rows = mBuilder->Combine(inLeft.rows, inRight.rows, type, condition);
        Filter(result.rows, rest);
    }
    return result;
}

// The test is bound to one row buffer, which the filter overwrites for each candidate before
// testing. The buffer and the binding therefore have to last until the builder returns.
JoinRows JoinRunner::CombineTestingPairs(const Operand& inLeft, EJoinType inType, const Operand& inRight,
                                         JoinCondition inCondition, ENode_Pred& ioTest) {
    std::vector<RecID> pair(mTables.size());
    const StJoinRow onPair(ioTest, pair);
    inCondition.filter = [&](std::span<const RecID> inRow) {
        std::ranges::copy(inRow, pair.begin());
        // A test that comes out unknown, as a comparison with NULL does, rejects the pair just as
        // false does.
        return ioTest.Test(0).value_or(false);
    };
    return mBuilder->Combine(inLeft.rows, inRight.rows, inType, inCondition);
}

// Links are applied one by one through the builder, as they carry no predicate and ConjunctionOf
// passes over them. The predicates then run as one condition over a temporary joined table.
void JoinRunner::Filter(JoinRows& ioRows, const JoinTerms& inTerms) {
    for (const JoinTerm& term : inTerms) {
        if (term.link.link) {
            ioRows = mBuilder->Filter(ioRows, {.link = term.link});
        }
    }
    const smart_ptr<ENode_Pred> condition = ConjunctionOf(inTerms);
    if (!condition || ioRows.get_Count() == 0) {
        return;
    }
    const smart_ptr<Table_Join> table = mBuilder->MakeResult(ioRows);
    // Set up before the rebinding, so that the predicates are released even if that throws, and
    // declared after the table, so that this happens while the table still exists.
    const StOnExit unbind([&] { UnbindAndReset(*condition); });
    RebindTreeToTable(*table, *condition);
    const smart_ptr<ArraySet> passed = toArraySet(ScanJoinRows(*condition, *table, mExplain));

    JoinRows kept;
    // A null set means that no row passed, and leaves the rows empty.
    kept.AddTablesFrom(ioRows, passed ? passed->get_Items() : std::span<const RecID>());
    ioRows = std::move(kept);
}

}  // namespace ork::zsql
