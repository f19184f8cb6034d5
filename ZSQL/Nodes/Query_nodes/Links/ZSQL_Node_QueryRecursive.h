#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2Ex.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// DESCENDANTS, ANCESTORS or BROTHERS OF some records, along a link from a table to itself.
class Node_QueryRecursive final : public Cloneable<Node_QueryRecursive, Node_QueryExpr> {
public:
    ELinkWalkKind mKind = ELinkWalkKind::kDescendants;
    Child<ENode> mStart;  ///< A condition on the table, or an expression that gives one RecID.
    Child<ENode> mLevel;  ///< Null, like 0, for no bound.
    bool mOnLevelOnly = false;
    bool mWithRoot = false;

    // The link is named, or described by an equality of two of the table's columns.
    String mLinkName;
    Child<ENode_Pred> mLinkCondition;

    // The names of the extra columns that were asked for.
    std::optional<String> mLevelName;
    std::optional<String> mLeafName;

    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx&) override;
    void ResetSql() override;
    bool get_IsReusable() const override { return true; }

private:
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment&, Node_Explain* ioExplain) override;

    void ResolveLink(const SqlEnvironment& inEnvironment);
    smart_ptr<I_RowSet> FindStarts();
    LinkWalk MakeWalk();
    smart_ptr<Table_Indirect> MakeResult(const I_RowSet& inStarts, const LinkWalk& inWalk) const;
    /// Each record once, with its RecID and OID.
    smart_ptr<Table_Indirect> ListRelatives(const I_RowSet& inStarts, const LinkWalk& inWalk) const;
    /// A row for each time that a record is reached, with the extra columns.
    smart_ptr<Table_Indirect> ListSteps(const I_RowSet& inStarts, const LinkWalk& inWalk) const;

    smart_ptr<I_Link> mLink;
    I_TableEx* mTable = nullptr;
};

}  // namespace ork::zsql
