#pragma once

#include "ORK/prot/Structure/Tables/Joins/ORK_Table_Join.h"
#include "ORK/publ/Link/ORK_I_Link2Ex.h"

namespace ork {

/// Walks a link from a table to itself from each start record, and answers a join of that table with itself:
/// table 1 holds the start of each row and table 2, whose fields are the columns, the record reached.
/// outSteps, when given, receives the record and the level of each row.
smart_ptr<Table_Join> MakeLinkWalkTable(I_Link& inLink, ELinkWalkKind inKind, const I_RowSet& inStarts,
                                        const LinkWalk& inWalk, std::vector<WalkStep>* outSteps = nullptr);

}  // namespace ork
