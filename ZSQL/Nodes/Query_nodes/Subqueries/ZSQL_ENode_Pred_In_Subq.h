#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_ComputedList.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_Pred_Primary_Sql.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_IntegerSet.h"

namespace ork::zsql {

/// value [NOT] IN (query). It is never unknown: NULLs among the rows are skipped, and for a NULL value both
/// forms are false.
class ENode_Pred_In_Subq final : public Cloneable<ENode_Pred_In_Subq, ENode_Pred_Primary_Sql>,
                                 public ComputedList {
public:
    ENode_Pred_In_Subq(smart_ptr<ENode> inValue, smart_ptr<Node_QueryExpr> inQuery, bool inIsNot);

    EPredKind get_PredKind() const override { return EPredKind::kIn; }
    Truth Test(RecID inRecID) override;
    void Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches) override;
    /// A stored column's integers sought among integers are tested a word of records at a time, on the
    /// kernel's workers where the set is long.
    smart_ptr<I_RowSet> FilterAll(const BitSet& inRecords) override;
    /// The same, with the numbers of a column of the records kept read along by the same workers.
    smart_ptr<I_RowSet> FilterAllAlong(const BitSet& inRecords, NumbersAlong& ioAlong) override;
    std::optional<std::vector<smart_ptr<I_Value>>> ListSearchValues(std::uint32_t inMostValues) override;
    bool get_FiltersShared() override;

private:
    void OnResolved(Environment& ioEnvironment) override;
    void CheckColumns() const override;
    void OnRowsChanged() override { mIntegers.reset(); }

    ENode& get_Cell() const { return *mReader.get_Cells().front(); }

    /// FilterAll, with the numbers of ioAlong's column read along where it is given.
    smart_ptr<I_RowSet> FilterByWords(const BitSet& inRecords, NumbersAlong* ioAlong);
    /// Whether the query is uncorrelated and integers are sought among integers.
    bool SeeksIntegers();
    /// The rows of the query where SeeksIntegers; otherwise null.
    const IntegerSet* GetIntegers();

    bool mIsNot;
    std::optional<IntegerSet> mIntegers;
};

/// EXISTS (query). Its arguments are the outer columns in the query.
class ENode_Pred_Exists final : public Cloneable<ENode_Pred_Exists, ENode_Pred> {
public:
    explicit ENode_Pred_Exists(smart_ptr<Node_QueryExpr> inQuery);

    EPredKind get_PredKind() const override { return EPredKind::kExists; }
    void Reset() override;
    Truth Test(RecID inRecID) override { return mSubquery.HasRows(inRecID); }

private:
    void OnResolved(Environment& ioEnvironment) override { mSubquery.Prepare(ioEnvironment, mArgs); }

    Subquery mSubquery;
};

}  // namespace ork::zsql
