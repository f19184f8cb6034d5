#pragma once

#include <span>

#include "ORK/publ/Expressions/ORK_I_ENode.h"

namespace ork {

class ENode;

// AssignValueByCategory, declared with I_ENode, belongs here too.

/// Whether the source reads a text that begins with "true" as 1, as a literal and a function's text do. A
/// node that holds a value, a column's, a variable's or a bind value's, reads its text as the number that
/// it begins with, as any other text.
bool ReadsTrueAsOne(const ENode& inSource);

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
