#pragma once

namespace ork {

class FunctionMap;

/// COUNT_LINKED, SUM_LINKED, AVG_LINKED, MIN_LINKED and MAX_LINKED: functions of one record that sum up the
/// records which a link joins to it.
void RegisterLinkedAggregates(FunctionMap& ioMap);

}  // namespace ork
