/*
 * Keeps a query's rows in a table in memory, which Prepare creates empty, Load fills and Reset
 * empties for another run. Prepare must come first, since Load and get_Table use the table without
 * testing for it.
 */
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_QueryRows.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"

namespace ork::zsql {

void QueryRows::Prepare(SqlEnvironment& ioEnvironment) {
    mQuery->PreprocessSql(ioEnvironment);
    I_DatabaseEx& database = ioEnvironment.get_Database();
    std::vector<ResultColumn> columns = mQuery->DescribeColumns(database);
    if (mNames.get_IsDefined()) {
        for (ResultColumn& column : columns) {
            column.name = mNames.GetNextName();
        }
        mNames.CheckAllUsed();
    }
    mTable = MakeEmptyResult(database, std::move(columns));
}

I_TableEx& QueryRows::get_Table() const {
    return *mTable;
}

void QueryRows::Load(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    if (mIsLoaded) {
        return;
    }
    const smart_ptr<I_TableEx> result = mQuery->Run(ioEnvironment, ioExplain);
    StExplainItem step(ioExplain, {}, {}, u"MATERIALIZE SUBQUERY INTO TMP TABLE");
    mTable->ClearRows();
    mTable->AppendRows(*result);
    // Set only once the rows are copied: if the query or the copying throws, the next Load runs
    // the query again, and ClearRows removes what was half copied.
    mIsLoaded = true;
    step.put_Rows(mTable->get_RecordCount());
}

void QueryRows::Reset() {
    if (mTable) {
        mIsLoaded = false;
        mTable->ClearRows();
        mQuery->ResetSql();
    }
}

}  // namespace ork::zsql
