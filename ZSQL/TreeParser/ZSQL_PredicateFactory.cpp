/*
 * Builds predicate nodes from operands that arrive as rows, choosing by row size between the node
 * for single values and the one for rows or sub-queries. Rows are taken by value and their items
 * moved into the node, except where several predicates need the same operand. Some forms are
 * composed from simpler predicates: symmetric BETWEEN, IS NULL over a row, and IS DISTINCT FROM.
 */
#include "ZSQL/TreeParser/ZSQL_PredicateFactory.h"

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Pattern.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_Pred_In_Subq.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_QExpr.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowPredicates.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowQueryPredicates.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// The query, when the row is nothing but a sub-query; otherwise null.
Node_QueryExpr* AsLoneQuery(const Row& inRow) {
    const auto* value = inRow.size() == 1 ? dynamic_cast<const ENode_QExpr*>(inRow.front().get()) : nullptr;
    return value ? &value->get_Query() : nullptr;
}

bool IsNullLiteral(const ENode& inValue) {
    return inValue.get_ConstKind() == EConstKind::kNull;
}

}  // namespace

// Moves the value out, so the row must not be read afterwards. Callers also rely on the size check
// to refuse an operand that is wider than the single value beside it.
smart_ptr<ENode> OnlyValue(Row& ioRow) {
    if (ioRow.size() != 1) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
    return std::move(ioRow.front());
}

smart_ptr<ENode_Pred> MakeComparison(Row inLeft, Row inRight, EPredKind inKind) {
    if (inLeft.size() == 1 && inRight.size() == 1) {
        return CreateComparePredicate(OnlyValue(inLeft), OnlyValue(inRight), inKind);
    }
    // One value on each side was handled above, so a lone query here faces a left row that is not
    // a single value. The pointer is borrowed from inRight, which stays alive until the node is
    // made.
    if (Node_QueryExpr* query = AsLoneQuery(inRight)) {
        return MakeRef<ENode_Pred_Row_Cmp_Subq>(std::move(inLeft), query, inKind);
    }
    CheckHasNoQueryItem(inLeft);
    CheckHasNoQueryItem(inRight);
    return MakeRef<ENode_Pred_Row_Cmp>(std::move(inLeft), std::move(inRight), inKind);
}

smart_ptr<ENode_Pred> MakeBetween(Row inValue, Row inLow, Row inHigh, bool inIsNot, bool inIsSymmetric) {
    // The rows are copied rather than moved, since both calls need them. For 5 between 10 and 1,
    // the first order fails and the second holds, so OR gives true; negated, AND gives false.
    if (inIsSymmetric) {
        // Either order of the bounds; the negated form must fail both, which is the same under NULLs too.
        const smart_ptr<ENode_Pred> orders[] = {MakeBetween(inValue, inLow, inHigh, inIsNot),
                                                MakeBetween(inValue, inHigh, inLow, inIsNot)};
        return inIsNot ? MakeAndPredicate(orders) : MakeOrPredicate(orders);
    }
    if (inValue.size() != 1) {
        return MakeRef<ENode_Pred_Row_Between>(std::move(inValue), std::move(inLow), std::move(inHigh),
                                               inIsNot);
    }
    // A single value needs single bounds; OnlyValue throws when either bound is a wider row.
    return MakeRef<ENode_Pred_Between>(OnlyValue(inValue), OnlyValue(inLow), OnlyValue(inHigh), inIsNot);
}

