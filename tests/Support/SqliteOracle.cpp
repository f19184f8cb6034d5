/*
 * Runs SQL in an SQLite database in memory and gathers the rows as text. Run goes through Try,
 * which has sqlite3_exec call AddRow for each row.
 */
#include "tests/Support/SqliteOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <span>

namespace ork::test {
namespace {

int AddRow(void* ioRows, int inCount, char** inValues, char**) {
    Row& row = static_cast<Rows*>(ioRows)->emplace_back();
    for (const char* value : std::span(inValues, static_cast<std::size_t>(inCount))) {
        row.emplace_back(value ? value : "NULL");
    }
    // Any other answer makes sqlite3_exec stop with SQLITE_ABORT.
    return 0;
}

}  // namespace

SqliteOracle::SqliteOracle() {
    sqlite3_open(":memory:", &mDatabase);
}

SqliteOracle::~SqliteOracle() {
    sqlite3_close(mDatabase);
}

Rows SqliteOracle::Run(const std::string& inSql) {
    std::string error;
    Rows rows = Try(inSql, error);
    EXPECT_EQ(error, "") << inSql;
    return rows;
}

Rows SqliteOracle::Try(const std::string& inSql, std::string& outError) {
    Rows rows;
    outError.clear();
    if (sqlite3_exec(mDatabase, inSql.c_str(), AddRow, &rows, nullptr) != SQLITE_OK) {
        outError = sqlite3_errmsg(mDatabase);
    }
    return rows;
}

Rows NormalizedRows(Rows inRows, bool inIsOrdered) {
    for (Row& row : inRows) {
        for (std::string& value : row) {
            // The last character decides what is rewritten as a number: "1" and "1.0" both become
            // "1.000000", while "NULL" stays.
            if (!value.empty() && std::isdigit(static_cast<unsigned char>(value.back()))) {
                value = std::to_string(std::stod(value));
            }
        }
    }
    if (!inIsOrdered) {
        // Sorting comes after the rewriting, so that both sides are ordered by the same texts.
        std::ranges::sort(inRows);
    }
    return inRows;
}

}  // namespace ork::test
