#pragma once

#include "ZShared/Objects/Unknown.h"

namespace ork {
class I_TableEx;
class I_View;
class Node_Explain;
}  // namespace ork

namespace ork::zsql {

struct SqlEnvironment;

/// The temporary table that the view keeps for data statements and its INSTEAD OF triggers, holding the
/// view's current rows or, with inStructureOnly, none.
smart_ptr<I_TableEx> MaterializeViewIntoTmpTable(SqlEnvironment& ioEnvironment, I_View& ioView,
                                                 bool inStructureOnly, Node_Explain* ioExplain);

}  // namespace ork::zsql
