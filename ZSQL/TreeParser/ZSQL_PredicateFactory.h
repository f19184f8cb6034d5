#pragma once

#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowComparer.h"

// Every operand of a predicate is written as a row. These choose between the predicate over single values and
// the one over rows; rows that do not fit each other are ERR_FIELD_COUNT.

namespace ork::zsql {

class Node_QueryExpr;

/// Takes the value out of a row of one.
smart_ptr<ENode> OnlyValue(Row& ioRow);

smart_ptr<ENode_Pred> MakeComparison(Row inLeft, Row inRight, EPredKind inKind);
/// A symmetric BETWEEN also holds when the bounds come the other way round.
smart_ptr<ENode_Pred> MakeBetween(Row inValue, Row inLow, Row inHigh, bool inIsNot,
                                  bool inIsSymmetric = false);
smart_ptr<ENode_Pred> MakeInList(Row inValue, std::vector<Row> inItems, bool inIsNot);
smart_ptr<ENode_Pred> MakeInQuery(Row inValue, smart_ptr<Node_QueryExpr> inQuery, bool inIsNot);
smart_ptr<ENode_Pred> MakeIsNull(Row inValue, bool inIsNot);
/// IS DISTINCT FROM, which takes two NULLs for the same and is never unknown; with inIsNot, IS NOT DISTINCT
/// FROM.
smart_ptr<ENode_Pred> MakeIsDistinct(Row inLeft, Row inRight, bool inIsNot);

/// inKind is kLike, kILike or kRegEx. inEscape may be null.
smart_ptr<ENode_Pred> MakePatternMatch(EPredKind inKind, Row inValue, smart_ptr<ENode> inPattern,
                                       smart_ptr<ENode> inEscape, bool inIsNot);

}  // namespace ork::zsql
