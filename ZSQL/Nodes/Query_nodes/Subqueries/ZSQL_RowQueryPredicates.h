#pragma once

#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_Pred_Primary_Sql.h"

namespace ork::zsql {

/// Base of the comparisons of a row with the rows of a query, which is a simple SELECT without a star whose
/// columns have the types of the row.
class ENode_Pred_Row_Cmp_imp : public ENode_Pred_Primary_Sql {
public:
    ENode_Pred_Row_Cmp_imp(Row inRow, smart_ptr<Node_QueryExpr> inQuery, EPredKind inKind);

protected:
    /// Whether the comparison holds with one of the query's rows.
    Truth HoldsFor(std::uint32_t inRow, RecID inRecID);

    EPredKind mKind;

private:
    void OnResolved(Environment& ioEnvironment) final;
    void CheckColumns() const final;
};

/// (a, b) < (query) and the other comparisons. The query must give exactly one row.
class ENode_Pred_Row_Cmp_Subq final : public Cloneable<ENode_Pred_Row_Cmp_Subq, ENode_Pred_Row_Cmp_imp> {
public:
    using Cloneable::Cloneable;

    Truth Test(RecID inRecID) override;
};

enum class EQuantifier : std::uint32_t { kAll, kSome, kAny };

/// (a, b) < ALL (query), and the same with SOME or ANY.
class ENode_Pred_Row_QuantCmp final : public Cloneable<ENode_Pred_Row_QuantCmp, ENode_Pred_Row_Cmp_imp> {
public:
    ENode_Pred_Row_QuantCmp(Row inRow, smart_ptr<Node_QueryExpr> inQuery, EPredKind inKind,
                            EQuantifier inQuantifier)
        : Cloneable(std::move(inRow), std::move(inQuery), inKind),
          mIsAll(inQuantifier == EQuantifier::kAll) {}

    Truth Test(RecID inRecID) override;

private:
    void OnRowsChanged() override { mDecidingRows.reset(); }

    template <class Rows>
    Truth Quantify(const Rows& inRows, RecID inRecID);

    /// The least row, the greatest, and those with a NULL, which have no place in that order. Unless the
    /// predicate looks for an equal row, they give the same answer as all rows would.
    std::vector<std::uint32_t> FindDecidingRows() const;

    bool mIsAll;
    std::optional<std::vector<std::uint32_t>> mDecidingRows;
};

/// (a, b) [NOT] IN (query).
class ENode_Pred_Row_In_Subq final : public Cloneable<ENode_Pred_Row_In_Subq, ENode_Pred_Primary_Sql> {
public:
    ENode_Pred_Row_In_Subq(Row inRow, smart_ptr<Node_QueryExpr> inQuery, bool inIsNot);

    Truth Test(RecID inRecID) override;

private:
    bool mIsNot;
};

/// What a MATCH makes of a row with some NULLs: true, a test of its other values, or false.
enum class EMatchKind : std::uint32_t { kSimple, kPartial, kFull };

/// (a, b) MATCH [UNIQUE] [PARTIAL | FULL] (query), also for one value. A row of NULLs always matches.
class ENode_Pred_Match final : public Cloneable<ENode_Pred_Match, ENode_Pred_Primary_Sql> {
public:
    ENode_Pred_Match(Row inRow, smart_ptr<Node_QueryExpr> inQuery, bool inUnique, EMatchKind inMatch);

    Truth Test(RecID inRecID) override;

private:
    bool mUnique;
    EMatchKind mMatch;
};

/// UNIQUE (query): no two of its rows are equal, and a row with a NULL equals none.
class ENode_Pred_Unique final : public Cloneable<ENode_Pred_Unique, ENode_Pred> {
public:
    explicit ENode_Pred_Unique(smart_ptr<Node_QueryExpr> inQuery);

    void Reset() override;
    Truth Test(RecID inRecID) override;

private:
    void OnResolved(Environment& ioEnvironment) override;

    Subquery mSubquery;
    bool mIsUnique = false;
};

}  // namespace ork::zsql
