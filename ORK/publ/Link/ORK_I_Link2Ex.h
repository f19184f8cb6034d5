#pragma once

#include <cstdint>
#include <vector>

#include "ORK/publ/Link/ORK_I_Link2.h"

namespace ork {

class I_IndexIterator;

/// A record that a walk reached, and how many generations away from its start.
struct WalkStep {
    RecID record;
    std::uint32_t level;
};

enum class ELinkWalkKind { kAncestors, kBrothers, kDescendants };

/// What the joins need of a link of two tables.
class I_Link2Ex : public Interface<I_Link2Ex, 1052, I_Link2> {
public:
    /// Appends the records linked to a record, so that a join can reuse one array for all its probes.
    virtual void AppendLinked(RecID inRecID, bool inFromLeft, std::vector<RecID>& ioLinked) = 0;
    /// The records of one side in the order of the link's key, or null when the link has no such order.
    virtual smart_ptr<I_IndexIterator> CreateSideIterator(bool inLeft) = 0;
    /// Appends what a walk reaches, level by level and with repetitions.
    virtual void AppendWalk(ELinkWalkKind inKind, RecID inStart, const LinkWalk& inWalk,
                            std::vector<WalkStep>& ioSteps) = 0;
};

}  // namespace ork
