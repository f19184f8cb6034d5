#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_SetClauseList.h"

namespace ork::zsql {

/// Joins the tables once where an UPDATE without WHERE would run a sub-query for each record. It turns
///
///     UPDATE t SET c = (SELECT s.x FROM s WHERE s.k = t.k)
///
/// into a prepared
///
///     MERGE INTO t USING s ON s.k = t.k
///     WHEN MATCHED THEN UPDATE SET c = s.x
///     WHEN NOT MATCHED BY SOURCE THEN UPDATE SET c = NULL
///
/// For any other shape it answers null. The unresolved list stays as it is.
smart_ptr<I_SqlNode> TryRewriteAsMerge(SqlEnvironment& ioEnvironment, const String& inTargetName,
                                       const SetClauseList& inSetClauses);

}  // namespace ork::zsql
