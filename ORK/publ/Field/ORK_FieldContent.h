#pragma once

#include "ORK/publ/Field/ORK_I_Field.h"

namespace ork {

/// What the field holds for the current record. That is GetValue, except where the value only refers to
/// the data, as in a BLOB: then it is a new binary value with the data.
smart_ptr<I_Value> ReadFieldContent(I_Field& inField);

}  // namespace ork
