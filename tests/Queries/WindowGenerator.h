#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace ork::test {

/// Makes up queries with window functions, a WITH query, correlated sub-queries and queries in FROM, each as
/// our dialect writes it and as SQLite must be asked for the same rows.
///
/// Each table has a column id that no two rows share, so that an order that ends with the ids of every
/// table of a query is total: ROW_NUMBER, frames of rows and LIMIT get such an order, the ranks may meet
/// ties. The other columns repeat, and hold NULLs.
class WindowGenerator {
public:
    /// At the large scale the table wl has kLargeRowCount rows, enough for the kernel's workers to share out
    /// its scans and sorts; it is never the outer table of a correlated sub-query.
    enum class EScale { kSmall, kLarge };
    static constexpr int kLargeRowCount = 300000;

    explicit WindowGenerator(std::uint32_t inSeed, EScale inScale = EScale::kSmall)
        : mRandom(inSeed), mIsLarge(inScale == EScale::kLarge) {}

    static std::string MakeSchema(bool inIsTemporary);
    /// The view wv, which reads w3 through windows.
    static std::string MakeView(bool inIsTemporary, bool inIsOurs);
    static std::string MakeIndexes();
    std::string MakeRecords();

    struct Query {
        std::string ours;
        std::string theirs;
        bool isOrdered;
    };
    Query MakeQuery();

    /// A text as each dialect writes it; most are the same in both.
    struct Sql {
        std::string ours;
        std::string theirs;

        Sql() = default;
        Sql(const std::string& inBoth) : ours(inBoth), theirs(inBoth) {}
        Sql(const char* inBoth) : ours(inBoth), theirs(inBoth) {}
        Sql(std::string inOurs, std::string inTheirs)
            : ours(std::move(inOurs)), theirs(std::move(inTheirs)) {}

        bool empty() const { return ours.empty() && theirs.empty(); }
    };

private:
    /// The aliases whose columns id, g, k, v, d and s an expression may name.
    using Scope = std::vector<std::string>;

    struct From {
        Sql text;
        Scope scope;
        bool isLarge = false;
    };

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }
    std::string Pick(const std::vector<std::string>& inChoices);
    std::string NewAlias() { return "a" + std::to_string(++mAliasCount); }

    std::string MakeRow(int inId, int inKeyRange);
    std::string MakeLargeRecords();

    std::string Column(const Scope& inScope, const std::string& inName);
    std::string Integer(const Scope& inScope);
    std::string SmallTable();

    Sql Test(const Scope& inScope);
    Sql Condition(const Scope& inScope);
    /// Tests of the outer rows by a sub-query that reads them.
    Sql SubqueryTest(const Scope& inOuter, const std::string& inTested);
    /// The FROM and WHERE of a sub-query over a small table, correlated with inOuter most of the time.
    struct Inner {
        std::string alias;
        Sql rows;
    };
    Inner InnerRows(const Scope& inOuter);
    Sql ScalarSubquery(const Scope& inOuter);

    From Source(bool inMayBeLarge);
    From Table(bool inMayBeLarge);
    From Join(bool inMayBeLarge);
    From Derived(bool inMayBeLarge);
    /// The select list of a query whose columns are named id, g, k, v, d and s, over one table.
    Sql DerivedQuery(bool inMayBeLarge);

    /// What a window function may give.
    enum class EWindowKind { kAny, kInteger, kIntegerSum, kReal };

    std::string Partition(const Scope& inScope);
    /// Keys that may tie, and with inIsTotal the ids of every alias after them.
    std::string OrderKeys(const Scope& inScope, bool inIsTotal);
    std::string Frame();
    /// A window function, over a window of its own or over inNamedWindow, which orders totally.
    Sql Window(const Scope& inScope, const std::string& inNamedWindow, EWindowKind inKind);

    Query WindowQuery();
    /// The first query at the large scale: a window over the rows of the large table that a condition keeps.
    Query FilteredLargeQuery();
    Query GroupedQuery();

    std::mt19937 mRandom;
    bool mIsLarge;
    int mAliasCount = 0;
    int mUnionCount = 0;
    int mQueryCount = 0;
    int mDepth = 0;
    /// The name of the query of WITH, when the query has one.
    std::string mWithName;
    bool mWithIsLarge = false;
    /// The aliases of the large table, and of the queries that read it.
    std::vector<std::string> mLargeAliases;
    /// While a sub-query of HAVING is made, the group's key, the one outer column that it may read.
    std::string mGroupKey;
    bool mMaySelectSubquery = true;
};

}  // namespace ork::test
