#pragma once

#include <functional>
#include <span>
#include <vector>

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZShared/Values/ValueType.h"

namespace ork {
class I_FieldEx;
class I_Unknown;
class I_Localizable;
class I_Value;
struct ColumnType;
struct ValueOptions;
class TableOnValues;
class ValueField;
}  // namespace ork

namespace ork::zsql {

class Cursor;
class ScratchTable;
class SpareColumns;

/// A column's name as a SHOW writes it. The text of a literal is made once for the process and kept, so that
/// each run makes no text of its column names; a name that the statement finds as it runs is taken as it is.
class ShowColumnName {
public:
    consteval ShowColumnName(const char* inLiteral) : mLiteral(inLiteral) {}
    ShowColumnName(const String& inName) : mName(&inName) {}

    const String& get_Text() const;
    /// Whether the text lasts as long as the process.
    bool get_IsLasting() const { return mLiteral != nullptr; }

private:
    const char* mLiteral = nullptr;
    const String* mName = nullptr;
};

/// Adds the columns of a SHOW's result table and appends its rows, which the table keeps in memory. Each
/// column is written through one value: BeginRow blanks them, the kind sets some, AddRow appends them. A
/// column that a row does not set is NULL in that row where the column is nullable, and blank otherwise.
class ShowResult {
public:
    /// ioRows is empty and outlives this object.
    explicit ShowResult(TableOnValues& ioRows);

    I_Value& AddColumn(ShowColumnName inName, EValueType inType, FieldFlags inFlags = kFieldNoFlags);
    I_Value& AddVarChar(ShowColumnName inName, FieldFlags inFlags = kFieldNoFlags,
                        std::uint32_t inLength = 2044);
    I_Value& AddString(ShowColumnName inName, std::uint32_t inLength, FieldFlags inFlags = kFieldNoFlags);
    /// A column that shows itself as computed by inMethod from the others, and whose value the kind sets
    /// as that method computes it.
    I_Value& AddCalculatedString(ShowColumnName inName, std::uint32_t inLength, const char* inMethod);
    I_Value& AddText(ShowColumnName inName, FieldFlags inFlags = kFieldNoFlags);

    void BeginRow();
    void AddRow();

    /// For a kind whose rows are ready as a list, which writes them a column at a time rather than through
    /// the values: appends to inColumn's column inCount texts, or numbers, the n-th of which the function
    /// gives for n from 0, as setting the value and adding a row would. A number is never NULL, and fits
    /// the column's type. Every column is given as many values. A function may be asked for a value more
    /// than once, and gives the same value each time.
    void AppendTexts(const I_Value& inColumn, std::size_t inCount,
                     const std::function<std::u16string_view(std::size_t)>& inTextAt);
    void AppendIntegers(const I_Value& inColumn, std::size_t inCount,
                        const std::function<std::int64_t(std::size_t)>& inNumberAt);
    /// The same for numbers that are ready in a list.
    void AppendIntegers(const I_Value& inColumn, std::span<const std::int64_t> inNumbers);
    /// The column that inColumn writes, for a kind that appends to it directly (ValueField::AppendTexts) as
    /// the functions above do.
    ValueField& ColumnOf(const I_Value& inColumn) const;

private:
    I_Value& Add(ShowColumnName inName, EValueType inType, FieldFlags inFlags, std::uint32_t inLength = 0);
    ValueField& AddColumnOf(ShowColumnName inName, ColumnType inType);
    /// A column of a lasting name that an earlier result gave back, with its value as a new one would start;
    /// null when none is kept.
    I_Value* AddSpare(ShowColumnName inName, EValueType inType, FieldFlags inFlags,
                      const ValueOptions& inOptions);

    /// Each column, and the value that it is written through, which it holds.
    struct Column {
        ValueField* column;
        I_Value* value;
    };

    TableOnValues& mRows;
    const I_Localizable* mLocalizable;
    SpareColumns* mSpares;
    std::vector<Column> mColumns;
};

/// The text of a code in a list of texts by code; a code past the list has the empty text.
template <std::size_t N>
std::u16string_view TextOf(const std::u16string_view (&inTexts)[N], std::uint32_t inCode) {
    return inCode < N ? inTexts[inCode] : std::u16string_view();
}

/// The columns that SHOW TABLES and SHOW COLUMNS both give, in this order, for a table or a field: whether
/// it is encrypted, whether its structure is, whether it has a key of its own, and how many properties it
/// stores. Each stays NULL for an object that cannot tell.
struct EncryptionAndPropertyColumns {
    explicit EncryptionAndPropertyColumns(ShowResult& ioResult);

    void Write(I_Unknown& ioObject) const;
    void WritePropertyCount(I_Unknown& ioObject) const;

    I_Value& encrypted;
    I_Value& structureEncrypted;
    I_Value& requiresKey;
    I_Value& propertyCount;
};

/// Base of the SHOW statements. Each run makes a new table in memory in the statement's database, named
/// "tmp_table_" and a number, lets the kind fill it, and makes it the statement's cursor, which holds the
/// table: the table leaves the database when the cursor goes, or at once when the run fails. The node keeps
/// no hold of its own once the run is over, so earlier results stay readable while their cursors live.
/// The rows are kept in memory, column by column, so that the table costs little to make and to drop.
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
