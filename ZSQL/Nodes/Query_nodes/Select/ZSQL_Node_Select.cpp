#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_Select.h"

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

const smart_ptr<Node_QueryExpr>& Node_Select::get_Query() const {
    switch (mForm) {
        case EOutputForm::kJson: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR JSON");
        case EOutputForm::kXml: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR XML");
        case EOutputForm::kReport: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ZReport is not available");
        case EOutputForm::kRows: break;
    }
    return mQuery;
}

void Node_Select::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"SELECT");
    mQuery->ExecuteSql(ioEnvironment, step.get());
    step.put_Rows(ioEnvironment.mResultCursor ? ioEnvironment.mResultCursor->get_RecordCount() : 0);
}

}  // namespace ork::zsql
