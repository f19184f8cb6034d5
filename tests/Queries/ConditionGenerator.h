#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ork::test {

/// What a condition is for a row.
enum class ETruth { kFalse, kTrue, kUnknown };

/// Makes up a table of integers, reals, texts and dates with NULLs and duplicates, indexes of every kind on
/// it, and conditions nested some levels deep, each with a model of what it is for each record under the
/// dialect's three-valued logic.
class ConditionGenerator {
public:
    struct Record {
        int id;
        std::optional<std::int64_t> a, b;
        std::optional<double> r;
        std::optional<std::string> s;
        /// The day of January 2020.
        std::optional<int> dt;
    };

    struct Condition {
        std::string text;
        std::function<ETruth(const Record&)> truth;
        /// Whether SQLite means the same by it, so that its answer can be asked.
        bool isSqlite = true;
        /// Whether it reads a query, which a CHECK may not.
        bool hasQuery = false;
    };

    /// A bind value of a condition, of one of the kinds of integers, reals and texts.
    struct Bind {
        int kind;
        bool isNull = false;
        double number = 0;
        std::string text = {};
        /// Whether it is compared alone, where it may be NULL: `c = ?` then finds the NULLs of c.
        bool mayBeNull = false;
    };

    explicit ConditionGenerator(std::uint32_t inSeed);

    /// CREATE TABLE name, with the columns id, a, b, r, s, dt and m (0 everywhere).
    static std::string MakeTable(const std::string& inName, const std::string& inCheck = {});
    /// The indexes that the seed draws on the table: unique, plain and compound.
    std::string MakeIndexes(const std::string& inTable);
    /// INSERT of one record.
    static std::string MakeInsert(const std::string& inTable, const Record& inRecord);

    const std::vector<Record>& get_Records() const { return mRecords; }

    /// A condition on the columns of inAlias (as "alias.a", or "a" when empty); its sub-queries read the
    /// table inQueried, which holds the records.
    Condition MakeCondition(const std::string& inAlias, const std::string& inQueried, bool inMayQuery);

    /// Whether the literals of the conditions made next, those of dates excepted, are markers of bind values.
    void put_IsBinding(bool inIsBinding) { mIsBinding = inIsBinding; }
    /// The bind values of the last condition, by the numbers of their markers from 1.
    const std::vector<Bind>& get_Binds() const { return *mBinds; }
    /// New values of the same kinds for the last condition's markers, which its model then reads.
    void RedrawBinds();

private:
    struct Operand;

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }

    Operand ColumnOperand(const std::string& inAlias, int inKind);
    Operand Literal(int inKind);
    Operand OperandOfKind(const std::string& inAlias, int inKind);

    Condition Node(const std::string& inAlias, const std::string& inQueried, bool inMayQuery, int inDepth);
    Condition Atom(const std::string& inAlias, const std::string& inQueried, bool inMayQuery);
    Condition Comparison(const std::string& inAlias);
    Condition Between(const std::string& inAlias);
    Condition InList(const std::string& inAlias);
    Condition Like(const std::string& inAlias);
    /// Comparisons of rows, with rows, BETWEEN, IN, IS NULL, IS DISTINCT FROM, a query of one row, MATCH, and
    /// UNIQUE.
    Condition RowTest(const std::string& inAlias, const std::string& inQueried, bool inMayQuery);
    Condition QueryTest(const std::string& inAlias, const std::string& inQueried);

    Bind DrawValue(int inKind);

    std::mt19937 mRandom;
    std::vector<Record> mRecords;
    bool mIsBinding = false;
    std::shared_ptr<std::vector<Bind>> mBinds = std::make_shared<std::vector<Bind>>();
};

}  // namespace ork::test
