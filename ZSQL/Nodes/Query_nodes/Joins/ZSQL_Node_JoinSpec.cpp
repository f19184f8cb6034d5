#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_JoinSpec.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_LinkLookup.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

const TableOrAlias& ItemAt(const Environment& inScope, std::uint32_t inPosition) {
    return inScope.mTables[inPosition - 1];
}

void RequireMeaning(bool inMakesSense) {
    if (!inMakesSense) {
        throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    }
}

/// The marks of outer joins belong in WHERE.
void RefuseOuterJoinMark(const ENode& inNode) {
    const auto* predicate = dynamic_cast<const ENode_Pred*>(&inNode);
    const EPredKind kind = predicate ? predicate->get_PredKind() : EPredKind::kOther;
    RequireMeaning(kind < EPredKind::kStarEqual || kind > EPredKind::kStarEqualStar);
}

/// The column of that name in the first of the tables that has one.
smart_ptr<ENode> FindColumn(const Environment& inScope, const TableSet& inTables, const String& inName) {
    for (const std::uint32_t table : inTables.get_Items()) {
        if (I_FieldEx* field = ItemAt(inScope, table).table->FindField(inName)) {
            return CreateENodeField(*field, table);
        }
    }
    throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND,
                   ItemAt(inScope, inTables.get_Items().back()).get_Name() + "." + inName);
}

/// The position of the first of the candidates that is one of the link's tables inEnds.
std::uint32_t FindLinkEnd(const Environment& inScope, std::span<const std::uint32_t> inCandidates,
                          const I_Link& inLink, std::initializer_list<const I_Table*> inEnds) {
    String examined;
    for (const std::uint32_t position : inCandidates) {
        const I_TableEx& table = *ItemAt(inScope, position).table;
        if (std::ranges::find(inEnds, &table) != inEnds.end()) {
            return position;
        }
        if (inCandidates.size() == 1) {
            throw xLinkError(ERR_LINK_WRONG_TABLE, table.get_Name(), inLink.get_Name());
        }
        examined += table.get_Name() + " ";
    }
    throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, examined);
}

JoinLink FindNamedLink(const SqlEnvironment& inScope, const TableSet& inLeft, const TableSet& inRight,
                       const String& inName) {
    I_Link* link = &RequireLink(inScope, inName);
    const I_Table* first = link->GetTable(1);
    const I_Table* second = link->GetTable(2);
    if (!first || !second) {
        throw xLinkError(ERR_LINK_WRONG_TABLE, "NULL", inName);
    }
    const std::uint32_t to = FindLinkEnd(inScope, inRight.get_Items(), *link, {first, second});
    const bool leadsToSecond = ItemAt(inScope, to).table.get() == second;

    std::vector<std::uint32_t> candidates(inLeft.get_Items().begin(), inLeft.get_Items().end());
    if (leadsToSecond) {
        std::ranges::reverse(candidates);
    }
    return {link, FindLinkEnd(inScope, candidates, *link, {leadsToSecond ? first : second}), to};
}

JoinLink FindOnlyLink(const Environment& inScope, const TableSet& inLeft, const TableSet& inRight) {
    RequireMeaning(inLeft.get_Count() == 1 && inRight.get_Count() == 1);
    JoinLink found{nullptr, inLeft.get_Items().front(), inRight.get_Items().front()};
    const TableOrAlias& left = ItemAt(inScope, found.from);
    const TableOrAlias& right = ItemAt(inScope, found.to);
    found.link = FindOnlyLinkBetween(*left.table, *right.table);
    if (!found.link) {
        throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, left.get_Name() + ", " + right.get_Name());
    }
    return found;
}

bool HasStoredColumn(const Environment& inScope, const TableSet& inTables, const String& inName) {
    return std::ranges::any_of(inTables.get_Items(), [&](std::uint32_t inTable) {
        const I_FieldEx* field = ItemAt(inScope, inTable).table->FindField(inName);
        return field && !field->get_IsMethod();
    });
}

/// The names of the stored columns that both sides have, in the order of the left side's columns.
std::vector<String> CommonColumnNames(const Environment& inScope, const TableSet& inLeft,
                                      const TableSet& inRight) {
    std::vector<String> names;
    for (const std::uint32_t table : inLeft.get_Items()) {
        for (const auto& field : ItemAt(inScope, table).table->get_Fields()) {
            const String& name = field->get_Name();
            const bool isTaken = std::ranges::any_of(
                names, [&](const String& inTaken) { return inScope.IsSameName(inTaken, name); });
            if (!field->get_IsMethod() && !isTaken && HasStoredColumn(inScope, inRight, name)) {
                names.push_back(name);
            }
        }
    }
    return names;
}

}  // namespace

