#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_ValueField.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_Select_OrderBy_Elem.h"

namespace ork {
class I_DatabaseEx;
}  // namespace ork

namespace ork::zsql {

struct GroupedRows;

enum class EAggregateKind : std::uint32_t {
    kCountStar,
    kCount,
    kAvg,
    kMax,
    kMin,
    kSum,
    kStdDev,
    kCorr,
    kCovar,
    kBitAnd,
    kBitOr,
    kBitXor,
    kFirst,
    kLast,
    kStdDevPop,
    kGroupConcat,
};

/// A call of an aggregate function, as it was written.
struct AggregateCall {
    EAggregateKind kind = EAggregateKind::kCountStar;
    Children<ENode> arguments = {};
    bool isDistinct = false;
    String text = {};
    OrderByList orderBy = {};
    String separator = ",";
};

/// Base of the aggregates. One computes its results for all groups in a single pass over the rows, and as an
/// expression it then gives the result that put_CurrentResult chose, whatever the RecID.
///
/// Resolving appends the keys of the call's ORDER BY to its arguments.
class ENode_Func_Agr : public ENode_OnValue {
public:
    explicit ENode_Func_Agr(AggregateCall inCall);

    EAggregateKind get_AggregateKind() const { return mKind; }
    bool get_IsDistinct() const { return mIsDistinct; }

    /// The call as written, without the blanks outside its string literals.
    String get_CompactText() const;
    /// That text in upper case outside the literals: calls that have the same signature are the same.
    String get_Signature() const;

    /// Of a resolved node: the type of its results, with a new value.
    ColumnType get_ColumnType() const;

    /// Appends a result for each group to those since the last Reset.
    void Calculate(const GroupedRows& inRows);

    /// Whether Calculate folds the numbers of its argument in the rows' order where that is a column, as
    /// FoldValues does, so that they may be read along as a search finds the rows.
    virtual bool get_FoldsNumbers() const { return false; }
    /// Whether Calculate only counts the rows of each group, as COUNT(*) does, so that counts made beforehand
    /// serve it (Ranking::rowCounts).
    virtual bool get_CountsEveryRow() const { return false; }
    /// Whether Calculate reads groups ranked a byte a row (Ranking::byteRanks) as they are; for the others it
    /// widens them first.
    bool get_TakesByteRanks() const { return get_ReadsByteRanks() && !mIsDistinct && mOrderBy.empty(); }

    /// Chooses among those results, counted from 1.
    void put_CurrentResult(RecID inResult) { mCurrentResult = inResult; }
    /// Those results, by their numbers; null before the first Calculate.
    ValueField* get_Results() const { return mResults.get(); }

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) final;
    void Reset() final;
    bool get_IsConstant() const final { return false; }
    bool get_HasAggregate() const final { return true; }
    const I_Collator* get_Collator() const final;

protected:
    /// Checks the resolved arguments and answers the type of the results.
    virtual ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) = 0;

    /// Whether the result for a constant argument is that constant, also over no rows.
    virtual bool get_KeepsConstant() const { return false; }

    /// False when DISTINCT could not change the result.
    virtual bool get_HeedsDistinct() const { return true; }

    /// Whether Accumulate reads byte ranks, as CountRows and FoldValues do.
    virtual bool get_ReadsByteRanks() const { return false; }

    /// Appends the result of each group, in order. The rows are already distinct and ordered as the call
    /// asks. ioValue is a value of the result type to work with.
    virtual void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) = 0;

private:
    const I_Value& Load(RecID) final;

    void ResolveOrderBy(const Environment& inEnvironment);
    void AccumulateDistinct(const GroupedRows& inRows);
    void AccumulateInOrder(const GroupedRows& inRows);
    void AccumulatePlaces(const GroupedRows& inRows, std::span<const std::uint32_t> inPlaces);

    EAggregateKind mKind;
    bool mIsDistinct;
    String mText;
    OrderByList mOrderBy;

    ColumnType mResultType{};
    smart_ptr<ValueField> mResults;
    RecID mCurrentResult = 0;
};

smart_ptr<ENode_Func_Agr> MakeAggregate(AggregateCall inCall);

}  // namespace ork::zsql
