#pragma once

#include <vector>

#include "ORK/publ/Link/ORK_I_Link2Ex.h"

namespace ork {

// Walks over a link from a table to itself, whose left records are the parents. Where an unlimited walk can
// reach a cycle it visits each record once, and so ends.

/// Each relative once, ancestors and descendants by level; the start, when asked for and not among them,
/// last.
std::vector<RecID> FindRelatives(I_Link2Ex& inLink, ELinkWalkKind inKind, RecID inStart,
                                 const LinkWalk& inWalk);

/// Each relative once for every way that leads to it, with its level; the start comes last, at level 0.
void AppendRelativeSteps(I_Link2Ex& inLink, ELinkWalkKind inKind, RecID inStart, const LinkWalk& inWalk,
                         std::vector<WalkStep>& ioSteps);

}  // namespace ork
