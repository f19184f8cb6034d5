#pragma once

#include "ORK/publ/Database/ORK_DatabaseClone.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_TabledDef.h"

namespace ork::zsql {

/// CREATE TABLE t AS query. Every column becomes a stored one with the query's values, made and filled as a
/// clone makes and fills a table's fields. The rows of the new table are the statement's result.
class Node_TabledDef_FromSelect final : public Cloneable<Node_TabledDef_FromSelect, Node_CreateTable> {
public:
    Node_TabledDef_FromSelect(TableHeading inHeading, smart_ptr<Node_QueryExpr> inQuery)
        : Cloneable(std::move(inHeading)), mQuery(std::move(inQuery)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ResetSql() override;

private:
    void Gather(SqlEnvironment& ioEnvironment, const I_TableEx* inReplaced, Node_Explain* ioExplain) override;
    void Rehearse(I_TableEx& ioScratch, const I_TableEx&) const override {
        CreateFields(mColumns, ioScratch, /*inForQuery=*/true);
    }
    void Build(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;

    Child<Node_QueryExpr> mQuery;
    /// Read before a replaced table goes, which the columns may show.
    std::vector<FieldClone> mColumns;
    smart_ptr<I_TableEx> mRows;
};

}  // namespace ork::zsql
