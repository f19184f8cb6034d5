#pragma once

#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_ColumnModel.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_TabledDef.h"

namespace ork::zsql {

/// CREATE TABLE t AS query. Every column becomes a stored one with the query's values. The rows of the new
/// table are the statement's result.
class Node_TabledDef_FromSelect final : public Cloneable<Node_TabledDef_FromSelect, Node_CreateTable> {
public:
    Node_TabledDef_FromSelect(TableHeading inHeading, smart_ptr<Node_QueryExpr> inQuery)
        : Cloneable(std::move(inHeading)), mQuery(std::move(inQuery)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ResetSql() override;

private:
    void Gather(SqlEnvironment& ioEnvironment, const I_TableEx* inReplaced, Node_Explain* ioExplain) override;
    void Rehearse(I_TableEx& ioScratch, const I_TableEx&) const override { CloneFields(ioScratch); }
    void Build(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;

    std::vector<I_FieldEx*> CloneFields(I_TableEx& ioTable) const;

    Child<Node_QueryExpr> mQuery;
    std::vector<ColumnModel> mColumns;
    smart_ptr<I_TableEx> mRows;
};

}  // namespace ork::zsql
