/*
 * Joins tables pair by pair into one table of combined rows. Join lists the operands once, has
 * PlanJoin turn the pairs into steps and lets PairJoiner carry these out. The joiner starts with
 * the records of the first step's left operand, and each step replaces mRows with its own result,
 * so later steps build on earlier ones. Operands go by their position, from 1, in a list that
 * stays fixed for the whole run. The shown fields are added once the rows are complete.
 */
#include "ORK/publ/Table/ORK_Join.h"

#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Builder.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Planer.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {
namespace {

using Operands = std::vector<smart_ptr<JoinOperand>>;

/// The caller's list, and then what else the pairs name; each once.
Operands ListOperands(std::span<const JoinPair> inPairs, std::span<const smart_ptr<JoinOperand>> inListed) {
    Operands operands;
    const auto add = [&](const smart_ptr<JoinOperand>& inOperand) {
        if (std::ranges::find(operands, inOperand) == operands.end()) {
            operands.push_back(inOperand);
        }
    };
    // Listed operands come first and take the lowest positions: with B listed and a pair of A and
    // B, B is 1 and A is 2.
    std::ranges::for_each(inListed, add);
    for (const JoinPair& pair : inPairs) {
        add(pair.left);
        add(pair.right);
    }
    return operands;
}

/// Carries out the steps of a plan.
class PairJoiner {
public:
    PairJoiner(Operands inOperands, Node_Explain* ioExplain)
        : mOperands(std::move(inOperands)), mTables(TablesOf(mOperands)), mBuilder(mTables, ioExplain) {}

    smart_ptr<Table_Join> Run(std::span<const JoinPair> inSteps) {
        mRows = RowsOf(inSteps.front().left);
        for (const JoinPair& step : inSteps) {
            RunStep(step);
        }
        for (const auto& operand : mOperands) {
            // An operand that no step brought in, such as one listed in the options but named by
            // no pair, has no column in the rows and ends the join with an error.
            if (!mRows.HasTable(PositionOf(operand))) {
                throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, operand->mTable.get_Name());
            }
        }
        return mBuilder.MakeResult(std::move(mRows));
    }

private:
    static std::vector<TableOrAlias> TablesOf(const Operands& inOperands) {
        std::vector<TableOrAlias> tables;
        std::ranges::transform(inOperands, std::back_inserter(tables), &JoinOperand::mTable);
        return tables;
    }

    std::uint32_t PositionOf(const smart_ptr<JoinOperand>& inOperand) const {
        // The operand must be in the list; for another one this would give one more than the
        // number of operands.
        return static_cast<std::uint32_t>(std::ranges::find(mOperands, inOperand) - mOperands.begin()) + 1;
    }

    JoinRows RowsOf(const smart_ptr<JoinOperand>& inOperand) const {
        return {PositionOf(inOperand), inOperand->mRecords};
    }

    void RunStep(const JoinPair& inStep) {
        JoinCondition condition;
        if (inStep.type != EJoinType::kCrossJoin) {
            condition.link = {inStep.link.get(), PositionOf(inStep.left), PositionOf(inStep.right),
                              inStep.direction};
        }
        // Taken before mRows is replaced below, after which the count includes the right table.
        const bool isFirstStep = mRows.get_TableCount() == 1;
        if (inStep.type != EJoinType::kFilterJoin) {
            mRows = mBuilder.Combine(mRows, RowsOf(inStep.right), inStep.type, condition);
        } else if (mRows.HasTable(PositionOf(inStep.right))) {
            // Both tables are in the rows already, so the condition only drops rows and adds no
            // table.
            mRows = mBuilder.Filter(mRows, condition);
        } else {
            // The null set stands for no records: the table gets its column, which the check in
            // Run asks for, but no partners.
            mRows = mBuilder.Combine(mRows, {PositionOf(inStep.right), nullptr}, inStep.type, {});
        }
        if (KeepsRight(inStep.type)) {
            AddComplement(inStep.right);
        }
        // Only in the first step is the left side the records of that operand alone, and not rows
        // joined before.
        if (KeepsLeft(inStep.type) && isFirstStep) {
            AddComplement(inStep.left);
        }
    }

    void AddComplement(const smart_ptr<JoinOperand>& inOperand) {
        // An outer join also keeps the records outside the operand's own selection. With records 1
        // to 5 and the selection {2, 4}, the records 1, 3 and 5 are appended with 0 for the other
        // tables.
        if (inOperand->mIsRestricted) {
            const I_TableEx& table = *inOperand->mTable.table;
            mRows.AppendUnmatched(PositionOf(inOperand), *table.InvertSelection(inOperand->mRecords.get()));
        }
    }

    // The order of these members matters: mTables is filled from mOperands, and mBuilder is
    // constructed from mTables.
    const Operands mOperands;
    const std::vector<TableOrAlias> mTables;
    Join_Builder mBuilder;
    JoinRows mRows;
};

// Without a list all fields are shown, with an empty list none. Fields appear by table position
// and then in record order, whatever the order of the list.
void AddColumns(Table_Join& ioResult, const std::optional<std::span<I_FieldEx* const>>& inFields) {
    for (std::uint32_t table = 1; table <= ioResult.get_JoinedTables().size(); ++table) {
        if (!inFields) {
            ioResult.ShowFieldsOf(table);
            continue;
        }
        for (const auto& field : ioResult.get_JoinedTables()[table - 1].table->get_Record()->get_Fields()) {
            if (std::ranges::find(*inFields, field.get()) != inFields->end()) {
                ioResult.ShowField(*field, table);
            }
        }
    }
}

}  // namespace

JoinPair JoinPair::Reversed() const {
    // A LEFT OUTER JOIN B becomes B RIGHT OUTER JOIN A, which keeps the same rows.
    return {right, left, link, Opposite(type), Opposite(direction)};
}

String JoinPair::BuildExplainString() const {
    return DescribeJoin(left->mTable, type, right->mTable, link ? link->get_Name() : String::sEmpty);
}

smart_ptr<I_TableEx> Join(std::span<const JoinPair> inPairs, const JoinOptions& inOptions) {
    StExplainItem item(inOptions.explain, {}, {}, u"Joins");
    item.put_Rows(0);
    if (inPairs.empty()) {
        return nullptr;
    }
    PairJoiner joiner(ListOperands(inPairs, inOptions.tables), item.get());
    const smart_ptr<Table_Join> result = joiner.Run(PlanJoin(inPairs));
    AddColumns(*result, inOptions.fields);
    // A row without a partner has no record to read a value from, so its fields must admit null. A
    // single pair gets this whatever its type.
    if (inPairs.size() == 1 || !IsInnerOnly(inPairs)) {
        std::ranges::for_each(result->get_Fields(), &I_FieldEx::ForceNullable);
    }
    item.put_Rows(result->get_RecordCount());
    return result;
}

smart_ptr<I_TableEx> Join(const JoinPair& inPair, const JoinOptions& inOptions) {
    return Join(std::span(&inPair, 1), inOptions);
}

}  // namespace ork
