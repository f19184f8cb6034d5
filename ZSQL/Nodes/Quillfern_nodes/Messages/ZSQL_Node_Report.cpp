#include "ZSQL/Nodes/Quillfern_nodes/Messages/ZSQL_Node_Report.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void Node_Report::PreprocessSql(SqlEnvironment&) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ZReport is not available");
}

}  // namespace ork::zsql
