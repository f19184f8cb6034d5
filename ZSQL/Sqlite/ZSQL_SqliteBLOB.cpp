/*
 * Reads and writes the BLOB of one column in place through SQLite's incremental blob calls. An
 * object starts without a handle: Reopen opens one for a row, or moves the open one to another
 * row, and get_Size, Read and Write throw until there is one. Close gives up the handle but allows
 * another Reopen, while Detach also cuts the link to the database, after which Reopen throws.
 */
#include "ZSQL/Sqlite/ZSQL_SqliteBLOB.h"

#include "ZSQL/Sqlite/ZSQL_SqliteDatabase.h"
#include "ZSQL/Sqlite/ZSQL_SqliteLibrary.h"

namespace ork::zsql {

SqliteBLOB::SqliteBLOB(SqliteDatabase& inDatabase, const String& inTable, const String& inColumn,
                       bool inWritable)
    : mDatabase(&inDatabase), mTable(inTable), mColumn(inColumn), mWritable(inWritable) {
    inDatabase.RegisterOwned(*this);
}

SqliteBLOB::~SqliteBLOB() {
    if (mHandle) {
        Sqlite().sqlite3_blob_close(mHandle);
    }
    if (mDatabase) {
        mDatabase->ForgetBLOB(*this);
    }
}

smart_ptr<I_SqliteDatabase> SqliteBLOB::get_Database() const {
    return mDatabase;
}

SqliteDatabase& SqliteBLOB::CheckDatabase() const {
    if (!mDatabase) {
        ThrowInvalidDatabase();
    }
    return *mDatabase;
}

SqliteDatabase& SqliteBLOB::CheckOpen() const {
    SqliteDatabase& database = CheckDatabase();
    if (!mHandle) {
        database.Throw(u"SqliteBLOB is not open");
    }
    return database;
}

void SqliteBLOB::Reopen(std::int64_t inRowID) {
    SqliteDatabase& database = CheckDatabase();
    database.CheckOpen();
    const SqliteLibrary& sqlite = Sqlite();
    int result = SQLITE_OK;
    if (!mHandle) {
        // The UTF-8 strings are temporaries that live until this call returns. Only the schema
        // main is searched, not attached databases.
        result = sqlite.sqlite3_blob_open(database.get_Connection(), "main", mTable.toUtf8().c_str(),
                                          mColumn.toUtf8().c_str(), inRowID, mWritable ? 1 : 0, &mHandle);
        if (result != SQLITE_OK && mHandle) {
            sqlite.sqlite3_blob_close(mHandle);
            mHandle = nullptr;
        }
    } else {
        result = sqlite.sqlite3_blob_reopen(mHandle, inRowID);
    }
    if (result != SQLITE_OK) {
        database.ThrowSqliteError();
    }
    // Set only after success, so a failed call leaves the earlier row number in place.
    mRowID = inRowID;
    // A handle that the host opens again after CloseBLOB is closed with the database once more.
    database.RegisterBLOB(*this);
}

std::int32_t SqliteBLOB::get_Size() const {
    CheckOpen();
    return Sqlite().sqlite3_blob_bytes(mHandle);
}

void SqliteBLOB::Read(void* outBuffer, std::int32_t inCount, std::int32_t inOffset) {
    SqliteDatabase& database = CheckOpen();
    if (Sqlite().sqlite3_blob_read(mHandle, outBuffer, inCount, inOffset) != SQLITE_OK) {
        database.ThrowSqliteError();
    }
}

void SqliteBLOB::Write(const void* inBytes, std::int32_t inCount, std::int32_t inOffset) {
    SqliteDatabase& database = CheckOpen();
    // These calls cannot change the size of a BLOB: a range that reaches past its end fails and
    // throws.
    if (Sqlite().sqlite3_blob_write(mHandle, inBytes, inCount, inOffset) != SQLITE_OK) {
        database.ThrowSqliteError();
    }
}

void SqliteBLOB::Close() {
    if (!mHandle) {
        return;
    }
    // SQLite lets go of the handle whatever it answers.
    const int result = Sqlite().sqlite3_blob_close(std::exchange(mHandle, nullptr));
    // mHandle is already null here, so the destructor does not close it again if this throws.
    if (result != SQLITE_OK && mDatabase) {
        mDatabase->ThrowSqliteError();
    }
}

void SqliteBLOB::Detach() noexcept {
    if (mHandle) {
        // The result is dropped because this method is noexcept.
        Sqlite().sqlite3_blob_close(std::exchange(mHandle, nullptr));
    }
    mDatabase = nullptr;
}

}  // namespace ork::zsql
