/*
 * Evaluates comparisons, BETWEEN and IN for a row against rows that are written out. The base puts
 * the values of all rows into one flat argument list and cuts it up again by the length of the
 * first row. Its comparers are built at the first test of an execution and kept until Reset; each
 * sets row 0 against one of the other rows. The derived classes combine the comparers' answers
 * into one truth value. The checks at the end also serve predicates whose rows come from a
 * sub-query.
 */
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowPredicates.h"

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

constexpr FunctionDescriptor kCompare{"Row_Cmp", EFuncCategory::kPredicates, 0, kAnyArgCount};
constexpr FunctionDescriptor kBetween{"Row_Between", EFuncCategory::kPredicates, 0, kAnyArgCount};
constexpr FunctionDescriptor kIn{"Row_In", EFuncCategory::kPredicates, 0, kAnyArgCount};

}  // namespace

ENode_Pred_OnRows::ENode_Pred_OnRows(const FunctionDescriptor& inDescriptor, std::span<const Row> inRows,
                                     bool inIsNot)
    : ENode_Pred_Negatable(inDescriptor, {}, inIsNot), mDegree(inRows.front().size()) {
    // There must be at least one row, since the first one sets the length. For (a, b) IN ((1, 2),
    // (3, 4)) the length is 2 and mArgs ends up with 6 values.
    for (const Row& row : inRows) {
        if (row.size() != mDegree) {
            throw xCardinalitySQLError(ERR_FIELD_COUNT);
        }
        mArgs.insert(mArgs.end(), row.begin(), row.end());
    }
}

void ENode_Pred_OnRows::Reset() {
    ENode_Pred::Reset();
    // A RowComparer holds for one execution, so the next one must build its own.
    mComparers.clear();
}

std::span<RowComparer> ENode_Pred_OnRows::get_Comparers() {
    // With 6 arguments in rows of 2, the left side is 2, then 4, then 6, so two comparers are
    // made, for rows 1 and 2. Later calls find the list complete.
    while ((mComparers.size() + 1) * mDegree < mArgs.size()) {
        mComparers.emplace_back(get_Row(0), get_Row(mComparers.size() + 1), get_Collator());
    }
    return mComparers;
}

ENode_Pred_Row_Cmp::ENode_Pred_Row_Cmp(Row inLeft, Row inRight, EPredKind inKind)
    : Cloneable(kCompare, std::array{std::move(inLeft), std::move(inRight)}, false), mKind(inKind) {}

void ENode_Pred_Row_Cmp::OnResolved(Environment&) {
    CheckSameTypes(get_Row(0), get_Row(1));
}

Truth ENode_Pred_Row_Cmp::TestPositive(RecID inRecID) {
    return RowsSatisfy(get_Comparers().front().Compare(inRecID), mKind);
}

ENode_Pred_Row_Between::ENode_Pred_Row_Between(Row inValue, Row inLow, Row inHigh, bool inIsNot)
    : Cloneable(kBetween, std::array{std::move(inValue), std::move(inLow), std::move(inHigh)}, inIsNot) {}

Truth ENode_Pred_Row_Between::TestPositive(RecID inRecID) {
    const Truth aboveLow = Satisfies(get_Comparers().front().Compare(inRecID), EPredKind::kGreaterEqual);
    // Only a definite false can skip the upper bound. An unknown lower test must go on, as a false
    // upper test still makes the whole false.
    if (aboveLow == false) {
        return false;
    }
    const Truth belowHigh = Satisfies(get_Comparers().back().Compare(inRecID), EPredKind::kLessEqual);
    // This is a three-valued AND: with a true upper test the lower one decides, and otherwise the
    // upper test's false or unknown stands.
    return belowHigh == true ? aboveLow : belowHigh;
}

ENode_Pred_Row_In::ENode_Pred_Row_In(std::span<const Row> inRows, bool inIsNot)
    : Cloneable(kIn, inRows, inIsNot) {}

Truth ENode_Pred_Row_In::TestPositive(RecID inRecID) {
    Truth result = false;
    for (RowComparer& comparer : get_Comparers()) {
        const Truth isEqual = comparer.Equals(inRecID);
        if (isEqual == true) {
            return true;
        }
        // Unknown is remembered but does not stop the search, because a later row may still be
        // equal. Without such a row, a NULL among the candidates keeps NOT IN from being true.
        if (!isEqual) {
            result.reset();
        }
    }
    return result;
}

void CheckHasNoQueryItem(RowView inRow) {
    for (const auto& item : inRow) {
        if (dynamic_cast<const ScalarSubquery*>(item.get())) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Query item");
        }
    }
}

void CheckSameTypes(RowView inLeft, RowView inRight) {
    // The length of the left row sets the range, so the caller must have made sure that the right
    // one is not shorter.
    for (std::size_t index = 0; index < inLeft.size(); ++index) {
        const EExprType left = inLeft[index]->get_Type();
        const EExprType right = inRight[index]->get_Type();
        if (left != right) {
            throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED, ExprTypeName(right), ExprTypeName(left));
        }
    }
}

Truth RowsSatisfy(Ordering inOrdering, EPredKind inKind) {
    // This relies on the order of EPredKind: kinds up to kEqual go to Satisfies, and later ones
    // give unknown whatever the rows hold.
    return inKind <= EPredKind::kEqual ? Satisfies(inOrdering, inKind) : std::nullopt;
}

}  // namespace ork::zsql
