/*
 * Turns the ON condition, USING columns or link of a MERGE into a join and runs it over all
 * records of both tables. Prepare must come first: it collects column equalities as keys in mJoin
 * and puts the other operands of the AND into mResidual. Run then lets Join_Builder pair the
 * records by keys or link, and tests the residual on candidate pairs through a filter. Reset
 * passes on to the residual alone.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_MergeJoin.h"

#include <algorithm>

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Builder.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork::zsql {

namespace {

// Positions count from 1, so position 1 is mTables[0]. Position 0 is not valid, as the unsigned
// subtraction would wrap.
I_TableEx& TableAt(const Environment& inEnvironment, std::uint32_t inPosition) {
    return *inEnvironment.mTables[inPosition - 1].table;
}

JoinColumn ColumnNamed(const Environment& inEnvironment, std::uint32_t inTable, const String& inName) {
    I_FieldEx* field = TableAt(inEnvironment, inTable).FindField(inName);
    if (!field) {
        throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, inName);
    }
    return {inTable, field};
}

/// The key that the node stands for, if it equates a column of the source with one of the target.
std::optional<JoinKey> AsKey(ENode& inNode) {
    const auto* predicate = dynamic_cast<const ENode_Pred*>(&inNode);
    const EPredKind kind = predicate ? predicate->get_PredKind() : EPredKind::kOther;
    // Relies on the order of EPredKind: the kinds from kEqual to kStarEqualStar count as
    // equalities, and kOther must lie outside them.
    if (kind < EPredKind::kEqual || kind > EPredKind::kStarEqualStar) {
        return std::nullopt;
    }
    const ENode_Field* left = AsFieldNode(inNode.Arg(0));
    const ENode_Field* right = AsFieldNode(inNode.Arg(1));
    // The sum shows that the two columns come from different tables. With positions 1 and 2 it
    // must be 3, while two columns of one table give 2 or 4.
    if (!left || !right || left->get_TableIndex() + right->get_TableIndex() != kMergeSource + kMergeTarget) {
        return std::nullopt;
    }
    return JoinKey{{left->get_TableIndex(), left->get_Field()},
                   {right->get_TableIndex(), right->get_Field()}};
}

[[noreturn]] void RefuseConditionWithoutKey(ENode& inCondition) {
    // Searches the whole tree to choose the error. In "s.a = t.a OR s.b = t.b" usable equalities
    // exist but not as operands of an AND, so the feature is reported as unsupported. Without any
    // such equality the condition is a semantic error.
    ForEachNode(inCondition, [](ENode& inNode) {
        if (AsKey(inNode)) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not AND-type join");
        }
    });
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

/// The source's field, then the target's.
std::pair<I_FieldEx*, I_FieldEx*> FieldsOf(const JoinKey& inKey) {
    // Puts both ways of writing a key into one order, so that "s.a = t.b" and "t.b = s.a" compare
    // equal in AddKey.
    return inKey.first.table == kMergeSource ? std::pair(inKey.first.field, inKey.second.field)
                                             : std::pair(inKey.second.field, inKey.first.field);
}

}  // namespace

void MergeJoin::Prepare(SqlEnvironment& ioEnvironment) {
    for (const String& name : mUsingColumns) {
        AddKey(
            {ColumnNamed(ioEnvironment, kMergeTarget, name), ColumnNamed(ioEnvironment, kMergeSource, name)});
    }
    if (mCondition) {
        // The link is looked up only when there is neither a condition nor a USING column.
        SplitCondition(ioEnvironment);
    } else if (mUsingColumns.empty()) {
        FindLink(ioEnvironment);
    }
}

void MergeJoin::SplitCondition(SqlEnvironment& ioEnvironment) {
    CheckIsRowExpression(*mCondition);
    // Must precede the split, since AsKey reads the table positions and fields of the columns.
    mCondition->Resolve(ioEnvironment);

    std::vector<smart_ptr<ENode_Pred>> conjuncts;
    std::vector<smart_ptr<ENode_Pred>> rest;
    CollectConjuncts(*mCondition, conjuncts);
    for (const auto& conjunct : conjuncts) {
        if (const std::optional<JoinKey> key = AsKey(*conjunct)) {
            AddKey(*key);
        } else {
            // From "s.id = t.id AND t.x > 5" the first operand becomes a key and the second lands
            // here.
            rest.push_back(conjunct);
        }
    }
    if (mJoin.keys.empty()) {
        RefuseConditionWithoutKey(*mCondition);
    }
    mResidual = MakeAndPredicate(rest);
}

void MergeJoin::AddKey(JoinKey inKey) {
    // Compares field pairs through FieldsOf, so a repeated equality throws even with its sides
    // swapped.
    if (std::ranges::find(mJoin.keys, FieldsOf(inKey), FieldsOf) != mJoin.keys.end()) {
        throw xCardinalitySQLError(ERR_DUPLICATED_JOIN_CONDITION);
    }
    mJoin.keys.push_back(inKey);
}

void MergeJoin::FindLink(const SqlEnvironment& inEnvironment) {
    I_Link* link = inEnvironment.get_Database().FindLink(mLinkName);
    if (!link) {
        throw xLinkError(ERR_LINK_NOT_FOUND, mLinkName);
    }
    const I_TableEx& source = TableAt(inEnvironment, kMergeSource);
    const I_TableEx& target = TableAt(inEnvironment, kMergeTarget);
    if (!link->IsLinkBetween(source, target)) {
        throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, target.get_Name() + ", " + source.get_Name());
    }
    mJoin.link = {link, kMergeTarget, kMergeSource, mDirection};
}

void MergeJoin::Reset() {
    if (mResidual) {
        mResidual->Reset();
    }
}

JoinRows MergeJoin::Run(const SqlEnvironment& inEnvironment, EJoinType inType, Node_Explain* ioExplain) {
    // A copy, because the filter below captures locals of this call by reference and must not
    // outlive them in mJoin.
    JoinCondition condition = mJoin;
    MergeRow pair;
    std::optional<StJoinRow> onPair;
    std::uint32_t pairsTested = 0;
    if (mResidual) {
        onPair.emplace(*mResidual, pair.recIDs);
        condition.filter = [&](std::span<const RecID> inRow) {
            // The residual reads its records from pair.recIDs, to which onPair was tied above, so
            // the ids of the candidate must be in place before IsTrue is called.
            std::ranges::copy(inRow, pair.recIDs.begin());
            ++pairsTested;
            return mResidual->IsTrue(0);
        };
    }

    const auto allOf = [&](std::uint32_t inTable) {
        return JoinRows(inTable, TableAt(inEnvironment, inTable).SelectAllRecords());
    };
    JoinRows rows = Join_Builder(inEnvironment.mTables, ioExplain)
                        .Combine(allOf(kMergeSource), allOf(kMergeTarget), inType, condition);
    if (ioExplain && mResidual) {
        // Counts the pairs that reached the filter, not the records of the two tables.
        ioExplain->mRowsToScan = pairsTested;
    }
    return rows;
}

}  // namespace ork::zsql
