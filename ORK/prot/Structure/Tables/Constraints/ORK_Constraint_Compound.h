#pragma once

#include "ORK/publ/Constraint/ORK_I_Constraint.h"

namespace ork {

class CompoundIndex;

/// The unique or index constraint that stands for a compound index. It is never stored, since the index is,
/// and dropping it drops the index.
smart_ptr<I_Constraint> MakeCompoundConstraint(CompoundIndex& inIndex, const String& inName);

bool StandsFor(const I_Constraint& inConstraint, const CompoundIndex& inIndex);

}  // namespace ork
