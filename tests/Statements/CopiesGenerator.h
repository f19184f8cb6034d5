#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ORK/publ/Quillfern.h"
#include "tests/Support/DatabaseTest.h"

namespace ork::test {

/// Fills an SQL database, from one seed, with a few tables that have a column of every type of the dialect,
/// and keys, indexes (an index constraint beside a unique one on a column among them), defaults, calculated
/// columns, links, a view, triggers, stores, a sequence and stored properties, of constraints and stores too;
/// and reads a database back exactly, so that a copy can be held against its source.
class CopiesGenerator {
public:
    explicit CopiesGenerator(std::uint32_t inSeed) : mRandom(inSeed) {}

    /// Makes the schema and the records in the open, empty database.
    void Fill(zsql::I_SqlDatabase& ioSql);

    /// What a copy must hold as its source does: the queries that read every table, view, link, store and
    /// sequence, and the SHOW statements that list the schema.
    struct Reading {
        std::string mWhat;
        Rows mRows;
    };
    static std::vector<Reading> Read(zsql::I_SqlDatabase& ioSql);
    /// Whether the reading is of what a table's dump carries: its records, or the schema. Link pairs and
    /// stores travel with a database only.
    static bool IsOfTables(const std::string& inWhat) {
        return !inWhat.starts_with("LINK") && !inWhat.starts_with("KEYVALUE") &&
               !inWhat.starts_with("SHOW LINKS");
    }

    /// Whether the reading is of the stored properties of a store.
    static bool IsOfStoreProperties(const std::string& inWhat) {
        return inWhat.starts_with(kStoreProperties);
    }
    static constexpr const char* kStoreProperties = "stored properties of the store ";

    /// Whether the reading is of the distinct values that the indexes of a table with pointers count, which
    /// after a table's dump are those of the pointers that found their records again. That each index
    /// counts what its column holds is read apart, and holds in every copy.
    static bool IsOfPointersIndexValues(const std::string& inWhat) {
        return inWhat == std::string(kIndexValues) + "child" || inWhat == std::string(kIndexValues) + "fi";
    }
    static constexpr const char* kIndexValues = "distinct values of the indexes of ";
    static constexpr const char* kIndexValuesAgainstColumns =
        "distinct values of the indexes, and of the columns, of ";

    /// The tables that Fill makes, in an order in which each one's dump may load after those before it.
    static const std::vector<std::string>& TableNames();

private:
    /// Each index's field and the distinct values that it counts, or whether its column holds as many.
    static Reading ReadIndexValues(zsql::I_SqlDatabase& ioSql, const std::string& inTable,
                                   bool inAgainstColumns);
    /// The constraints of tagged, its records, and stored properties of constraints and stores.
    void FillTagged(zsql::I_SqlDatabase& ioSql);
    /// A table of LargeRowCount records, and a text of megabytes in the record of kinds of that RecID.
    void FillLarge(zsql::I_SqlDatabase& ioSql, const std::string& inRecID);
    std::u16string MakeText(std::uint32_t inMaxLength, bool inIsLong);
    std::string MakeBytes(std::uint32_t inMaxLength);
    double MakeReal();
    std::int64_t MakeInteger(std::int64_t inLeast, std::int64_t inGreatest);
    bool Chance(int inPercent) { return static_cast<int>(mRandom() % 100) < inPercent; }

    std::mt19937_64 mRandom;
};

/// The rows of a query, or of any statement, with every value written so that two values that differ read
/// apart, the columns named in inLeftOut left out; a statement that fails reads as one row of its error.
Rows ReadExactly(zsql::I_SqlDatabase& ioSql, const std::string& inQuery,
                 const std::set<std::string>& inLeftOut = {});

/// The store of that name of the table, or null.
I_KeyValueEx* StoreOf(const I_DatabaseEx& inDatabase, const char* inTable, const char* inStore);

/// The seeds to run: QUILLFERN_COPY_SEEDS=FIRST:COUNT, or else the few that a run of the tests takes.
/// QUILLFERN_COPY_KEYS=1 also compares the indexes and constraints as SHOW lists them.
std::vector<std::uint32_t> CopySeeds();

/// QUILLFERN_COPY_ROWS=N adds a table of N records and a text of megabytes, which take the copies' roads
/// for large data; 0 without it.
std::uint32_t LargeRowCount();

}  // namespace ork::test
