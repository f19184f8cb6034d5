#include "ZSQL/TreeParser/ZSQL_PredicateFactory.h"

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Pattern.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

smart_ptr<ENode> OnlyValue(Row& ioRow) {
    if (ioRow.size() != 1) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
    return std::move(ioRow.front());
}

smart_ptr<ENode_Pred> MakeComparison(Row inLeft, Row inRight, EPredKind inKind) {
    return CreateComparePredicate(OnlyValue(inLeft), OnlyValue(inRight), inKind);
}

smart_ptr<ENode_Pred> MakeBetween(Row inValue, Row inLow, Row inHigh, bool inIsNot) {
    return MakeRef<ENode_Pred_Between>(OnlyValue(inValue), OnlyValue(inLow), OnlyValue(inHigh), inIsNot);
}

smart_ptr<ENode_Pred> MakeInList(Row inValue, Children<ENode> inItems, bool inIsNot) {
    return MakeRef<ENode_Pred_In>(OnlyValue(inValue), std::move(inItems), inIsNot);
}

smart_ptr<ENode_Pred> MakeIsNull(Row inValue, bool inIsNot) {
    return MakeRef<ENode_Pred_IsNull>(OnlyValue(inValue), inIsNot);
}

smart_ptr<ENode_Pred> MakePatternMatch(EPredKind inKind, Row inValue, smart_ptr<ENode> inPattern,
                                       smart_ptr<ENode> inEscape, bool inIsNot) {
    return MakeRef<ENode_Pred_Pattern>(inKind, OnlyValue(inValue), std::move(inPattern), std::move(inEscape),
                                       inIsNot);
}

}  // namespace ork::zsql
