#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "ZShared/Objects/Types.h"
#include "tests/Support/TempFolder.h"

namespace bench {

/// The SQLite database that a benchmark times beside ours: bench.sqlite in the benchmark's folder, with a
/// page cache of inCacheSize bytes. A call that fails throws SQLite's message. A class that keeps prepared
/// statements derives from it and finalizes them in its destructor, before the database is closed.
class SqlitePeer : ork::noncopyable {
public:
    /// A prepared statement that finalizes itself.
    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

    SqlitePeer(const ork::test::TempFolder& inFolder, std::uint64_t inCacheSize) {
        Check(sqlite3_open(inFolder.PathOf("bench.sqlite").c_str(), &mDatabase));
        Execute("PRAGMA cache_size = -" + std::to_string(inCacheSize / 1024));
    }

    ~SqlitePeer() { sqlite3_close(mDatabase); }

    void Execute(const std::string& inSql) {
        Check(sqlite3_exec(mDatabase, inSql.c_str(), nullptr, nullptr, nullptr));
    }

protected:
    sqlite3* get_Handle() const { return mDatabase; }

    Statement Prepare(const char* inSql) {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(mDatabase, inSql, -1, &statement, nullptr));
        return {statement, sqlite3_finalize};
    }

    void Check(int inResult) const {
        if (inResult != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(mDatabase));
        }
    }

private:
    sqlite3* mDatabase = nullptr;
};

}  // namespace bench