JoinTree Node_JoinSpec::Prepare(SqlEnvironment& ioScope, JoinTree inLeft, JoinTree inRight) {
    EJoinType type = mType;
    JoinTerms terms;
    if (mIsNatural) {
        terms = MakeNaturalTerms(ioScope, inLeft.tables, inRight.tables);
        type = terms.empty() ? EJoinType::kCrossJoin : type;
    } else {
        terms = MakeTerms(ioScope, inLeft.tables, inRight.tables);
    }
    return JoinTree::Of(std::move(inLeft), type, std::move(inRight), std::move(terms));
}

JoinTerms Node_JoinSpec::MakeNaturalTerms(SqlEnvironment& ioScope, const TableSet& inLeft,
                                          const TableSet& inRight) const {
    if (mOnCondition || !mUsingColumns.empty() || !mLinkName.isEmpty()) {
        throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "...NATURAL JOIN ... ON | USING");
    }
    return MakeUsingTerms(ioScope, inLeft, inRight, CommonColumnNames(ioScope, inLeft, inRight));
}

JoinTerms Node_JoinSpec::MakeTerms(SqlEnvironment& ioScope, const TableSet& inLeft, const TableSet& inRight) {
    if (mType == EJoinType::kCrossJoin) {
        if (mOnCondition || !mUsingColumns.empty()) {
            throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "...CROSS JOIN ... ON join_condition");
        }
        if (!mLinkName.isEmpty()) {
            throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "...CROSS JOIN ... ON lnk_name");
        }
        return {};
    }
    if (mOnCondition) {
        return MakeConditionTerms(ioScope, inLeft, inRight);
    }
    if (!mUsingColumns.empty()) {
        return MakeUsingTerms(ioScope, inLeft, inRight, mUsingColumns);
    }
    return {MakeLinkTerm(ioScope, inLeft, inRight)};
}

JoinTerms Node_JoinSpec::MakeConditionTerms(SqlEnvironment& ioScope, const TableSet& inLeft,
                                            const TableSet& inRight) {
    CheckIsRowExpression(*mOnCondition);
    mOnCondition->Resolve(ioScope);
    ForEachNode(*mOnCondition, RefuseOuterJoinMark);

    JoinTerms terms = SplitIntoTerms(mOnCondition.get());
    const auto connects = [&](const JoinTerm& inTerm) { return inTerm.Connects(inLeft, inRight); };
    if (std::ranges::none_of(terms, [](const JoinTerm& inTerm) { return inTerm.key.has_value(); })) {
        std::ranges::for_each(terms, RefuseNestedJoinPredicate);
    }
    RequireMeaning(std::ranges::any_of(terms, connects));

    TableSet joined = inLeft;
    joined.Add(inRight);
    for (const JoinTerm& term : terms) {
        RequireMeaning(joined.HasAll(term.tables));
        RequireMeaning(mType == EJoinType::kInnerJoin || term.tables.get_Count() < 2 || connects(term));
    }
    return terms;
}

JoinTerms Node_JoinSpec::MakeUsingTerms(SqlEnvironment& ioScope, const TableSet& inLeft,
                                        const TableSet& inRight, std::span<const String> inNames) {
    JoinTerms terms;
    for (const String& name : inNames) {
        const smart_ptr<ENode> left = FindColumn(ioScope, inLeft, name);
        const auto equality =
            CreateComparePredicate(left, FindColumn(ioScope, inRight, name), EPredKind::kEqual);
        equality->Resolve(ioScope);
        terms.push_back(JoinTerm::Of(equality));
    }
    return terms;
}

JoinTerm Node_JoinSpec::MakeLinkTerm(const SqlEnvironment& inScope, const TableSet& inLeft,
                                     const TableSet& inRight) const {
    JoinLink link = mLinkName.isEmpty() ? FindOnlyLink(inScope, inLeft, inRight)
                                        : FindNamedLink(inScope, inLeft, inRight, mLinkName);
    if (mDirection) {
        RequireMeaning(ItemAt(inScope, link.from).table == ItemAt(inScope, link.to).table);
        link.direction = *mDirection;
    }
    return JoinTerm::Of(link);
}

}  // namespace ork::zsql
