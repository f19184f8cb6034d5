#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Values at the edges of each of SQLite's storage classes, drawn from a seed, for the generated runs of the
// SQLite bridge, and the plain model of a cell that both sides of the comparison are read into.

namespace ork::test::bridge {

/// A value as SQLite's C interface hands it over: its storage class and its content.
struct Cell {
    int mType = 5;  // SQLITE_NULL
    std::int64_t mInteger = 0;
    double mReal = 0;
    std::u16string mText;
    std::vector<std::uint8_t> mBytes;

    /// Reals compare by their bits, but for the sign of zero (see the test).
    bool operator==(const Cell& inOther) const;
};

/// What is bound to one parameter: the kind of SQLite's bind function and its argument.
struct Bound {
    enum class EKind { kNull, kInt, kInt64, kDouble, kText, kBlob };
    EKind mKind = EKind::kNull;
    std::int64_t mInteger = 0;
    double mReal = 0;
    std::u16string mText;
    std::vector<std::uint8_t> mBytes;
};

std::string Describe(const Cell& inCell);
std::string Describe(const Bound& inBound);
std::string ToUtf8(std::u16string_view inText);
std::string Hex(const std::vector<std::uint8_t>& inBytes);

/// The table of every run: a column of each affinity, a unique one and a checked one, which make rows fail.
inline constexpr const char* kTableDefinition =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB, n NUMERIC, a, "
    "u TEXT UNIQUE, c INT CHECK (c IS NULL OR typeof(c) <> 'integer' OR c >= 0))";
/// The columns after the key, in the order in which the inserts bind them.
inline constexpr const char* kColumns[] = {"i", "r", "s", "b", "n", "a", "u", "c"};
inline constexpr int kColumnCount = 8;

class BridgeGenerator {
public:
    explicit BridgeGenerator(std::uint32_t inSeed) : mRandom(inSeed) {}

    bool Chance(int inPercent) { return Below(100) < static_cast<std::uint64_t>(inPercent); }
    /// A number from 0 to inCount - 1.
    std::uint64_t Below(std::uint64_t inCount) {
        return std::uniform_int_distribution<std::uint64_t>(0, inCount - 1)(mRandom);
    }
    std::int64_t Between(std::int64_t inLow, std::int64_t inHigh) {
        return std::uniform_int_distribution<std::int64_t>(inLow, inHigh)(mRandom);
    }

    /// Mostly at and around the edges of 8, 16, 32, 53 and 64 bits.
    std::int64_t Integer();
    /// Edges of the doubles: the largest, the smallest normal and subnormal, infinities, NaN, signed zeros.
    double Real();
    /// Characters of every plane, zero bytes among them, and sometimes none at all.
    std::u16string Text();
    /// Empty, a few bytes, or now and then megabytes.
    std::vector<std::uint8_t> Blob();
    /// A value of any kind, for any column.
    Bound Value();
    /// A value of the column at that place of kColumns, of the kinds that make its rows fail now and then.
    Bound ValueFor(int inColumn);
    /// SQL text for the value, exact for every kind: texts and BLOBs as hexadecimal bytes.
    std::string Literal(const Bound& inBound);

    std::mt19937_64& Random() { return mRandom; }
    /// Megabyte BLOBs are drawn this often in a hundred, 0 to leave them out.
    void put_LargeChance(int inPercent) { mLargeChance = inPercent; }

private:
    std::mt19937_64 mRandom;
    int mLargeChance = 0;
};

}  // namespace ork::test::bridge
