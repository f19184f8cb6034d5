#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

/// The operators << and >>, without operands. They shift 64 bits by the low eight bits of the count, and >>
/// keeps the sign.
smart_ptr<ENode_Func> CreateShiftLeftNode();
smart_ptr<ENode_Func> CreateShiftRightNode();

}  // namespace ork
