#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ork::test {

/// Fills a table of a column of each type with values at their edges, NULLs and repeats, and makes up grouped
/// queries of every aggregate, each with the answer that a plain model of the dialect's aggregates gives.
///
/// The model reads the rows in the order in which they were inserted, which is the order of their RecIDs.
class AggregateGenerator {
public:
    /// At the large scale the table holds kLargeRowCount rows, enough for the kernel's workers to share out
    /// its scans and groupings.
    enum class EScale { kSmall, kLarge };
    static constexpr int kLargeRowCount = 300000;

    explicit AggregateGenerator(std::uint32_t inSeed, EScale inScale = EScale::kSmall);

    /// SQLite's table has no collation of c.
    static std::string MakeSchema(bool inIsOurs);
    /// The INSERT statements of every row, some hundreds of rows each.
    std::vector<std::string> MakeRecords() const;
    /// The RecIDs of the records whose column z holds an infinity or a NaN, which MakeRecords leaves NULL,
    /// and those values.
    std::vector<std::pair<std::uint32_t, double>> NonFiniteReals() const;

    /// One cell of a result: a text that must be ours exactly, or a real number that ours must be within
    /// bound of (relative to the magnitude of the values that made it).
    struct Cell {
        std::optional<std::string> exact;
        /// Other texts that may stand for exact.
        std::vector<std::string> others;
        double real = 0;
        double bound = 0;
        /// Where an infinity or a NaN goes into a deviation, the guide leaves the result open but for its
        /// being no finite number (or 0, for one value).
        bool isAnyNonFinite = false;
        bool isZeroToo = false;
    };
    struct Query {
        std::string text;
        std::vector<std::vector<Cell>> rows;
        /// Whether SQLite's answer must be ours too: exact integer aggregates of columns that it holds alike,
        /// grouped by keys that it orders alike, without ROLLUP, which it lacks.
        bool isSqlitesToo = false;
        /// The query as SQLite is asked it, where its SUM over no rows is NULL and ours 0.
        std::string sqliteText;
    };
    Query MakeQuery();

    /// A value of a column: integers of signed and unsigned columns, reals, and texts (dates among them).
    using Value = std::variant<std::int64_t, std::uint64_t, double, std::string>;
    using Record = std::vector<std::optional<Value>>;

private:
    std::uint64_t Below(std::uint64_t inBound) { return mRandom() % inBound; }

    std::mt19937_64 mRandom;
    std::vector<Record> mRecords;
};

}  // namespace ork::test
