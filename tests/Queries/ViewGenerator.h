#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/Queries/QueryGenerator.h"

namespace ork::test {

/// Makes up views over the tables of QueryGenerator, views over those views, queries that read them, and the
/// changes of the tables under them, each meaning the same in our dialect and in SQLite's. It also draws the
/// rows of a table to pivot and the values of an enumeration type, which the test holds against models.
///
/// Every view has the columns i, j, d and s, as the tables have them; so every view can stand where another
/// or a table does.
class ViewGenerator {
public:
    explicit ViewGenerator(std::uint32_t inSeed) : mRandom(inSeed), mQueries(inSeed) {}

    /// The statements that create and fill the tables.
    std::string MakeTables();

    /// The query of a view that reads the tables and the views named, each of which it may read.
    std::string MakeViewQuery(const std::vector<std::string>& inViews);

    struct Query {
        std::string text;
        bool isOrdered;
    };
    /// A query of the views named, none of them empty.
    Query MakeQuery(const std::vector<std::string>& inViews);

    /// The views that show the result of a sub-query in a column, or read such a view, which SQLite cannot
    /// take on the right of a LEFT JOIN.
    void put_ConstantViews(std::vector<std::string> inViews) { mConstantViews = std::move(inViews); }
    static bool ShowsSubquery(const std::string& inQuery) {
        return inQuery.find("(SELECT MIN(j)") != std::string::npos;
    }

    /// An INSERT, UPDATE or DELETE of the small tables.
    std::string MakeChange();
    /// The statements that fill a small table anew, after it has been created again.
    std::string MakeRefill(const std::string& inTable);
    std::string PickSmallTable() { return Pick({"t1", "t2", "t3"}); }

    // Pivots

    /// A row of the table pv (k INT, g INT, c VARCHAR(10), n INT); c is one of x, y, z or NULL.
    struct PivotRow {
        int k, g, n;  ///< kNull where NULL
        std::string c;
    };
    static constexpr int kNull = -1000;
    PivotRow MakePivotRow();

    // Enumerations

    /// The values of an enumeration type in the order of their positions, and their German names.
    struct Enumeration {
        std::vector<std::string> names;
        std::vector<std::string> germanNames;
    };
    Enumeration MakeEnumeration();

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }
    std::string Pick(const std::vector<std::string>& inChoices) {
        return inChoices[mRandom() % inChoices.size()];
    }

private:
    std::string NewAlias() { return "x" + std::to_string(++mAliasCount); }
    std::string Row();
    std::string Source(const std::vector<std::string>& inViews);
    /// A condition on the columns of the alias.
    std::string Condition(const std::string& inAlias);
    /// The rows of a query of one or two of the views: FROM and WHERE, and the alias whose columns to show.
    struct Rows {
        std::string text;
        std::vector<std::string> aliases;
    };
    Rows ViewRows(const std::vector<std::string>& inViews);
    std::string Columns(const std::vector<std::string>& inAliases);
    std::string Select(const std::vector<std::string>& inViews);

    std::mt19937 mRandom;
    QueryGenerator mQueries;
    int mAliasCount = 0;
    /// The views that the query being made may read, in sub-queries of its conditions too.
    std::vector<std::string> mViews;
    std::vector<std::string> mConstantViews;
};

}  // namespace ork::test
