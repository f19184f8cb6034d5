/*
 * Resolves a name to a table or view for a statement, and supplies view definitions as copies of
 * one parsed tree cached on the view.
 */
#include "ZSQL/Engine/ZSQL_TableOrView.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

TableOrView GetTableOrViewNode(SqlEnvironment& ioEnvironment, const String& inName) {
    const I_DatabaseEx& database = ioEnvironment.get_Database();
    // Both lookups run even if the first succeeds, since only then can an ambiguous name show.
    const TableOrView found = {database.FindTable(inName), database.FindView(inName)};
    if (found.table && found.view) {
        throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, inName);
    }
    if (!found.table && !found.view) {
        // The caller then gets both members null and must check for that.
        LogWarning("Table ( or view) is not found: ", inName);
    } else if (auto* goods = found.table ? QueryAs<I_Goods>(found.table) : QueryAs<I_Goods>(found.view)) {
        ioEnvironment.AddGoods(*goods);
    }
    return found;
}

smart_ptr<I_SqlNode> CloneViewDefinition(const SqlEnvironment& inEnvironment, I_View& ioView) {
    smart_ptr<I_SqlNode> definition = QueryAs<I_SqlNode>(ioView.get_CachedTree());
    if (!definition) {
        const PoolObjectHolder<SqlParser> parser;
        definition = parser->ParseSingleCommand(inEnvironment.mpDatabase, ioView.get_SqlText());
        // Thrown before the caching below, so a null tree is never stored.
        if (!definition) {
            throw xMethodError(ERR_METHOD_BAD_EXPRESSION, "<empty>");
        }
        ioView.put_CachedTree(definition);
    }
    // The cached tree itself must stay unprepared, since CloneTree copies only such trees.
    return CloneTree(*definition);
}

}  // namespace ork::zsql
