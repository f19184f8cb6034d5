#pragma once

#include <span>

#include "ORK/publ/Expressions/ORK_I_ENode.h"

namespace ork {

class ENode;

// AssignValueByCategory, declared with I_ENode, belongs here too.

/// A new value of the expression's own type that holds its result.
smart_ptr<I_Value> MakeValueFromNode(ENode& inSource, RecID inRecID);

/// Sorts values into ascending order.
void QuickSort(std::span<I_Value*> ioValues);

/// The position from 1 of a value equal to inKey among sorted values, or 0.
std::uint32_t BinarySearch(std::span<I_Value* const> inValues, const I_Value& inKey);

}  // namespace ork
