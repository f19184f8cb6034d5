#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

/// OCTET_LENGTH and BIT_LENGTH, without their argument. They measure as BINARY_LENGTH does.
smart_ptr<ENode_Func> CreateOctetLengthNode();
smart_ptr<ENode_Func> CreateBitLengthNode();

}  // namespace ork
