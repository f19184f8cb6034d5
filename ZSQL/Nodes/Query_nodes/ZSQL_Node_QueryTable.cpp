#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryTable.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ZSQL/Engine/ZSQL_TableOrView.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void Node_QueryTable::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    mTable = GetTableOrViewNode(ioEnvironment, mTableName).table;
    if (!mTable) {
        throw xTableError(ERR_TABLE_NOT_FOUND, mTableName);
    }
}

smart_ptr<I_TableEx> Node_QueryTable::DoExecuteSql(SqlEnvironment&, Node_Explain*) {
    QueryAs<I_EncryptableEx>(mTable)->CheckEncryptionKeyOfOwner();
    return SelectWholeTable(*mTable);
}

}  // namespace ork::zsql
