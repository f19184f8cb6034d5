#pragma once

#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"
#include "ORK/publ/Table/ORK_TableOrAlias.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_Select_OrderBy_Elem.h"
#include "ZShared/RowSets/SortOrder.h"

namespace ork {
class I_DatabaseEx;
class I_TableEx;
class Table_Indirect;
class TableOnValues;
}  // namespace ork

namespace ork::zsql {

struct ResultColumn {
    String name;
    ColumnType type;
};

/// Base of everything that gives rows. A kind of query makes its rows; this class orders and limits them.
///
/// The owner of a query calls PreprocessSql once, then Run any number of times, and ResetSql when it no
/// longer needs the result. A query leaves the environment's list of tables alone and does not see it: to
/// let it name the columns of an enclosing query, prepare it after Environment::EnterSubquery.
class Node_QueryExpr : public SqlNode {
public:
    struct Limit {
        std::uint32_t rows = kNoRecordLimit;
        std::uint32_t offset = 0;
    };

    const OrderByList& get_OrderBy() const { return mOrderBy; }
    void put_OrderBy(OrderByList inItems) { mOrderBy = std::move(inItems); }
    const Limit& get_Limit() const { return mLimit; }
    void SetLimit(Limit inLimit) { mLimit = inLimit; }
    /// Whether there is an ORDER BY or a LIMIT.
    bool get_IsArranged() const;

    void PreprocessSql(SqlEnvironment& ioEnvironment) final;

    /// The columns that every result will have. It is asked after PreprocessSql and before Run, and evaluates
    /// nothing. A kind that cannot stand inside another query refuses.
    virtual std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase);

    /// The tables of the FROM clause, in its order, once prepared; empty for a kind that has none.
    virtual std::span<const TableOrAlias> get_FromTables() const { return {}; }

    /// Refuses, when prepared as an operand of a set operation, a kind that can only be a statement of its
    /// own.
    virtual void CheckStandsAlone() const {}

    /// A result for the present data, bind values and outer references, without a cursor or locks and on no
    /// particular row; its fields read the records that ListRecords gives. Its columns may evaluate this
    /// tree, so it is not to be read after the next Run or ResetSql.
    smart_ptr<I_TableEx> Run(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    /// Whether Run would give a row, which a kind may be able to tell sooner.
    virtual bool HasRows(SqlEnvironment& ioEnvironment);

    /// Runs the query, and makes the result the statement's cursor.
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    virtual void DoPreprocessSql(SqlEnvironment& ioEnvironment) = 0;

    /// The rows before DISTINCT, ORDER BY and LIMIT. An indirect table is then changed in place.
    virtual smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) = 0;

    virtual bool get_IsDistinct() const { return false; }

    /// Whether the rows belong to no table, so that their cursor has nothing to lock.
    virtual bool get_IsComputed() const { return false; }

    /// What an ORDER BY item sorts by: the result's column of its number or name, unless overridden.
    virtual SortItem MakeSortItem(const Node_Select_OrderBy_Elem& inItem, Table_Indirect& ioResult);

    /// Gets the finished result of each run.
    virtual void OnResult(I_TableEx&) {}

private:
    /// Run's sorting, limit or removal of duplicates, apart from the road of a result that needs none: it
    /// costs far more than the call.
    [[gnu::cold]] void ArrangeResult(smart_ptr<I_TableEx>& ioResult, Node_Explain* ioExplain);
    void Arrange(Table_Indirect& ioResult, Node_Explain* ioExplain);
    void ApplyOrderBy(Table_Indirect& ioResult, const SortOrder& inOrder, Node_Explain* ioExplain) const;

    OrderByList mOrderBy;
    Limit mLimit;
};

/// A node that stands for the one value of a query: a sub-query in an expression.
class ScalarSubquery {
public:
    virtual const Node_QueryExpr& get_Query() const = 0;

protected:
    ~ScalarSubquery() = default;
};

/// The environment in which a query resolves its names: a copy without the tables of the statement around it.
SqlEnvironment MakeQueryScope(const SqlEnvironment& inEnvironment);

std::vector<ResultColumn> ColumnsOf(const I_TableEx& inTable);

/// A table in memory with such columns and no rows.
smart_ptr<TableOnValues> MakeEmptyResult(I_DatabaseEx& ioDatabase, std::vector<ResultColumn> inColumns);

}  // namespace ork::zsql
