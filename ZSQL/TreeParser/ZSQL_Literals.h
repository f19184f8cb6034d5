#pragma once

#include <string_view>

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

// Turns the texts of literals into constants and numbers. No text has a sign of its own but that of a typed
// literal, such as LONG '-5'.

namespace ork::zsql {

/// A ULLONG, or an LLONG when negated; a DOUBLE when the number fits neither.
smart_ptr<ENode> MakeIntegerLiteral(std::string_view inDigits, bool inNegated = false);

/// The same where only an integer may stand: ERR_NUMERIC_VALUE_OUT_OF_RANGE instead of a DOUBLE.
smart_ptr<ENode> MakeExactIntegerLiteral(std::string_view inDigits, bool inNegated = false);

smart_ptr<ENode> MakeDoubleLiteral(std::string_view inText, bool inNegated = false);

/// 0x1F: an LLONG with those bits.
smart_ptr<ENode> MakeHexNumberLiteral(std::string_view inText);

/// A literal that names its type, such as DATE '2024-03-15'.
smart_ptr<ENode> MakeTypedLiteral(EValueType inType, std::string_view inText);

/// A count, a length or a position; ERR_NUMERIC_VALUE_OUT_OF_RANGE above inMax.
std::uint32_t ReadUnsigned(std::string_view inDigits, std::uint32_t inMax = UINT32_MAX);

/// A size or an offset of 64 bits; ERR_NUMERIC_VALUE_OUT_OF_RANGE beyond them.
std::uint64_t ReadUnsigned64(std::string_view inDigits);

/// The same for a limit, where every larger number means as much as the largest.
std::uint32_t ReadUnsignedSaturating(std::string_view inDigits);

}  // namespace ork::zsql
