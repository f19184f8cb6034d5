/*
 * Moves rows from a cursor's SQLite statement to a caller through a fixed set of batches that
 * circulate between two threads. The reading thread takes a batch from mFree, fills it by stepping
 * the statement and queues it in mFull; NextRecord takes it from there and gives it back once its
 * rows are used up. mMutex guards both queues and the end state, and mChanged wakes whichever side
 * waits. A batch belongs to one side at a time, so its cells are used without the lock.
 */
#include "ZSQL/Sqlite/ZSQL_SqliteRowReader.h"

#include "ZSQL/Sqlite/ZSQL_SqliteDatabase.h"
#include "ZSQL/Sqlite/ZSQL_SqliteLibrary.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork::zsql {
namespace {

/// A batch ends at this many rows, or at this many bytes of texts and BLOBs.
constexpr std::uint32_t kBatchRows = 1024;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
/// While the caller works on one batch, the others are filled.
constexpr std::size_t kBatchCount = 4;

SqliteCursor_server& AsServerCursor(I_SqliteCursor& ioCursor) {
    auto* server = dynamic_cast<SqliteCursor_server*>(&ioCursor);
    if (!server) {
        throw xQuillfernError(ERR_QUILLFERN_ERROR, u"A client-side cursor cannot be read ahead");
    }
    return *server;
}

}  // namespace

// The queues hold the addresses of the batches, so mBatches must keep its size. The thread starts
// in the body, when the members it uses are ready.
SqliteRowReader::SqliteRowReader(I_SqliteCursor& ioCursor)
    : mCursor(AsServerCursor(ioCursor)),
      mHandle(mCursor.CheckValid().get_Handle()),
      mColumnCount(mCursor.get_ColumnCount()),
      mBatches(kBatchCount),
      mSlots(mColumnCount) {
    for (Batch& batch : mBatches) {
        mFree.push_back(&batch);
    }
    mThread = std::thread([this] { Read(); });
}

SqliteRowReader::~SqliteRowReader() {
    {
        const std::lock_guard lock(mMutex);
        // Set under the mutex; otherwise the thread could test the flag, miss the notification and
        // wait for good.
        mIsStopping = true;
    }
    mChanged.notify_all();
    mThread.join();
}

int SqliteRowReader::ReadBatch(Batch& ioBatch, std::string& outFailure) {
    const SqliteLibrary& sqlite = Sqlite();
    sqlite3* connection = sqlite.sqlite3_db_handle(mHandle);
    sqlite3_mutex* lock = sqlite.sqlite3_db_mutex(connection);
    ioBatch.cells.Clear();
    ioBatch.rows = 0;
    int result = SQLITE_ROW;
    // Both limits are tested before a step, so the last row may pass the byte limit: with rows of
    // 300 KiB, 900 KiB are under it, a fourth row is read, and the batch ends at 1200 KiB.
    while (ioBatch.rows < kBatchRows && ioBatch.cells.get_ContentSize() < kBatchBytes) {
        sqlite.sqlite3_mutex_enter(lock);
        const StOnExit unlock([&] { sqlite.sqlite3_mutex_leave(lock); });
        result = sqlite.sqlite3_step(mHandle);
        if (result != SQLITE_ROW) {
            if (result != SQLITE_DONE) {
                // Read while the connection's lock is held, before a statement on the caller's
                // thread can replace the message.
                outFailure = sqlite.sqlite3_errmsg(connection);
                sqlite.sqlite3_reset(mHandle);
            }
            break;
        }
        for (std::uint32_t column = 0; column < mColumnCount; ++column) {
            ioBatch.cells.Keep(sqlite.sqlite3_column_value(mHandle, static_cast<int>(column)));
        }
        ++ioBatch.rows;
    }
    return result;
}

void SqliteRowReader::Read() {
    try {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock lock(mMutex);
                mChanged.wait(lock, [&] { return mIsStopping || !mFree.empty(); });
                if (mIsStopping) {
                    return;
                }
                batch = mFree.front();
                mFree.pop_front();
            }
            std::string failure;
            const int result = ReadBatch(*batch, failure);
            {
                // With exactly 1024 short rows the first batch is full and the second stays empty,
                // so it goes straight back to mFree.
                const std::lock_guard lock(mMutex);
                (batch->rows != 0 ? mFull : mFree).push_back(batch);
                if (result != SQLITE_ROW) {
                    mIsDone = true;
                    mHasFailed = result != SQLITE_DONE;
                    mFailure = std::move(failure);
                }
            }
            mChanged.notify_all();
            if (result != SQLITE_ROW) {
                return;
            }
        }
    } catch (...) {
        // Handed to the caller, which throws it where its rows end.
        {
            const std::lock_guard lock(mMutex);
            mError = std::current_exception();
            mIsDone = true;
        }
        mChanged.notify_all();
    }
}

bool SqliteRowReader::NextRecord() {
    mIsRowFilled = false;
    if (mCurrent && ++mRow < mCurrent->rows) {
        return true;
    }
    std::unique_lock lock(mMutex);
    if (mCurrent) {
        mFree.push_back(std::exchange(mCurrent, nullptr));
        mChanged.notify_all();
    }
    mChanged.wait(lock, [&] { return mIsDone || !mFull.empty(); });
    // Tested before the end state, so that rows queued before a failure still reach the caller.
    if (!mFull.empty()) {
        mCurrent = mFull.front();
        mFull.pop_front();
        mRow = 0;
        return true;
    }
    // Stepping past the end would run the query again from its start.
    mCursor.mPosition = SqliteCursor_server::EPosition::kAfterLast;
    if (mError || mHasFailed) {
        lock.unlock();
        Fail();
    }
    return false;
}

// Clears what it throws, so the failure is told once and later NextRecord calls answer false. It
// needs no lock, since the thread writes none of this after setting mIsDone.
void SqliteRowReader::Fail() {
    if (const std::exception_ptr error = std::exchange(mError, nullptr)) {
        std::rethrow_exception(error);
    }
    mHasFailed = false;
    const SqliteDatabase* database = mCursor.CheckValid().get_SqliteDatabase();
    ThrowSqlite(database ? database->get_Name() : String(u"unknown"), String(mFailure));
}

const smart_ptr<I_Value>& SqliteRowReader::get_Value(std::uint32_t inColumn) {
    if (!mCurrent) {
        mCursor.ThrowHere(u"No current record.");
    }
    if (!mIsRowFilled) {
        // Cells lie row after row: with 3 columns, row 2 starts at cell 6.
        const std::size_t first = std::size_t{mRow} * mColumnCount;
        for (std::uint32_t column = 0; column < mColumnCount; ++column) {
            mCurrent->cells.Fill(first + column, mSlots[column]);
        }
        mIsRowFilled = true;
    }
    return mSlots.at(inColumn);
}

SqliteCells::View SqliteRowReader::get_Cell(std::uint32_t inColumn) const {
    if (!mCurrent) {
        mCursor.ThrowHere(u"No current record.");
    }
    return mCurrent->cells.ViewOf(std::size_t{mRow} * mColumnCount + inColumn);
}

}  // namespace ork::zsql
