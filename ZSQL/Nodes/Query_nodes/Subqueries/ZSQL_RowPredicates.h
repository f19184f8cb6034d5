#pragma once

#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowComparer.h"

namespace ork::zsql {

/// Base of the predicates that test a row against other rows which are written out. Its arguments are the
/// values of all the rows, the tested one first.
class ENode_Pred_OnRows : public ENode_Pred_Negatable {
public:
    /// Rows of another length than the first are ERR_FIELD_COUNT.
    ENode_Pred_OnRows(const FunctionDescriptor& inDescriptor, std::span<const Row> inRows, bool inIsNot);

    void Reset() final;

protected:
    RowView get_Row(std::size_t inIndex) const { return get_Args().subspan(inIndex * mDegree, mDegree); }

    /// For the tested row against each of the others.
    std::span<RowComparer> get_Comparers();

private:
    std::size_t mDegree;
    std::vector<RowComparer> mComparers;
};

/// (a, b) < (c, d) and the other comparisons.
class ENode_Pred_Row_Cmp final : public Cloneable<ENode_Pred_Row_Cmp, ENode_Pred_OnRows> {
public:
    ENode_Pred_Row_Cmp(Row inLeft, Row inRight, EPredKind inKind);

private:
    void OnResolved(Environment&) override;
    Truth TestPositive(RecID inRecID) override;

    EPredKind mKind;
};

/// (a, b) [NOT] BETWEEN (c, d) AND (e, f).
class ENode_Pred_Row_Between final : public Cloneable<ENode_Pred_Row_Between, ENode_Pred_OnRows> {
public:
    ENode_Pred_Row_Between(Row inValue, Row inLow, Row inHigh, bool inIsNot);

private:
    Truth TestPositive(RecID inRecID) override;
};

/// (a, b) [NOT] IN ((c, d), ...).
class ENode_Pred_Row_In final : public Cloneable<ENode_Pred_Row_In, ENode_Pred_OnRows> {
public:
    /// The tested row comes first.
    ENode_Pred_Row_In(std::span<const Row> inRows, bool inIsNot);

private:
    Truth TestPositive(RecID inRecID) override;
};

// The rules of the comparisons of rows, also with those of a sub-query.

/// Refuses a sub-query among the values.
void CheckHasNoQueryItem(RowView inRow);

/// Nothing is converted: a pair of different types is ERR_CONVERT_NOT_ALLOWED.
void CheckSameTypes(RowView inLeft, RowView inRight);

/// Satisfies, but unknown for the marks of outer joins.
Truth RowsSatisfy(Ordering inOrdering, EPredKind inKind);

}  // namespace ork::zsql
