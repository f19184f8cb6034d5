#pragma once

#include <span>

#include "ORK/publ/Expressions/ORK_I_ENode.h"

namespace ork {

class ENode;

// AssignValueByCategory, declared with I_ENode, belongs here too.

/// Whether a negative number that the expression gives stands for the bits of a ULLONG above the greatest
/// LLONG, rather than for a negative number, which no unsigned type holds. That is how such a ULLONG comes
/// out of arithmetic over a column, or over an unsigned bind value or literal. A constant (a literal, a bind
/// value, a variable, arithmetic on such) that reads no unsigned number, or a column whose node does not say
/// that it is unsigned, gives a negative number.
bool GivesUnsignedBits(const ENode& inSource);

/// A new value of the expression's own type that holds its result.
smart_ptr<I_Value> MakeValueFromNode(ENode& inSource, RecID inRecID);

/// Sorts values into ascending order.
void QuickSort(std::span<I_Value*> ioValues);

/// The position from 1 of a value equal to inKey among sorted values, or 0.
std::uint32_t BinarySearch(std::span<I_Value* const> inValues, const I_Value& inKey);

}  // namespace ork
