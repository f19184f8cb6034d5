#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork {

class I_DatabaseEx;

/// The unresolved tree of one expression or condition. A condition that is only a value gives that value.
/// The SQL layer provides it, for CompileTableExpression.
smart_ptr<ENode> ParseExpressionText(I_DatabaseEx* inDatabase, const String& inText);

}  // namespace ork
