#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_Select_OrderBy_Elem.h"

#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void Node_Select_OrderBy_Elem::CheckKey() const {
    if (!mKey->mLinkNames.empty() || mKey->mChainEnd != EChainEnd::kName) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Order by pointed field");
    }
}

void Node_Select_OrderBy_Elem::ThrowKeyNotFound() const {
    const String name = mKey->mFieldName.isEmpty() ? ToString(mKey->mColumnNumber) : mKey->mFieldName;
    throw xFieldError(ERR_FIELD_NOT_FOUND, mKey->mTableName.isEmpty() ? name : mKey->mTableName + "." + name);
}

}  // namespace ork::zsql
