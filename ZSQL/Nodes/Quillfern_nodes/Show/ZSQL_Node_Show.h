#pragma once

#include <vector>

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZShared/Values/ValueType.h"

namespace ork {
class I_FieldEx;
class I_Value;
class TableOnValues;
}  // namespace ork

namespace ork::zsql {

class Cursor;
class ScratchTable;

/// Adds the columns of a SHOW's result table and appends its rows. Each column's value is taken once, and
/// every row is written through it: BeginRow blanks the record, the values are set, AddRow appends it. A
/// nullable column that a row does not set is NULL in that row.
class ShowResult {
public:
    explicit ShowResult(I_TableEx& ioTable) : mTable(&ioTable) {}
    /// Rows kept in memory, whose columns are all nullable: a row gets NULL where it writes nothing.
    explicit ShowResult(TableOnValues& ioRows) : mRows(&ioRows) {}

    I_Value& AddColumn(const String& inName, EValueType inType, FieldFlags inFlags = kFieldNoFlags);
    I_Value& AddVarChar(const String& inName, FieldFlags inFlags = kFieldNoFlags,
                        std::uint32_t inLength = 2044);
    I_Value& AddString(const String& inName, std::uint32_t inLength, FieldFlags inFlags = kFieldNoFlags);
    /// A column that its method computes, and that no row writes.
    void AddCalculatedString(const String& inName, std::uint32_t inLength, const String& inMethod);
    I_Value& AddText(const String& inName, FieldFlags inFlags = kFieldNoFlags);

    void BeginRow();
    void AddRow();

    /// Only of rows that are not kept in memory.
    I_TableEx& get_Table() const { return *mTable; }

private:
    I_Value& Keep(I_FieldEx& ioField);
    I_Value& KeepInMemory(const String& inName, EValueType inType, std::uint32_t inLength = 0);

    I_TableEx* mTable = nullptr;
    TableOnValues* mRows = nullptr;
    /// The value that each column of rows in memory is written through.
    std::vector<smart_ptr<I_Value>> mValues;
};

/// Base of the SHOW statements. Each run makes a new table in memory in the statement's database, named
/// "tmp_table_" and a number, lets the kind fill it, and makes it the statement's cursor, which holds the
/// table: the table leaves the database when the cursor goes, or at once when the run fails. The node keeps
/// no hold of its own once the run is over, so earlier results stay readable while their cursors live.
///
/// A SHOW is a statement of its own: as an operand of a set operation, a sub-query or a derived table it is
/// refused when the query around it is prepared, with ERR_SQL_SEMANTIC_ERROR. An ORDER BY or LIMIT after it
/// sorts and cuts its rows as after any query.
class Node_Show : public Node_QueryExpr, public PrintedNode {
public:
    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase) override;
    void CheckStandsAlone() const override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    /// Checks what can be checked before the run; most kinds look their names up only when they run.
    void DoPreprocessSql(SqlEnvironment&) override {}

    /// Adds the columns, in their order, then the rows.
    virtual void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                                  Node_Explain* ioExplain) = 0;

    /// Whether the kind's rows are kept in memory, without a table in the database: for a kind that adds no
    /// calculated column, and writes every column that it wants other than NULL.
    virtual bool get_KeepsRowsInMemory() const { return false; }

    /// The rows as the statement gives them, before an ORDER BY or LIMIT written after it.
    virtual smart_ptr<I_TableEx> ArrangeRows(smart_ptr<I_TableEx> inRows) const { return inRows; }

    /// Makes the rows the statement's cursor.
    virtual Cursor& MakeResultCursor(SqlEnvironment& ioEnvironment, smart_ptr<I_TableEx> inRows,
                                     Node_Explain* ioExplain);

private:
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) final;

    /// Only while a run lasts.
    smart_ptr<ScratchTable> mResultTable;
};

}  // namespace ork::zsql
