#pragma once

#include <functional>

#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowComparer.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_Subquery.h"

namespace ork::zsql {

/// Base of the predicates that test a row against the rows of a sub-query. Its arguments are the values of
/// the row, and then the outer columns in the query.
///
/// The rows of an uncorrelated query are hashed when they are first searched; those of a correlated one serve
/// only one record, and are scanned.
class ENode_Pred_Primary_Sql : public ENode_Pred {
public:
    ENode_Pred_Primary_Sql(const FunctionDescriptor& inDescriptor, Row inRow,
                           smart_ptr<Node_QueryExpr> inQuery);

    void Reset() final;

protected:
    RowView get_Row() const { return get_Args().first(mDegree); }

    /// Prepares the query, and calls CheckColumns.
    void OnResolved(Environment& ioEnvironment) override;

    /// Throws unless the query's columns suit the row: ERR_FIELD_COUNT here, when their numbers differ.
    virtual void CheckColumns() const;

    /// Drops what a class has worked out from the query's rows.
    virtual void OnRowsChanged() {}

    /// Makes the query's rows those for the record, as the functions below need, and answers their number.
    std::uint32_t LoadRows(RecID inRecID);

    /// Compares the row with that of the query's rows which mReader shows.
    RowComparer& get_Comparer();

    /// How many of the query's rows equal the row. The counting may stop at inEnough.
    std::uint32_t CountEqualRows(RecID inRecID, std::uint32_t inEnough);

    /// How many of them inHolds is true for, with mReader on each in turn, but at most inEnough.
    std::uint32_t CountRowsWhere(std::uint32_t inEnough, const std::function<bool()>& inHolds);

    /// Whether any of them equals the row. When none does, the answer is unknown if inIsUnknown says so of
    /// one.
    Truth HasEqualRow(RecID inRecID, const std::function<bool()>& inIsUnknown);

    Subquery mSubquery;
    RowReader mReader;

private:
    struct HashedRows {
        DistinctValues keys;
        std::vector<std::uint32_t> counts;   ///< Of the rows that have each key.
        std::vector<std::uint32_t> keyless;  ///< The rows with a NULL.
    };

    /// Null when the rows are to be scanned.
    const HashedRows* GetHashedRows(RecID inRecID);

    std::size_t mDegree;
    std::optional<RowComparer> mComparer;
    std::optional<HashedRows> mHashedRows;
};

}  // namespace ork::zsql
