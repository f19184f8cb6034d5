#pragma once

#include <sqlite3.h>

#include <string>

#include "tests/Support/DatabaseTest.h"

namespace ork::test {

/// An SQLite database in memory, the database that says what the rows must be.
class SqliteOracle {
public:
    SqliteOracle();
    SqliteOracle(const SqliteOracle&) = delete;
    SqliteOracle& operator=(const SqliteOracle&) = delete;
    ~SqliteOracle();

    /// The rows of every statement of the text, NULL as "NULL"; a failing statement fails the test.
    Rows Run(const std::string& inSql);

    /// The rows up to the first statement that fails, and that statement's message, empty if none failed.
    Rows Try(const std::string& inSql, std::string& outError);

    sqlite3* get() const { return mDatabase; }

private:
    sqlite3* mDatabase = nullptr;
};

/// Writes all numbers alike, and sorts rows whose order means nothing, so that ours and the oracle's compare.
Rows NormalizedRows(Rows inRows, bool inIsOrdered);

}  // namespace ork::test
