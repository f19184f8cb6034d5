#pragma once

#include <memory>
#include <vector>

#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Objects/ForeignPlugin.h"
#include "ZShared/Strings/String.h"

namespace ork {
class Locking_Command;
class Node_Explain;
class Table_Indirect;
}  // namespace ork

namespace ork::zsql {

class Cursor;
class I_SqlDatabaseEx;
class SqlCommand;
class SqlPlan;

/// Keeps the cursor of a statement's run for the statement's next run, which then takes it again instead of
/// making one, once the host has let go of it. The cursor does on that release all that it would do when
/// destroyed (it leaves its database's list, lets go of its rows, locks and run), so that nothing a host sees
/// tells a kept cursor from a new one; only its memory and its making are spared.
class CursorKeeper : noncopyable {
public:
    CursorKeeper() = default;
    /// Destroys a kept cursor that nobody holds; one that the host still holds is destroyed as any other
    /// once it lets go.
    ~CursorKeeper();

    /// A cursor over inTable, as Cursor's constructor makes it: the kept one where nobody holds it, else a
    /// new one, which is kept from then on where none is.
    smart_ptr<Cursor> MakeCursor(I_SqlDatabaseEx& ioDatabase, smart_ptr<I_TableEx> inTable,
                                 CursorOptions inOptions, const std::shared_ptr<const String>& inSqlText);

private:
    friend class Cursor;

    Cursor* mCursor = nullptr;
    bool mIsHeld = false;  ///< Whether anybody holds mCursor.
};

/// A result table as the host sees it, with its record locks and all that must live as long as it does.
/// Statements make one with SqlEnvironment::PublishTable.
class Cursor : public RefCounted<I_Cursor, ForeignPlugin_imp>, private LastReleaseTaker {
public:
    /// inSqlText is shared with the statement, which may be gone before the cursor is; it is never null.
    Cursor(I_SqlDatabaseEx& ioDatabase, smart_ptr<I_TableEx> inTable, CursorOptions inOptions,
           std::shared_ptr<const String> inSqlText);
    ~Cursor() override;

    void* QueryInterface(InterfaceId inId) override;

    /// A cursor's memory is kept for the next one that the thread makes.
    static void* operator new(std::size_t inSize);
    static void operator delete(void* inBlock, std::size_t inSize) noexcept;

    /// Takes the locks and loads the first row.
    void OnCreated(Node_Explain* ioExplain);

    /// Keeps an object alive until the result table is gone.
    void Hold(smart_ptr<I_Unknown> inObject);

    /// Keeps the run that made the result going while the result's columns may evaluate its tree, and
    /// finishes it once the result is gone, after letting go of what it holds.
    void HoldRun(SqlCommand& ioCommand);

    /// Lets go of the rows and of the database, which is closing.
    void Detach();

    // I_Cursor

    const String& get_QueryText() const override { return *mSqlText; }
    CursorOptions get_Options() const override { return mOptions; }
    bool get_IsReadOnly() const override;
    std::uint32_t get_Position() const override { return mPosition; }
    void put_Position(std::uint32_t inPosition) override;
    smart_ptr<I_Table> get_Table() const override { return HandOutTable(); }
    void put_Table(smart_ptr<I_Table> inTable) override;
    RecID get_PrimaryRecID() const override;
    std::uint32_t get_JoinedTableCount() const override;
    RecID get_JoinedRecID(std::uint32_t inTable) const override;
    smart_ptr<ArraySet> ToArraySet() const override;
    void EditRecord() override;
    ErrorCode Requery(const String& inSqlText) override;
    ErrorCode Execute() override;
    ErrorCode get_ErrorCode() const override { return mErrorCode; }

    // I_Table: what the cursor does itself

    bool get_BOF() const override { return mPosition == 0; }
    bool get_EOF() const override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    RecID AddRecord() override;
    void UpdateRecord(RecID inRecID) override;
    void UpdateAllRecords(const I_RowSet* inRecords) override;
    void DeleteRecord(RecID inRecID) override;
    void DeleteAllRecords(const I_RowSet* inRecords) override;
    smart_ptr<I_Database> get_Database() const override;

    // I_Table: what the result table answers. Without one the answer is false, 0, empty or null.

