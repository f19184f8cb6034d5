#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZSQL/Sqlite/ZSQL_SqliteCursor.h"

namespace ork::zsql {

/// Reads the rows of a server-side cursor ahead of its caller, on a thread of its own, a batch of cells at
/// a time, so that SQLite's steps run beside the caller's work on the rows before. The caller takes the
/// rows one at a time as values, on its own thread, as from the cursor itself; a step that fails fails
/// NextRecord after the rows before it, with the cursor's own error.
///
/// Nothing else may move the cursor while the reader lives. Other statements of the connection may run on
/// the caller's thread meanwhile: each step, with the reading of its row, holds the connection's lock.
class SqliteRowReader : noncopyable {
public:
    /// ioCursor stands before its first row and outlives the reader.
    explicit SqliteRowReader(I_SqliteCursor& ioCursor);
    /// Stops the reading and waits for it.
    ~SqliteRowReader();

    bool NextRecord();
    /// The value of a column of the current row, until the next row.
    const smart_ptr<I_Value>& get_Value(std::uint32_t inColumn);
    /// The cell of a column of the current row as SQLite gave it, without a value made of it.
    SqliteCells::View get_Cell(std::uint32_t inColumn) const;

private:
    struct Batch {
        SqliteCells cells;
        std::uint32_t rows = 0;
    };

    /// What the thread runs.
    void Read();
    /// Fills the batch with the rows that follow; answers the last step's result.
    int ReadBatch(Batch& ioBatch, std::string& outFailure);
    [[noreturn]] void Fail();

    SqliteCursor_server& mCursor;
    sqlite3_stmt* const mHandle;
    const std::uint32_t mColumnCount;
    std::vector<Batch> mBatches;

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Batch*> mFull;
    std::deque<Batch*> mFree;
    bool mIsDone = false;
    bool mIsStopping = false;
    /// SQLite's text for a step that failed, or what the thread threw.
    std::string mFailure;
    bool mHasFailed = false;
    std::exception_ptr mError;

    Batch* mCurrent = nullptr;
    std::uint32_t mRow = 0;
    bool mIsRowFilled = false;
    std::vector<smart_ptr<I_Value>> mSlots;

    std::thread mThread;
};

}  // namespace ork::zsql
