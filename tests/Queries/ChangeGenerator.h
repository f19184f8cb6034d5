#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/Support/DatabaseTest.h"

namespace ork::test {

/// Makes up tables with keys, unique columns, plain and compound indexes, and a seeded run of changes to them
/// (inserts, updates, deletes, indexes made and dropped, transactions, flushes and reopens) that mean the
/// same in our dialect and in SQLite's, with the reads that compare what the tables then hold.
class ChangeGenerator {
public:
    enum class EScale {
        kSmall,  ///< Tens to hundreds of rows, and many changes.
        kLarge,  ///< Tens of thousands of rows, so that changes take the roads for many records and pages.
    };

    enum class EKind { kInteger, kReal, kText };
    struct Column {
        std::string name;
        EKind kind;
    };
    struct Table {
        std::string name;
        std::vector<Column> columns;
    };

    /// One statement in both dialects. A statement that may fail after changing some of its records leaves
    /// ours as it is, and SQLite as it was before it: then SQLite takes our rows, which the reads through the
    /// indexes still check.
    struct Statement {
        std::string ours;
        std::string sqlite;
        std::string kind;
        bool mayFailMidway = false;
        std::string table = {};  ///< The table that it changes.
        /// Whether it fails may depend on the order in which it meets the records, which need not be
        /// SQLite's.
        bool isOrderDependent = false;
        /// The values of the markers of ours, as literals, which SQLite's text holds in their places.
        std::vector<std::pair<EKind, std::string>> binds = {};
    };

    enum class EStep { kChange, kBegin, kCommit, kRollback, kFlush, kReopen };
    struct Step {
        EStep kind;
        Statement statement;
    };

    struct Read {
        std::string text;
        bool isOrdered;
    };

    ChangeGenerator(std::uint32_t inSeed, EScale inScale);

    const std::vector<Table>& get_Tables() const { return mTables; }
    /// The tables and their first indexes.
    std::vector<Statement> MakeSchema() const;
    /// The statements that fill the tables at first.
    std::vector<Statement> MakeRows();
    Step MakeStep();
    /// Every row of every table, by a plain scan and through each index.
    std::vector<Read> MakeReads();
    /// An INSERT into SQLite of these rows of the table, read from ours.
    static std::string InsertRows(const Table& inTable, const Rows& inRows);

private:
    struct Index {
        std::string table;
        std::vector<std::string> columns;
        bool isDroppable;
        bool isPresent;
    };

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }
    const std::string& Pick(const std::vector<std::string>& inChoices);

    std::string Key() { return std::to_string(Below(mKeyRange)); }
    std::string SmallInteger() { return std::to_string(Below(mValueRange) - mValueRange / 4); }
    std::string Real();
    std::string ShortText();
    std::string LongText();
    std::string OrNull(const std::string& inValue, int inOneIn = 6) {
        return OneIn(inOneIn) ? "NULL" : inValue;
    }
    std::string RowsOf(const Table& inTable, const std::vector<std::string>& inColumns, int inCount);
    std::string Value(const Column& inColumn);
    const Table& PickTable();
    const Table& TableNamed(const std::string& inName) const;
    std::string Condition(const Table& inTable);
    std::string InQuery(const Table& inTable);

    static Statement Same(const std::string& inText, const std::string& inKind, const std::string& inTable,
                          bool inMayFailMidway = false);
    Statement MakeChange();
    Statement Insert();
    Statement InsertSelect();
    Statement UpdateByKey();
    Statement UpdateIndexed();
    Statement Delete();
    Statement CreateOrDropIndex();
    Statement WithBinds();

    std::mt19937 mRandom;
    EScale mScale;
    int mKeyRange;
    int mValueRange;
    int mPendingInTransaction = 0;
    int mDepth = 0;
    std::vector<Table> mTables;
    std::map<std::string, Index> mIndexes;
};

}  // namespace ork::test
