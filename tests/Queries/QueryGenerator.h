#pragma once

#include <random>
#include <string>
#include <vector>

namespace ork::test {

/// Makes up tables with NULLs and duplicates, and queries that mean the same in our dialect and in SQLite's.
/// One table is much larger than the others, so that joins both scan and probe indexes.
class QueryGenerator {
public:
    /// At the large scale the large table has kLargeRowCount rows, enough for the kernel's workers to share
    /// out its scans, groupings, sorts and joins, and it stands only where SQLite's answer takes no more than
    /// a pass over it: never in a sub-query, nor beside a sub-query that reads its rows.
    enum class EScale { kSmall, kLarge };
    static constexpr int kLargeRowCount = 300000;

    explicit QueryGenerator(std::uint32_t inSeed, EScale inScale = EScale::kSmall)
        : mRandom(inSeed), mIsLarge(inScale == EScale::kLarge) {}

    /// The statements that create the tables and a view, index every column, and fill the tables.
    static std::string MakeSchema(bool inIsTemporary);
    static std::string MakeIndexes();
    std::string MakeRecords();

    struct Query {
        std::string text;
        bool isOrdered;
    };
    Query MakeQuery();

private:
    /// The aliases of the tables whose columns an expression may name.
    using Scope = std::vector<std::string>;

    struct From {
        std::string text;
        Scope scope;
        std::string joinCondition = {};  ///< For WHERE, when the tables are a list.
        bool isNested = false;           ///< Whether a join in parentheses is part of it.
        bool hasOuterRight = false;      ///< Whether a RIGHT or FULL join is part of it.
        bool readsQuery = false;         ///< Whether the view or a query in parentheses is part of it.
    };

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }
    std::string Pick(const std::vector<std::string>& inChoices);

    std::string MakeRow(int inKeyRange);
    /// INSERT ... SELECT of the large table's rows from a product of the digits, with a spread of values,
    /// NULLs and duplicates that the seed chooses.
    std::string MakeLargeRecords();
    std::string TextLiteral();
    std::string Column(const Scope& inScope, const std::string& inName);
    std::string IntegerColumn(const Scope& inScope);
    std::string Integer(const Scope& inScope);
    std::string Comparison();
    std::string Test(const Scope& inScope);
    std::string SubqueryTest(const Scope& inScope);
    std::string Subquery(const Scope& inOuter, const std::string& inSelected);
    std::string Condition(const Scope& inScope);

    From Table();
    From Join(int inTableCount, bool inMayJoinOuterRight = true);
    From List(int inTableCount);
    /// The large table joined with itself by the column i.
    From SelfJoin();
    std::string Equality(const Scope& inLeft, const Scope& inRight);
    std::string OnCondition(const Scope& inLeft, const Scope& inRight, bool inIsInner);

    /// These give the columns i, j, d and s, as the tables have them.
    std::string Select();
    std::string PlainColumns(const Scope& inScope);
    std::string Rank(const Scope& inScope);
    std::string Aggregates(const Scope& inScope, bool inIsGrouped);
    std::string SetOperation();

    std::mt19937 mRandom;
    bool mIsLarge;
    /// The aliases of the large table in the query.
    std::vector<std::string> mLargeAliases;
    /// The number of values of the large table's column i.
    int mLargeKeyRange = 0;
    int mAliasCount = 0;
    int mDepth = 0;
    /// Whether a sub-query of a condition or of the select list is being made, which may run for each row.
    bool mIsInSubquery = false;
    /// Whether the query may have set operations, else RIGHT and FULL joins.
    bool mMaySetOperate = true;
    /// What a query may still use. Each makes the result many times larger.
    bool mMayUseLargeTable = false;
    bool mMayUseProduct = false;
};

}  // namespace ork::test
