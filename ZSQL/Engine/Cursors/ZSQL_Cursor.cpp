#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"

#include <utility>

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect_Steps.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_LockManager.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlPlan.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/ArraySet.h"

// GCC tells of the address checker by a macro, and Clang before version 17 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLFERN_CHECKS_ADDRESSES
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLFERN_CHECKS_ADDRESSES
#endif
#endif

namespace ork::zsql {
namespace {

CursorOptions Permitted(CursorOptions inOptions) {
    if (inOptions.location == ECursorLocation::kClientSide && inOptions.lockType == ELockType::kReadWrite) {
        inOptions.lockType = ELockType::kReadOnly;
    }
    return inOptions;
}

template <class Step>
ErrorCode CodeOfFailure(Step inStep) {
    try {
        inStep();
        return 0;
    } catch (const xException& error) {
        return error.get_ErrorCode();
    }
}

#if !defined(QUILLFERN_CHECKS_ADDRESSES)
/// The memory of the last cursor that the thread let go of, for the next one that it makes: a statement run
/// again and again makes and drops one for each run, and the allocator's road was a tenth of that. The
/// address checker's builds take it from the allocator each time, so that a cursor used after it went is
/// still found. Both are plain data, so that each use reaches them without a test that they were made; what
/// gives the memory back at the thread's end is made only when the first block is kept. (At a fixed offset of
/// the thread's block they would spare the call that finds them, but the thread checker's builds then read
/// them as garbage.)
enum class ESpare : unsigned char { kUnclaimed, kKept, kGone };
struct SpareCursor {
    void* block;
    ESpare state;
};
constinit thread_local SpareCursor tSpareCursor{nullptr, ESpare::kUnclaimed};

struct SpareCursorRelease : noncopyable {
    /// Once the thread's end has let go of it, a cursor that goes later gives its memory back at once.
    ~SpareCursorRelease() {
        ::operator delete(std::exchange(tSpareCursor.block, nullptr), sizeof(Cursor));
        tSpareCursor.state = ESpare::kGone;
    }
};

/// Keeps the first block that the thread lets go of, unless the thread's end is past: the memory's release at
/// the thread's end is set up with it.
[[gnu::cold]] [[gnu::noinline]] bool KeepFirstSpareCursor(void* inBlock) {
    if (tSpareCursor.state == ESpare::kGone) {
        return false;
    }
    thread_local const SpareCursorRelease sRelease;
    tSpareCursor = {inBlock, ESpare::kKept};
    return true;
}
#endif

}  // namespace

void* Cursor::operator new(std::size_t inSize) {
#if !defined(QUILLFERN_CHECKS_ADDRESSES)
    if (inSize == sizeof(Cursor)) {
        if (void* block = std::exchange(tSpareCursor.block, nullptr)) {
            return block;
        }
    }
#endif
    return ::operator new(inSize);
}

void Cursor::operator delete(void* inBlock, std::size_t inSize) noexcept {
#if !defined(QUILLFERN_CHECKS_ADDRESSES)
    if (SpareCursor& spare = tSpareCursor; inSize == sizeof(Cursor) && !spare.block) {
        if (spare.state == ESpare::kKept) {
            spare.block = inBlock;
            return;
        }
        if (KeepFirstSpareCursor(inBlock)) {
            return;
        }
    }
#endif
    ::operator delete(inBlock, inSize);
}

/// Holds the cursor, its rows and its database while a change or a query of the cursor runs: a trigger of the
/// host may close the database, which detaches the cursor, and let go of the host's last references to them.
class Cursor::StHold : noncopyable {
public:
    explicit StHold(Cursor& ioCursor)
        : mDatabase(ioCursor.mSqlDatabase), mCursor(&ioCursor), mTable(ioCursor.mTable) {}

private:
    // They go in the reverse order: the cursor leaves its database's list before the database goes.
    const smart_ptr<I_SqlDatabaseEx> mDatabase;
    const smart_ptr<Cursor> mCursor;
    const smart_ptr<I_TableEx> mTable;
};

// Life cycle

Cursor::Cursor(I_SqlDatabaseEx& ioDatabase, smart_ptr<I_TableEx> inTable, CursorOptions inOptions,
               std::shared_ptr<const String> inSqlText)
    : mSqlDatabase(&ioDatabase),
      mCursorID(ioDatabase.AllocateID()),
      mSqlText(std::move(inSqlText)),
      mOptions(Permitted(inOptions)) {
    ioDatabase.AddCursor(*this);
    ShowTable(std::move(inTable));
}

Cursor::~Cursor() {
    Detach();
}

void* Cursor::QueryInterface(InterfaceId inId) {
    if (inId == LastReleaseTaker::kInterfaceId) {
        return mKeeper ? static_cast<LastReleaseTaker*>(this) : nullptr;
    }
    return RefCounted::QueryInterface(inId);
}

void Cursor::Reopen(I_SqlDatabaseEx& ioDatabase, smart_ptr<I_TableEx> inTable, CursorOptions inOptions,
                    const std::shared_ptr<const String>& inSqlText) {
    RestartCount();
    mCursorID = ioDatabase.AllocateID();
    ioDatabase.AddCursor(*this);
    mSqlDatabase = &ioDatabase;
    if (mSqlText != inSqlText) {
        mSqlText = inSqlText;
    }
    mOptions = Permitted(inOptions);
    mErrorCode = 0;
    ShowTable(std::move(inTable));
}

bool Cursor::TakeLastRelease() noexcept {
    CursorKeeper* const keeper = mKeeper;
    if (get_HasHostData()) {
        // The host's finalizer is for the cursor's end, and a new run must not show the host's data.
        keeper->mCursor = nullptr;
        mKeeper = nullptr;
        put_TakesLastRelease(false);
        return false;
    }
    // The run may be the last hold on the statement, whose keeper then destroys this cursor: it is let go of
    // last.
    const smart_ptr<SqlCommand> run = mRun;
    Detach();
    keeper->mIsHeld = false;
    return true;
}

CursorKeeper::~CursorKeeper() {
    if (!mCursor) {
        return;
    }
    mCursor->mKeeper = nullptr;
    mCursor->put_TakesLastRelease(false);
    if (!mIsHeld) {
        // Destroyed by a last release, as every counted object is.
        mCursor->RestartCount();
        const smart_ptr<Cursor> last(mCursor);
    }
}

smart_ptr<Cursor> CursorKeeper::MakeCursor(I_SqlDatabaseEx& ioDatabase, smart_ptr<I_TableEx> inTable,
                                           CursorOptions inOptions,
                                           const std::shared_ptr<const String>& inSqlText) {
    if (mCursor && !mIsHeld) {
        mCursor->Reopen(ioDatabase, std::move(inTable), inOptions, inSqlText);
        mIsHeld = true;
        return mCursor;
    }
    auto cursor = MakeRef<Cursor>(ioDatabase, std::move(inTable), inOptions, inSqlText);
    if (!mCursor) {
        mCursor = cursor.get();
        mIsHeld = true;
        cursor->mKeeper = this;
        cursor->put_TakesLastRelease(true);
    }
    return cursor;
}

void Cursor::OnCreated(Node_Explain* ioExplain) {
    const StExplainItem item(ioExplain, {}, {}, u"Cursor Creation");
    LockRows(ioExplain);
    mTable->FirstRecord();
}

void Cursor::Hold(smart_ptr<I_Unknown> inObject) {
    if (!mFirstHeld && mHeld.empty()) {
        mFirstHeld = std::move(inObject);
    } else {
        mHeld.push_back(std::move(inObject));
    }
}

void Cursor::HoldRun(SqlCommand& ioCommand) {
    mRun = &ioCommand;
}

void Cursor::Detach() {
    if (!mSqlDatabase) {
        return;
    }
    DropRows();
    mQuery.reset();
    mSqlDatabase->ReleaseID(mCursorID);
    std::exchange(mSqlDatabase, nullptr)->RemoveCursor(*this);
}

void Cursor::ShowTable(smart_ptr<I_TableEx> inTable) {
    if (inTable) {
        inTable->put_InScope(true);
    }
    if (mTable) {
        mTable->put_InScope(false);
    }
    mTable = std::move(inTable);
    mIndirect = mTable ? AsIndirect(*mTable) : nullptr;
    mPosition = 0;
}

void Cursor::DropRows() {
    UnlockRows();
    ShowTable(nullptr);
    // In the order they were held.
    mFirstHeld.reset();
    mHeld.clear();
    if (const smart_ptr<SqlCommand> run = std::exchange(mRun, nullptr)) {
        run->Finish();
    }
}

void Cursor::put_Table(smart_ptr<I_Table> inTable) {
    if (mSqlDatabase) {
        UnlockRows();
        ShowTable(QueryAs<I_TableEx>(inTable));
        LockRows(nullptr);
    }
}

// Another query

ErrorCode Cursor::Requery(const String& inSqlText) {
    mSqlText = std::make_shared<const String>(inSqlText);
    mQuery.reset();
    if (!mSqlDatabase) {
        return mErrorCode = ERR_CURSOR_ALREADY_CLOSED;
    }
    DropRows();
    return mErrorCode = CodeOfFailure(
               [this] { mQuery = MakeRef<SqlPlan>(*mSqlDatabase, *mSqlText, SqlPlan::EUse::kRepeatedly); });
}

ErrorCode Cursor::Execute() {
    const StHold hold(*this);
    if (mErrorCode == 0) {
        mErrorCode = CodeOfFailure([this] {
            if (mQuery) {
                RunQuery();
            }
            if (!mTable) {
                throw xCursorError(ERR_CURSOR_ALREADY_CLOSED, ToString(mCursorID));
            }
            mPosition = 0;
            mTable->FirstRecord();
        });
    }
    return mErrorCode;
}

/// The query's own cursor takes no locks, and only keeps the rows alive for this one.
void Cursor::RunQuery() {
    DropRows();
    QueryResult result;
    mQuery->Run({}, result);
    const smart_ptr<I_Cursor> rows = result.get_AsCursor();
    if (!rows) {
        throw xCursorError(ERR_CURSOR_EXCEPTION);
    }
    Hold(rows);
    StOnExit undo([this] { DropRows(); });
    put_Table(rows->get_Table());
    undo.Dismiss();
}

// Locks

void Cursor::LockRows(Node_Explain* ioExplain) {
    if (mOptions.lockType != ELockType::kNoLocks && get_RecordCount() != 0) {
        const StExplainItem item(ioExplain, {}, {}, u"Record Locks");
        Lock(SelectShownRecords());
    }
}

void Cursor::Lock(smart_ptr<I_RowSet> inRecords) {
    const ELockKind kind =
        mOptions.lockType == ELockType::kReadOnly ? ELockKind::kShared : ELockKind::kExclusive;
    auto command = MakeRef<Locking_Command>(mCursorID);
    command->AddItem(kind, *mTable, std::move(inRecords));
    if (const auto conflict = mSqlDatabase->get_DatabaseEx().get_LockManager().LockCommand(command)) {
        throw xTableError(ERR_TABLE_RECORD_LOCKED, ToString(conflict->recID), conflict->table->get_Name());
    }
    mLocks.push_back(std::move(command));
}

void Cursor::LockRecord(RecID inRecID) {
    auto record = MakeRef<ArraySet>();
    record->Append(inRecID);
    Lock(std::move(record));
}

void Cursor::UnlockRows() {
    for (const smart_ptr<Locking_Command>& command : mLocks) {
        mSqlDatabase->get_DatabaseEx().get_LockManager().UnlockCommand(*command);
    }
    mLocks.clear();
}

// Moving

bool Cursor::get_EOF() const {
    const std::uint32_t count = get_RecordCount();
    return count == 0 || mPosition > count;
}

void Cursor::put_Position(std::uint32_t inPosition) {
    mPosition = mTable && mTable->put_RecID(inPosition) ? inPosition : 0;
}

bool Cursor::FirstRecord() {
    // An indirect table's class is final, and its moves are called without the interface's thunk.
    if (!mTable || !(mIndirect ? mIndirect->FirstRecord() : mTable->FirstRecord())) {
        return false;
    }
    mPosition = 1;
    return true;
}

bool Cursor::LastRecord() {
    if (!mTable || !mTable->LastRecord()) {
        return false;
    }
    mPosition = mTable->get_RecordCount();
    return true;
}

bool Cursor::NextRecord() {
    // A host reads a large result a row a call. The commonest walk of many rows, over kept plain numbers,
    // takes its step here without a call, so that this road saves and restores no registers; every other
    // move is one call away.
    if (mPosition != 0 && mIndirect && mIndirect->StepOverFixedKept(mPosition)) {
        ++mPosition;
        return true;
    }
    return MoveToNext();
}

[[gnu::noinline]] bool Cursor::MoveToNext() {
    if (mPosition == 0) {
        return FirstRecord();
    }
    // The walks over kept numbers and over a table in memory, which check little for each row, are worth
    // taking without the calls into the table.
    if (mIndirect && (mIndirect->StepOverKept(mPosition) || mIndirect->StepOverShownValues(mPosition))) {
        ++mPosition;
        return true;
    }
    const std::uint32_t count = mIndirect ? mIndirect->get_RecordCount() : mTable->get_RecordCount();
    if (mPosition >= count) {
        mPosition = count + 1;
        return false;
    }
    ++mPosition;
    return mIndirect ? mIndirect->NextRecord() : mTable->NextRecord();
}

bool Cursor::PrevRecord() {
    if (mPosition == 0) {
        return false;
    }
    if (mPosition > mTable->get_RecordCount()) {
        return LastRecord();
    }
    --mPosition;
    return mTable->PrevRecord();
}

// Writing

bool Cursor::get_IsReadOnly() const {
    return mOptions.lockType == ELockType::kReadOnly || IsOverJoin();
}

void Cursor::CheckWritable(bool inRefused, const char* inWarning) const {
    if (inRefused) {
        LogWarning("RO cursor", inWarning);
        throw xCursorError(ERR_CURSOR_READONLY, ToString(mCursorID));
    }
}

RecID Cursor::AddRecord() {
    CheckWritable(get_IsReadOnly(), "Trying to add record.");
    const StHold hold(*this);
    const RecID added = mTable ? HandOutTable()->AddRecord() : 0;
    // A cursor that a trigger's close has detached holds no locks.
    if (added != 0 && mOptions.lockType != ELockType::kNoLocks && mSqlDatabase) {
        LockRecord(added);
    }
    return added;
}

void Cursor::UpdateRecord(RecID inRecID) {
    CheckWritable(mOptions.lockType == ELockType::kReadOnly, "Trying to update record.");
    const StHold hold(*this);
    if (mTable) {
        HandOutTable()->UpdateRecord(inRecID);
    }
}

void Cursor::UpdateAllRecords(const I_RowSet* inRecords) {
    CheckWritable(get_IsReadOnly(), "Trying to update all records.");
    const StHold hold(*this);
    if (mTable) {
        HandOutTable()->UpdateAllRecords(inRecords);
    }
}

void Cursor::DeleteRecord(RecID inRecID) {
    CheckWritable(get_IsReadOnly(), "Trying to delete record.");
    const StHold hold(*this);
    if (mTable) {
        HandOutTable()->DeleteRecord(inRecID);
        mPosition = mTable ? std::min(mPosition, mTable->get_RecordCount()) : 0;
    }
}

void Cursor::DeleteAllRecords(const I_RowSet* inRecords) {
    CheckWritable(get_IsReadOnly(), "Trying to delete all records.");
    const StHold hold(*this);
    if (mTable) {
        HandOutTable()->DeleteAllRecords(inRecords);
        mPosition = 0;
    }
}

}  // namespace ork::zsql
