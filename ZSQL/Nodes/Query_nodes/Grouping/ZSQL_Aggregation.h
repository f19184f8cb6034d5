#pragma once

#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_GroupBy.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Ranking.h"

namespace ork {
class I_FieldEx;
class ValueField;
}  // namespace ork

namespace ork::zsql {

class ENode_Func_Agr;

/// Makes the result of one run of a grouped query: a row for each group, in the order of the keys, and with
/// ROLLUP a row after the groups that share their first keys. Without keys all rows are one group.
///
/// Whatever is not an aggregate is evaluated on the first row of the group.
class Aggregation {
public:
    /// inGroupBy is null without a GROUP BY clause. All three outlive the object.
    Aggregation(const SourceRows& inRows, std::span<const SelectColumn> inColumns, const GroupBy* inGroupBy);

    smart_ptr<TableOnValues> Execute(I_DatabaseEx& ioDatabase);

    /// Before the rows are found: has the columns that the aggregates will fold read into memory meanwhile,
    /// for rows that most of their tables' records stand in, as a join's without a filter do.
    static void ReadFoldedColumnsAhead(std::span<const SelectColumn> inColumns);

private:
    /// The groups that the first so many keys make.
    struct Level {
        std::size_t keyCount;
        Ranking groups;
    };

    struct ResultRow {
        RecID record;  ///< 0 when there is none, or no column reads it.
        RecID result;  ///< Among the results of the aggregates.
        std::size_t keyCount;
    };

    void MakeLevels();
    /// Gives every aggregate of the columns its results at each level, each aggregate once; with a single
    /// level of many rows, the groups' first rows are meanwhile found on a worker.
    void CalculateAggregates();
    void ListResultRows();
    /// Where the rows are a sole group that a search finds when first asked for, puts first among mAggregates
    /// the first that folds the numbers of a column, so that the search finds the rows while it reads them
    /// along (SourceRows::ReadAlong): one pass over the column's pages both tests and folds. Else has the
    /// rows found at once.
    void TakeFoldAhead();
    /// The places of the groups' first rows, by group.
    Ranking::Places FindFirstPlaces();
    void FillColumn(ENode& ioExpression, ValueField& ioColumn) const;
    /// The column of the sole key of GROUP BY, a stored field, where the groups' ranking knows their keys:
    /// false, and no column filled, otherwise.
    bool FillKeyColumn(const I_FieldEx& inField, ValueField& ioColumn) const;
    /// The column of a stored field, read at the first row of each group, when there is a single level.
    void FillStoredColumn(I_FieldEx& inField, ValueField& ioColumn) const;
    /// The column is NULL in the rows that have fewer than inKeyCount keys.
    void EvaluateColumn(ENode& ioExpression, std::size_t inKeyCount, ValueField& ioColumn) const;

    const SourceRows& mRows;
    std::span<const SelectColumn> mColumns;
    const GroupBy* mGroupBy;
    std::vector<Level> mLevels;  ///< From the finest to the coarsest.
    LargeVector<ResultRow> mResultRows;
    /// With a single level, the places of the groups' first rows in the order of the rows; else empty.
    Ranking::Places mFirstPlaces;
    /// Those of the columns, each once.
    std::vector<ENode_Func_Agr*> mAggregates;
    /// The result's columns, one for each of mColumns, filled once the aggregates are done.
    std::vector<ValueField*> mResultColumns;
};

}  // namespace ork::zsql
