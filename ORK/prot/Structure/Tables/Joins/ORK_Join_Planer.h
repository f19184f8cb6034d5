#pragma once

#include <vector>

#include "ORK/publ/Table/ORK_Join.h"

namespace ork {

/// Orders the pairs of a join into steps. Each step after the first either brings in one new table, as its
/// right operand, or is a filter between two tables that are in already. An inner join whose tables form a
/// tree starts at the pair with the smallest operand.
///
/// Throws ERR_LINK_TABLES_NOT_LINKED when a pair cannot be reached from the first.
std::vector<JoinPair> PlanJoin(std::span<const JoinPair> inPairs);

bool IsInnerOnly(std::span<const JoinPair> inPairs);

}  // namespace ork
