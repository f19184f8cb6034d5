#pragma once

#include <random>
#include <string>
#include <vector>

namespace ork::test {

/// Makes up tables with NULLs and duplicates, and queries that mean the same in our dialect and in SQLite's.
/// One table is much larger than the others, so that joins both scan and probe indexes.
class QueryGenerator {
public:
    explicit QueryGenerator(std::uint32_t inSeed) : mRandom(inSeed) {}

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
    };

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }
    std::string Pick(const std::vector<std::string>& inChoices);

    std::string MakeRow(int inKeyRange);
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
    From Join(int inTableCount);
    From List(int inTableCount);
    std::string Equality(const Scope& inLeft, const Scope& inRight);
    std::string OnCondition(const Scope& inLeft, const Scope& inRight, bool inIsInner);

    /// These give the columns i, j, d and s, as the tables have them.
    std::string Select();
    std::string PlainColumns(const Scope& inScope);
    std::string Aggregates(const Scope& inScope);
    std::string SetOperation();

    std::mt19937 mRandom;
    int mAliasCount = 0;
    int mDepth = 0;
    /// What a query may still use. Each makes the result many times larger.
    bool mMayUseLargeTable = false;
    bool mMayUseProduct = false;
};

}  // namespace ork::test
