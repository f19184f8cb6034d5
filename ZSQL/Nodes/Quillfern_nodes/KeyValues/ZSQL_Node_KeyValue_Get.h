#pragma once

#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeySelection.h"
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeyValueTarget.h"

namespace ork::zsql {

class KeyValueResult;

/// KEYVALUE ... GET. Listed keys come in their order, everything else in key order. A key that is absent,
/// NULL or malformed gives no row, and no value is read for a pair outside the LIMIT.
class Node_KeyValue_Get final : public Cloneable<Node_KeyValue_Get, SqlNode> {
public:
    Node_KeyValue_Get(KeyValueTarget inTarget, KeySelection inSelection, Node_QueryExpr::Limit inLimit)
        : mTarget(std::move(inTarget)), mSelection(std::move(inSelection)), mLimit(inLimit) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsReusable() const override { return true; }

private:
    void ReadListed(I_KeyValueEx& ioStore, KeyValueResult& ioResult) const;
    void ReadByMask(I_KeyValueEx& ioStore, KeyValueResult& ioResult) const;
    void Scan(I_KeyValueEx& ioStore, KeyValueResult& ioResult) const;

    KeyValueTarget mTarget;
    KeySelection mSelection;
    Node_QueryExpr::Limit mLimit;
};

}  // namespace ork::zsql
