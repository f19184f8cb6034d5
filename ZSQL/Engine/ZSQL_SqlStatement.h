#pragma once

#include <vector>

#include "ORK/publ/Sql/ORK_I_SqlStatement.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork::zsql {

class I_SqlDatabaseEx;
class SqlPlan;

/// A text, its rows of bind values, and its plan from the first run on.
class SqlStatement final : public RefCounted<I_SqlStatement, ForeignPlugin_imp> {
public:
    SqlStatement(I_SqlDatabaseEx& ioDatabase, String inSqlText)
        : mDatabase(&ioDatabase), mSqlText(std::move(inSqlText)) {}
    ~SqlStatement() override;

    /// Lets go of the database, which is closing.
    void Invalidate();

    const String& get_SqlString() const override { return mSqlText; }
    smart_ptr<I_SqlDatabase> get_SqlDatabase() const override;

    void BindNull(std::uint32_t inPosition) override;
    void BindBoolean(std::uint32_t inPosition, bool inValue) override;
    void BindByte(std::uint32_t inPosition, std::uint8_t inValue) override;
    void BindUShort(std::uint32_t inPosition, std::uint16_t inValue) override;
    void BindShort(std::uint32_t inPosition, std::int16_t inValue) override;
    void BindULong(std::uint32_t inPosition, std::uint32_t inValue) override;
    void BindLong(std::uint32_t inPosition, std::int32_t inValue) override;
    void BindULLong(std::uint32_t inPosition, std::uint64_t inValue) override;
    void BindLLong(std::uint32_t inPosition, std::int64_t inValue) override;
    void BindFloat(std::uint32_t inPosition, float inValue) override;
    void BindDouble(std::uint32_t inPosition, double inValue) override;
    void BindString(std::uint32_t inPosition, std::u16string_view inText) override;
    void BindBinary(std::uint32_t inPosition, const void* inBytes, std::uint32_t inLength) override;
    void BindValue(std::uint32_t inPosition, const smart_ptr<I_Value>& inValue) override;
    void BindRow(const smart_ptr<BindValues>& inValues) override;
    void AddBindingRow() override;
    void put_Bindings(smart_ptr<BindRows> inRows) override;
    void ClearBindings() override;

    std::uint32_t SqlExecute() override;
    smart_ptr<I_Cursor> SqlSelect(CursorOptions inCursor) override;
    smart_ptr<QueryResult> SqlQuery(CursorOptions inCursor) override;
    smart_ptr<QueryResult> SqlQueryEx(std::uint16_t inOptions, CursorOptions inCursor) override;

private:
    bool HasRows() const { return mRows && !mRows->get_IsEmpty(); }
    /// inIsOwn: the row is the statement's alone, or null.
    void AddRow(smart_ptr<BindValues> inRow, bool inIsOwn);
    /// The rows are no longer the statement's alone, or the last row is another.
    void ForgetOwnValues(bool inOwnsRows);
    /// The place of a value in the last row, which is made or grown to have it.
    smart_ptr<I_Value>& SlotAt(std::uint32_t inPosition);
    smart_ptr<I_Value>& MakeSlotAt(std::uint32_t inPosition);
    /// Puts another value in the slot.
    void PutValue(std::uint32_t inPosition, smart_ptr<I_Value> inValue);
    /// A value of that type in the slot, to be overwritten.
    I_Value& ValueAt(std::uint32_t inPosition, EValueType inType);
    /// ValueAt where the value of the last bind of that type cannot be written again, out of its line.
    [[gnu::cold]] I_Value& MakeValueAt(std::uint32_t inPosition, EValueType inType);
    /// The stamp of the binds of a run, if the statement can vouch for one.
    std::uint64_t StampOf(const BindValues* inBinds);

    class StRun;
    /// Lets go of the object, or while a run is on holds it until the run ends.
    template <class T>
    void LetGo(smart_ptr<T>& ioHeld);

    void CheckValid() const;
    void RunQuery(const char* inOperation, CursorOptions inCursor, QueryResult& ioResult);
    /// inIsOwn: the row is one of the statement's own rows, or null.
    void Run(const smart_ptr<BindValues>& inBinds, bool inIsOwn, CursorOptions inCursor,
             QueryResult& ioResult);

    I_SqlDatabaseEx* mDatabase;  ///< Null once invalid.
    String mSqlText;
    smart_ptr<BindRows> mRows;
    smart_ptr<SqlPlan> mPlan;

    // No caller can reach rows that the statement made itself, nor the values in them. Such a value keeps its
    // type, nullability and room, so binding need ask only once whether it may overwrite it.

    bool mOwnsRows = false;  ///< mRows and each row in it were made here and handed to no caller.
    /// While mOwnsRows, for each position of the last row: the value there and its type, once binding has
    /// found that it may overwrite it; else kEmpty.
    struct Writable {
        EValueType type = EValueType::kEmpty;
        I_Value* value = nullptr;
    };
    std::vector<Writable> mWritable;
    /// While mOwnsRows and there is one row: its NewShapeStamp, or 0 until a run asks for one.
    std::uint64_t mBindStamp = 0;

    std::uint32_t mRuns = 0;  ///< Those that are on.
    /// What the statement let go of while runs were on, which may still work on it: a text may close its own
    /// database.
    std::vector<smart_ptr<I_Unknown>> mHeldForRuns;
};

}  // namespace ork::zsql
