#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_NonJoin.h"

#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_TableOrView.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void Node_Table_NonJoin::Prepare(SqlEnvironment& ioScope) {
    if (mQuery) {
        mQuery->PreprocessSql(ioScope);
        I_DatabaseEx& database = ioScope.get_Database();
        const auto rows = MakeEmptyResult(database, mQuery->DescribeColumns(database));
        mQueryRows = rows.get();
        mTable = rows;
    } else {
        mTable = &FindNamedTable(ioScope);
    }
    ioScope.mTables.push_back({mTable, mAlias});
    mJoinIndex = static_cast<std::uint32_t>(ioScope.mTables.size());
}

I_TableEx& Node_Table_NonJoin::FindNamedTable(SqlEnvironment& ioScope) const {
    const TableOrView found = GetTableOrViewNode(ioScope, mTableName);
    if (found.view) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "View in FROM");
    }
    if (!found.table) {
        throw xTableError(ERR_TABLE_NOT_FOUND, mTableName);
    }
    return *found.table;
}

I_TableEx& Node_Table_NonJoin::LoadTable(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    if (!mQuery) {
        QueryAs<I_EncryptableEx>(mTable)->CheckEncryptionKeyOfOwner();
        return *mTable;
    }
    const smart_ptr<I_TableEx> result = mQuery->Run(ioEnvironment, ioExplain);
    StExplainItem step(ioExplain, {}, {}, u"MATERIALIZE SUBQUERY INTO TMP TABLE");
    mQueryRows->ClearRows();
    mQueryRows->AppendRows(*result);
    step.put_Rows(mTable->get_RecordCount());
    return *mTable;
}

SourceRows Node_Table_NonJoin::SelectRows(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_TableEx& table = LoadTable(ioEnvironment, ioExplain);
    return mWhere ? SourceRows(table, Query(table, *mWhere).Resolve(ioExplain)) : SourceRows(table);
}

bool Node_Table_NonJoin::HasRows(SqlEnvironment& ioEnvironment) {
    I_TableEx& table = LoadTable(ioEnvironment, nullptr);
    return mWhere ? Query(table, *mWhere).FindsAny() : table.get_RecordCount() != 0;
}

void Node_Table_NonJoin::ResetSql() {
    if (mQueryRows) {
        mQueryRows->ClearRows();
        mQuery->ResetSql();
    }
}

}  // namespace ork::zsql