    std::int32_t get_ID() const override;
    const String& get_Name() const override;
    void put_Name(const String& inName) override;
    std::uint64_t get_Size() const override;
    std::uint16_t get_FieldCount() const override;
    smart_ptr<I_Field> get_Field(const String& inName) const override;
    smart_ptr<I_Field> get_Field(std::uint16_t inPosition) const override;
    smart_ptr<I_Field> GetField(std::uint16_t inID) const override;
    std::uint32_t get_RecordCount() const override;
    std::uint32_t get_PhysicalRecordCount() const override;
    bool get_RecordExists(RecID inRecID) const override;
    RecID get_RecID() const override;
    bool put_RecID(RecID inRecID) override;
    std::uint64_t get_OID() const override;
    bool get_HasMark() const override;
    void put_HasMark(bool inValue) override;
    void SetBlank(EUpdateMode inMode) override;
    void Flush() override;
    bool get_IndexChanges() const override;
    void put_IndexChanges(bool inValue) override;
    smart_ptr<I_RowSet> SelectAllRecords() const override;
    smart_ptr<I_RowSet> SelectNone() const override;
    smart_ptr<I_RowSet> InvertSelection(const I_RowSet* inRecords) const override;
    smart_ptr<I_RowSet> Sort(const I_RowSet* inRecords, const SortOrder& inOrder) override;
    smart_ptr<I_RowSet> Sort(const I_RowSet* inRecords, I_Field& inField, bool inAscending) override;
    std::uint16_t get_LinkCount() const override;
    smart_ptr<I_Link> get_Link(const String& inName) const override;
    smart_ptr<I_Link> get_Link(std::uint16_t inPosition) const override;

    // I_Table: what means nothing for a cursor

    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return true; }
    std::uint32_t get_MaxRecordCount() const override { return UINT32_MAX; }
    smart_ptr<I_Field> CreateField(const String&, EValueType, FieldFlags, I_PropertyContainer*) override;
    void DropField(I_Field&) override {}
    smart_ptr<I_Field> ConvertField(I_Field& ioField, EValueType, FieldFlags, I_PropertyContainer*) override;
    void Truncate() override;
    std::uint32_t get_KeyValueCount() const override { return 0; }
    smart_ptr<I_KeyValue> get_KeyValue(const String&) const override { return nullptr; }
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t) const override { return nullptr; }
    smart_ptr<I_KeyValue> GetKeyValueByID(std::int32_t) const override { return nullptr; }
    smart_ptr<I_KeyValue> CreateKeyValue(const String&, const KeyValueOptions&) override;
    void DropKeyValue(I_KeyValue*) override;
    void EnsureIndexes() override {}
    void Reindex() override {}
    void Repair() override {}
    bool Diagnose(I_OStream*, EVerboseLevel) override { return true; }
    bool Diagnose(I_Location&, EVerboseLevel) override { return true; }

private:
    friend class CursorKeeper;
    class StHold;

    /// What the constructor does, for a cursor that its keeper takes again.
    void Reopen(I_SqlDatabaseEx& ioDatabase, smart_ptr<I_TableEx> inTable, CursorOptions inOptions,
                const std::shared_ptr<const String>& inSqlText);
    /// Where a keeper keeps the cursor: what the destructor does, but the memory stays with the keeper.
    bool TakeLastRelease() noexcept override;

    Table_Indirect* get_IndirectTable() const;
    /// The result table, for the host to hold or to change. It is then never shown again as another
    /// result.
    I_TableEx* HandOutTable() const;
    bool IsOverJoin() const;
    void CheckWritable(bool inRefused, const char* inWarning) const;
    smart_ptr<I_RowSet> SelectShownRecords() const;
    void LockRows(Node_Explain* ioExplain);
    void LockRecord(RecID inRecID);
    void Lock(smart_ptr<I_RowSet> inRecords);
    void UnlockRows();
    void ShowTable(smart_ptr<I_TableEx> inTable);
    /// NextRecord past its quickest step.
    bool MoveToNext();
    void DropRows();
    void RunQuery();

    I_SqlDatabaseEx* mSqlDatabase;  ///< Null once detached.
    LockOwner mCursorID;
    std::shared_ptr<const String> mSqlText;
    CursorOptions mOptions;
    smart_ptr<I_TableEx> mTable;  ///< Null once detached, and between Requery and Execute.
    /// mTable where it is an indirect table, whose walk over kept numbers the cursor steps through itself.
    Table_Indirect* mIndirect = nullptr;
    std::uint32_t mPosition = 0;
    std::vector<smart_ptr<Locking_Command>> mLocks;
    std::vector<smart_ptr<I_Unknown>> mHeld;  ///< Those held after mFirstHeld, in order.
    /// Most results hold one object, the run that made them, which then needs no vector. Declared after
    /// mHeld, so that it is let go of first, as it was held first.
    smart_ptr<I_Unknown> mFirstHeld;
    smart_ptr<SqlCommand> mRun;
    smart_ptr<SqlPlan> mQuery;  ///< Of the last Requery.
    ErrorCode mErrorCode = 0;
    CursorKeeper* mKeeper = nullptr;  ///< Null unless a keeper keeps the cursor.
};

}  // namespace ork::zsql
