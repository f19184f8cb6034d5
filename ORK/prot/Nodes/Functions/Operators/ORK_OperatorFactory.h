#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

/// The functions that SQL writes with a symbol or a syntax of their own.
enum class EExprOperator : std::uint32_t {
    kShiftLeft = 1,
    kShiftRight = 2,
    kPlus = 3,
    kMinus = 4,
    kConcat = 5,
    kMult = 6,
    kDiv = 7,
    kMod = 8,
    kNeg = 9,
    kLocate = 10,
    kLength = 11,
    kOctetLength = 12,
    kBitLength = 13,
    kSubStr = 14,
    kUpper = 15,
    kLower = 16,
    kTrim = 17,
    kLTrim = 18,
    kRTrim = 19,
};

/// The operator over its operands, which come in the order of the function's parameters.
smart_ptr<ENode_Func> CreateOperatorNode(EExprOperator inOperator, Children<ENode> inOperands);

}  // namespace ork
