#pragma once

#include <map>
#include <memory>
#include <span>
#include <vector>

#include <sqlite3.h>

#include "ZSQL/Sqlite/ZSQL_SqliteStatement.h"

namespace ork::zsql {

/// Cells as SQLite gave them, kept apart from the statement: each one's type, and its number or where its
/// text or bytes lie. Values are made from them when they are wanted, on any thread.
class SqliteCells {
public:
    /// Keeps a copy of the cell; called under the connection's lock.
    void Keep(sqlite3_value* inCell);
    /// Fills the slot with the value of a kept cell, counted from 0. A slot whose value nobody else holds is
    /// filled again rather than made anew.
    void Fill(std::size_t inCell, smart_ptr<I_Value>& ioSlot) const;
    /// A kept cell as it is: its SQLite type, and its number or its text.
    struct View {
        int type = SQLITE_NULL;
        std::int64_t integer = 0;
        double real = 0;
        std::u16string_view text;
    };
    View ViewOf(std::size_t inCell) const;
    std::size_t get_Count() const { return mCells.size(); }
    /// The bytes that the texts and BLOBs take.
    std::size_t get_ContentSize() const { return mTexts.size() * sizeof(char16_t) + mBytes.size(); }
    /// Forgets the cells, keeping the room that they took.
    void Clear();

private:
    struct Cell {
        int type = SQLITE_NULL;
        std::uint32_t length = 0;
        union {
            std::int64_t integer = 0;
            double real;
            std::size_t offset;
        };
    };

    std::vector<Cell> mCells;
    std::u16string mTexts;
    std::vector<std::uint8_t> mBytes;
};

/// What the two kinds of cursor share: the statement that made it (a plain pointer, cleared when the
/// statement detaches it) and the descriptions of the result columns, which outlive the detach.
class SqliteCursor_imp : public RefCounted<I_SqliteCursor, ForeignPlugin_imp>, noncopyable {
public:
    explicit SqliteCursor_imp(SqliteStatement& inStatement);

    std::uint32_t get_ColumnCount() const override;
    const String& get_ColumnName(std::uint32_t inColumn) const override;
    const String& get_ColumnType(std::uint32_t inColumn) const override;
    const String& get_ColumnDeclType(std::uint32_t inColumn) const override;
    const String& get_ColumnTableName(std::uint32_t inColumn) const override;
    String get_ColumnOriginName(std::uint32_t inColumn) const override;
    smart_ptr<I_SqliteStatement> get_Statement() const override;
    void DetachStatement() override { mStatement = nullptr; }
    /// Stands before the first row of the statement's handle again, for another run, and answers whether
    /// this kind of cursor can.
    virtual bool Restart() { return false; }

protected:
    SqliteStatement& CheckValid() const;
    [[noreturn]] void ThrowHere(const String& inText) const;
    /// The values of the statement's current row, a slot for each column. A slot whose value nobody else
    /// holds is filled again rather than made anew.
    void ReadRow(std::span<smart_ptr<I_Value>> ioSlots) const;
    static void FillValue(sqlite3_value* inCell, smart_ptr<I_Value>& ioSlot);

    SqliteStatement* mStatement;
    std::shared_ptr<const SqliteColumns> mColumns;
};

/// Reads every row when it is made and keeps them; it moves freely and knows its row count.
class SqliteCursor_client final : public SqliteCursor_imp {
public:
    explicit SqliteCursor_client(SqliteStatement& inStatement);

    std::uint32_t get_RecordCount() const override;
    std::uint32_t get_CurrentRecord() const override;
    bool put_CurrentRecord(std::uint32_t inRecord) override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    smart_ptr<I_Value> get_Value(std::uint32_t inColumn) override;

    /// The rows as values, made at the first call.
    const smart_ptr<SqliteRows>& get_Rows();

private:
    /// Fills the slots with the values of the current row.
    void LoadSlots();

    // The rows are kept as their cells, and the values of one row at a time are made from them: a slot for
    // each column, and the values of other rows that the host still holds, by row and column.
    SqliteCells mCells;
    std::uint32_t mRowCount = 0;
    std::vector<smart_ptr<I_Value>> mSlots;
    std::uint32_t mSlotRow = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, smart_ptr<I_Value>> mHeld;
    /// Once the host asked for them, the rows as values, from which every value is served.
    smart_ptr<SqliteRows> mRows;
    std::uint32_t mCurrent = 0;
};

/// Steps the statement forward as it is read, and keeps no rows.
class SqliteCursor_server final : public SqliteCursor_imp {
public:
    explicit SqliteCursor_server(SqliteStatement& inStatement);

    std::uint32_t get_RecordCount() const override;
    std::uint32_t get_CurrentRecord() const override;
    bool put_CurrentRecord(std::uint32_t inRecord) override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool PrevRecord() override;
    bool NextRecord() override;
    smart_ptr<I_Value> get_Value(std::uint32_t inColumn) override;
    bool Restart() override;

private:
    friend class SqliteRowReader;

    enum class EPosition { kBeforeFirst, kOnRow, kAfterLast };

    [[noreturn]] void Refuse(const char* inOperation) const;

    EPosition mPosition = EPosition::kBeforeFirst;
    bool mIsRowRead = false;  ///< Whether the slots hold the current row.
    std::vector<smart_ptr<I_Value>> mSlots;
};

}  // namespace ork::zsql
