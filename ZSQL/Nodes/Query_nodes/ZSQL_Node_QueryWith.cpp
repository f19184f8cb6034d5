#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryWith.h"

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork::zsql {

Node_QueryWith::Node_QueryWith(const String& inName, std::vector<String> inColumnNames,
                               smart_ptr<Node_QueryExpr> inQuery, smart_ptr<I_SqlNode> inBody)
    : mName(inName),
      mQuery(MakeRef<QueryRows>(std::move(inQuery), ViewColumnNames(inName, std::move(inColumnNames)))),
      mBody(std::move(inBody)) {}

I_TableEx& Node_QueryWith::get_Table() const {
    if (!mQuery->get_IsPrepared()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Recursive With");
    }
    return mQuery->get_Table();
}

void Node_QueryWith::LoadTable(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"Select WITH");
    mQuery->Load(ioEnvironment, step.get());
    step.put_Rows(mQuery->get_Table().get_RecordCount());
}

void Node_QueryWith::PreprocessSql(SqlEnvironment& ioEnvironment) {
    const StValue inScope(ioEnvironment.mWith, this);
    mQuery->Prepare(ioEnvironment);
    mBody->PreprocessSql(ioEnvironment);
}

void Node_QueryWith::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    ResetSql();
    mBody->ExecuteSql(ioEnvironment, ioExplain);
}

void Node_QueryWith::ResetSql() {
    mBody->ResetSql();
    mQuery->Reset();
}

}  // namespace ork::zsql
