/*
 * Presents one FROM item as a table, be it a query, a WITH query, a view or a stored table.
 * Prepare settles which it is, through ResolveName for a name, and adds the table to the scope.
 * The methods that select rows load that table first and then apply the condition from
 * PlanSelection, if there is one. A view becomes a query of the item's own, so that from then on
 * mQuery and mWith alone tell the cases apart.
 */
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_NonJoin.h"

#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_TableOrView.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryWith.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_Node_ViewDef.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void Node_Table_NonJoin::Prepare(SqlEnvironment& ioScope) {
    if (mQuery) {
        mQuery->Prepare(ioScope);
        mTable = &mQuery->get_Table();
    } else {
        mTable = &ResolveName(ioScope);
    }
    // A view v without an alias is listed as v, since its rows lie in a table made for its query;
    // a true table keeps the empty alias.
    const bool isNamedHere = mAlias.isEmpty() && !mTable->get_IsTrueTable();
    ioScope.mTables.push_back({mTable, isNamedHere ? mTableName : mAlias});
    mJoinIndex = static_cast<std::uint32_t>(ioScope.mTables.size());
}

I_TableEx& Node_Table_NonJoin::ResolveName(SqlEnvironment& ioScope) {
    // The name of the WITH query comes first, so it hides a table or view of the same name.
    if (ioScope.mWith && ioScope.mWith->get_Name() == mTableName) {
        mWith = ioScope.mWith;
        return mWith->get_Table();
    }
    const TableOrView found = GetTableOrViewNode(ioScope, mTableName);
    if (found.view) {
        mQuery = CreateViewQuery(ioScope, *found.view);
        // get_Table needs a prepared query, and nothing here prepares this one, so CreateViewQuery
        // has to return it prepared.
        return mQuery->get_Table();
    }
    if (!found.table) {
        throw xTableError(ERR_TABLE_NOT_FOUND, mTableName);
    }
    return *found.table;
}

I_TableEx& Node_Table_NonJoin::LoadTable(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    if (mQuery) {
        // Load returns at once while rows are there, so without the Reset a second run would read
        // those of the first.
        mQuery->Reset();
        mQuery->Load(ioEnvironment, ioExplain);
    } else if (mWith) {
        mWith->LoadTable(ioEnvironment, ioExplain);
    } else {
        QueryAs<I_EncryptableEx>(mTable)->CheckEncryptionKeyOfOwner();
    }
    return *mTable;
}

SourceRows Node_Table_NonJoin::SelectRows(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_TableEx& table = LoadTable(ioEnvironment, ioExplain);
    if (!mWhere) {
        return SourceRows(table);
    }
    // The rows of a query or a WITH query are made anew for each run, and so may their columns be.
    KeptPlan* kept = mQuery || mWith ? nullptr : &mKeptPlan;
    return SourceRows(table, Query(table, *mWhere, kept).Resolve(ioExplain));
}

SourceRows Node_Table_NonJoin::SelectRowsOnDemand(SqlEnvironment& ioEnvironment) {
    I_TableEx& table = LoadTable(ioEnvironment, nullptr);
    if (!mWhere) {
        return SourceRows(table);
    }
    KeptPlan* kept = mQuery || mWith ? nullptr : &mKeptPlan;
    // The search runs later and reads mWhere through this, so the node and its condition must stay
    // until the rows have been asked for.
    return SourceRows(table, [this, &table, kept](NumbersAlong* ioAlong) {
        return Query(table, *mWhere, kept).Resolve(nullptr, ioAlong);
    });
}

bool Node_Table_NonJoin::HasRows(SqlEnvironment& ioEnvironment) {
    I_TableEx& table = LoadTable(ioEnvironment, nullptr);
    return mWhere ? Query(table, *mWhere).FindsAny() : table.get_RecordCount() != 0;
}

void Node_Table_NonJoin::ResetSql() {
    if (mQuery) {
        mQuery->Reset();
    }
}

}  // namespace ork::zsql
