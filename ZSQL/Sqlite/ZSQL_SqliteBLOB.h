#pragma once

#include "ORK/publ/Sql/ORK_I_Sqlite.h"

struct sqlite3_blob;

namespace ork::zsql {

class SqliteDatabase;

/// Incremental access to one BLOB cell of schema "main". The database keeps a plain pointer to each handle
/// that it made and clears the handle's pointer back when it goes, after which every call fails.
class SqliteBLOB final : public RefCounted<I_SqliteBLOB, ForeignPlugin_imp>, noncopyable {
public:
    SqliteBLOB(SqliteDatabase& inDatabase, const String& inTable, const String& inColumn, bool inWritable);
    ~SqliteBLOB() override;

    smart_ptr<I_SqliteDatabase> get_Database() const override;
    std::int32_t get_Size() const override;
    std::int64_t get_RowID() const override { return mRowID; }
    void Reopen(std::int64_t inRowID) override;
    void Read(void* outBuffer, std::int32_t inCount, std::int32_t inOffset) override;
    void Write(const void* inBytes, std::int32_t inCount, std::int32_t inOffset) override;

    // For the database.

    bool get_IsOpen() const { return mHandle != nullptr; }
    /// Closes the SQLite handle; the object can be opened again.
    void Close();
    /// Closes the handle, quietly, and forgets the database.
    void Detach() noexcept;

private:
    SqliteDatabase& CheckDatabase() const;
    SqliteDatabase& CheckOpen() const;

    SqliteDatabase* mDatabase;
    const String mTable;
    const String mColumn;
    const bool mWritable;
    sqlite3_blob* mHandle = nullptr;
    std::int64_t mRowID = 0;
};

}  // namespace ork::zsql
