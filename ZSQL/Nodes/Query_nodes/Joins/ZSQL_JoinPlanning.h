#pragma once

#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinTree.h"

namespace ork::zsql {

/// A tree whose rows are those of inTree for which inWhere holds, and that is cheaper to run: an outer join
/// whose added rows could not pass becomes an inner one, neighbouring inner joins become one node, and each
/// term lies as far down as it can. It holds for the present bind values.
JoinTree PlanJoinTree(JoinTree inTree, JoinTerms inWhere);

}  // namespace ork::zsql