smart_ptr<ENode_Pred> MakeInList(Row inValue, std::vector<Row> inItems, bool inIsNot) {
    // A list whose one item is a sub-query means membership in the query's rows, not equality with
    // one value. With two or more items, a sub-query stays an ordinary item.
    if (Node_QueryExpr* query = inItems.size() == 1 ? AsLoneQuery(inItems.front()) : nullptr) {
        return MakeInQuery(std::move(inValue), query, inIsNot);
    }
    if (inValue.size() != 1) {
        // The tested row travels as the first item: (a, b) IN ((1, 2), (3, 4)) passes the rows (a,
        // b), (1, 2), (3, 4), in that order.
        inItems.insert(inItems.begin(), std::move(inValue));
        return MakeRef<ENode_Pred_Row_In>(inItems, inIsNot);
    }
    Children<ENode> values;
    std::ranges::transform(inItems, std::back_inserter(values), OnlyValue);
    return MakeRef<ENode_Pred_In>(OnlyValue(inValue), std::move(values), inIsNot);
}

smart_ptr<ENode_Pred> MakeInQuery(Row inValue, smart_ptr<Node_QueryExpr> inQuery, bool inIsNot) {
    if (inValue.size() != 1) {
        return MakeRef<ENode_Pred_Row_In_Subq>(std::move(inValue), std::move(inQuery), inIsNot);
    }
    return MakeRef<ENode_Pred_In_Subq>(OnlyValue(inValue), std::move(inQuery), inIsNot);
}

/// A row IS NULL, or IS NOT NULL, when each of its values is.
smart_ptr<ENode_Pred> MakeIsNull(Row inValue, bool inIsNot) {
    std::vector<smart_ptr<ENode_Pred>> tests;
    for (const auto& value : inValue) {
        tests.push_back(MakeRef<ENode_Pred_IsNull>(value, inIsNot));
    }
    return MakeAndPredicate(tests);
}

smart_ptr<ENode_Pred> MakeIsDistinct(Row inLeft, Row inRight, bool inIsNot) {
    if (inLeft.size() != inRight.size()) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
    CheckHasNoQueryItem(inLeft);
    CheckHasNoQueryItem(inRight);
    // The rows are the same where each pair of values is equal or both NULL.
    std::vector<smart_ptr<ENode_Pred>> sameValues;
    for (std::size_t i = 0; i < inLeft.size(); ++i) {
        // Against the NULL literal, which no comparison takes, the same is NULL.
        if (IsNullLiteral(*inLeft[i]) || IsNullLiteral(*inRight[i])) {
            // With NULL on both sides the right literal is tested, which gives true, as two NULLs
            // count as the same.
            const bool isLeftNull = IsNullLiteral(*inLeft[i]);
            sameValues.push_back(MakeRef<ENode_Pred_IsNull>(isLeftNull ? inRight[i] : inLeft[i], false));
            continue;
        }
        const smart_ptr<ENode_Pred> bothNull[] = {MakeRef<ENode_Pred_IsNull>(inLeft[i], false),
                                                  MakeRef<ENode_Pred_IsNull>(inRight[i], false)};
        // A comparison of 1 with NULL is unknown; the test makes that false, so the OR yields true
        // or false and never unknown.
        const smart_ptr<ENode_Pred> either[] = {
            MakeRef<ENode_Pred_Test>(CreateComparePredicate(inLeft[i], inRight[i], EPredKind::kEqual), true,
                                     false),
            MakeAndPredicate(bothNull)};
        sameValues.push_back(MakeOrPredicate(either));
    }
    const smart_ptr<ENode_Pred> same = MakeAndPredicate(sameValues);
    // The pairs were built for sameness, so IS NOT DISTINCT FROM is the result as it stands and IS
    // DISTINCT FROM is its negation.
    return inIsNot ? same : MakeRef<ENode_Pred_Test>(same, true, true);
}

smart_ptr<ENode_Pred> MakePatternMatch(EPredKind inKind, Row inValue, smart_ptr<ENode> inPattern,
                                       smart_ptr<ENode> inEscape, bool inIsNot) {
    // Only a single value can be matched; a wider row throws ERR_FIELD_COUNT.
    return MakeRef<ENode_Pred_Pattern>(inKind, OnlyValue(inValue), std::move(inPattern), std::move(inEscape),
                                       inIsNot);
}

}  // namespace ork::zsql
