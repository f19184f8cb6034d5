#pragma once

#include <span>

#include "ZShared/Objects/Unknown.h"

namespace ork {
class ENode_ParameterDef;
class I_Table;
}  // namespace ork

// How a row of a result gets into variables, as SELECT ... INTO needs it.

namespace ork::zsql {

/// Throws unless the result has a column for each target and, with inSingleRow, at most one record.
void CheckCardinality(const I_Table& inResult, std::size_t inTargetCount, bool inSingleRow);

/// Assigns the columns of the current record to the targets; NULL when the result is empty.
void RowToValueNodes(const I_Table& inResult, std::span<const smart_ptr<ENode_ParameterDef>> inTargets);

}  // namespace ork::zsql
