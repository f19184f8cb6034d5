#pragma once

#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork {
class I_Link;
}

namespace ork::zsql {

/// LINK name: a row for each linked pair, with the RecIDs of its two records.
class Node_QueryLink final : public Cloneable<Node_QueryLink, Node_QueryExpr> {
public:
    explicit Node_QueryLink(String inLinkName) : mLinkName(std::move(inLinkName)) {}

    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx&) override;
    bool get_IsReusable() const override { return true; }

private:
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment&, Node_Explain* ioExplain) override;

    I_TableEx& TableOf(std::uint16_t inBranch) const;
    String ColumnNameOf(std::uint16_t inBranch) const;

    String mLinkName;
    I_Link* mLink = nullptr;
};

}  // namespace ork::zsql
