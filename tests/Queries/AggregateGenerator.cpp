/*
 * Generates random aggregate queries over a random table t, together with the answers expected of
 * them. The constructor fills mRecords from a seed, and MakeSchema, MakeRecords and NonFiniteReals
 * describe that table to a database. MakeQuery draws a column, pairs the texts of aggregates with
 * models in C++, and runs the chosen models over groups that it forms itself. Where SQLite should
 * agree, the query carries a second text for it. The draws are taken in the order of the code, so
 * an added or moved draw changes what a seed yields.
 */
#include "tests/Queries/AggregateGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>

#include <unicode/ucol.h>

#include "tests/Support/UnicodeUnits.h"

namespace ork::test {
namespace {

using std::int64_t;
using std::string;
using std::uint64_t;
using Value = AggregateGenerator::Value;
using Cell = AggregateGenerator::Cell;

// The kind decides which aggregates MakeQuery offers and which alternative of Value a cell holds:
// int64_t for kSigned, uint64_t for kUnsigned and kBoolean, double for kReal, string for kText and
// kDate. Only kVariant mixes them.
enum class EKind { kSigned, kUnsigned, kReal, kText, kDate, kBoolean, kVariant };

struct Column {
    const char* name;
    const char* type;
    EKind kind;
};

// The texts of h sort alike under every collation.
constexpr Column kColumns[] = {
    {"g", "BYTE", EKind::kUnsigned},    {"h", "VARCHAR(8)", EKind::kText},  {"sb", "SHORT", EKind::kSigned},
    {"us", "USHORT", EKind::kUnsigned}, {"i", "LONG", EKind::kSigned},      {"u", "ULONG", EKind::kUnsigned},
    {"l", "LLONG", EKind::kSigned},     {"ul", "ULLONG", EKind::kUnsigned}, {"x", "DOUBLE", EKind::kReal},
    {"y", "DOUBLE", EKind::kReal},      {"s", "VARCHAR(12)", EKind::kText}, {"d", "DATE", EKind::kDate},
    {"f", "BOOLEAN", EKind::kBoolean},  {"z", "DOUBLE", EKind::kReal},      {"v", "VARIANT", EKind::kVariant},
    {"c", "VARCHAR(12)", EKind::kText},
};
// c compares at the primary strength, where case and accents make no difference; z holds infinities and NaNs;
// v holds integers of either sign, reals and texts.
constexpr std::size_t kColumnCount = std::size(kColumns);
// c must stay the last column, because its index is derived from the count.
constexpr std::size_t kPrimaryColumn = kColumnCount - 1;
// The columns to group by. None of them holds reals, since the keys are written with Decimal,
// which cannot take a double.
constexpr const char* kKeys[] = {"g", "h", "d", "f", "sb", "c"};

// An unknown name gives kColumnCount, which is no valid index; the callers pass names that
// kColumns holds.
std::size_t ColumnOf(const string& inName) {
    for (std::size_t column = 0; column < kColumnCount; ++column) {
        if (inName == kColumns[column].name) {
            return column;
        }
    }
    return kColumnCount;
}

// Writes a value as SQL. Seventeen digits bring a double back unchanged, and ".0" keeps a whole
// one from reading as an integer: 3.0 prints as "3" and becomes "3.0", while 1e100 prints as
// "1e+100" and stays. Infinities and NaNs have no form here, so MakeRecords replaces them with
// NULL first. Quotes are not doubled, so the pools must hold no text with a quote in it.
string Literal(const Value& inValue) {
    if (const auto* number = std::get_if<int64_t>(&inValue)) {
        return std::to_string(*number);
    }
    if (const auto* number = std::get_if<uint64_t>(&inValue)) {
        return std::to_string(*number);
    }
    if (const auto* real = std::get_if<double>(&inValue)) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", *real);
        string written = text;
        if (written.find_first_of(".e") == string::npos) {
            written += ".0";
        }
        return written;
    }
    return "'" + std::get<string>(inValue) + "'";
}

// Writes a value as a result shows it, without quotes. A double makes std::get throw, so callers
// turn reals into a Cell with Real instead.
string Decimal(const Value& inValue) {
    if (const auto* number = std::get_if<int64_t>(&inValue)) {
        return std::to_string(*number);
    }
    if (const auto* number = std::get_if<uint64_t>(&inValue)) {
        return std::to_string(*number);
    }
    return std::get<string>(inValue);
}

// Brings signed, unsigned and real values to one type, so that they can be compared and added
// together. A text makes std::get throw; the VARIANT models filter texts out before they call
// this.
long double AsNumber(const Value& inValue) {
    if (const auto* number = std::get_if<int64_t>(&inValue)) {
        return static_cast<long double>(*number);
    }
    if (const auto* number = std::get_if<uint64_t>(&inValue)) {
        return static_cast<long double>(*number);
    }
    return std::get<double>(inValue);
}

// Negative numbers map to their two's complement, -1 to 2^64 - 1, so that sums and bit operations
// can run in unsigned arithmetic, where overflow is defined. A double or a text throws.
uint64_t AsBits(const Value& inValue) {
    if (const auto* number = std::get_if<int64_t>(&inValue)) {
        return static_cast<uint64_t>(*number);
    }
    return std::get<uint64_t>(inValue);
}

/// Orders texts as the database's default collation does: ICU's root collation, which ranks case and accents
/// after the letters.
int CompareTexts(const string& inLeft, const string& inRight, bool inIsPrimary) {
    // There is one collator for the default strength and one for the primary, opened at first use
    // and kept for later calls.
    static UCollator* collators[2] = {nullptr, nullptr};
    UCollator*& collator = collators[inIsPrimary ? 1 : 0];
    if (collator == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (inIsPrimary) {
            ucol_setStrength(collator, UCOL_PRIMARY);
        }
    }
    // The texts come from a small pool, and the large table compares them often.
    static std::map<std::tuple<string, string, bool>, int> known;
    // The 0 is only a placeholder until the comparison below replaces it. The strength is part of
    // the key, because 'abc' and 'ABC' are equal at the primary strength and differ at the default
    // one.
    const auto [found, isNew] = known.try_emplace({inLeft, inRight, inIsPrimary}, 0);
    if (isNew) {
        const std::u16string left = Utf16Of(inLeft);
        const std::u16string right = Utf16Of(inRight);
        found->second = ucol_strcoll(collator, left.data(), static_cast<std::int32_t>(left.size()),
                                     right.data(), static_cast<std::int32_t>(right.size()));
    }
    return found->second;
}

/// NULL below every value, numbers by value, texts by the collation.
bool LessUnder(const std::optional<Value>& inLeft, const std::optional<Value>& inRight, bool inIsPrimary) {
    // Two NULLs are not less than each other and so count as equal, which sorting and the map of
    // groups rely on.
    if (!inLeft || !inRight) {
        return !inLeft && inRight;
    }
    // Only the left side is asked for its type, so both sides must be texts or both numbers; a mix
    // throws.
    if (std::holds_alternative<string>(*inLeft)) {
        return CompareTexts(std::get<string>(*inLeft), std::get<string>(*inRight), inIsPrimary) < 0;
    }
    // NaN is above every number, +infinity too, and equal to itself.
    const long double left = AsNumber(*inLeft);
    const long double right = AsNumber(*inRight);
    // If the left side is NaN, it is less than nothing. If only the right side is, the left is a
    // number and therefore less.
    if (std::isnan(left) || std::isnan(right)) {
        return !std::isnan(left);
    }
    return left < right;
}

bool Less(const std::optional<Value>& inLeft, const std::optional<Value>& inRight) {
    return LessUnder(inLeft, inRight, false);
}
bool LessPrimary(const std::optional<Value>& inLeft, const std::optional<Value>& inRight) {
    return LessUnder(inLeft, inRight, true);
}

Cell Exact(string inText) {
    Cell cell;
    cell.exact = std::move(inText);
    return cell;
}
Cell Null() {
    return Exact("NULL");
}
// The bound is relative to inScale, which callers usually take from the inputs and not from the
// result: when large values cancel out, the rounding error still follows their size. A scale of
// 1.5 at 1e-12 allows 1.5e-12. The floor of 1e-300 keeps the bound above zero for a scale of 0,
// unless inRelative is 0 as well.
Cell Real(long double inValue, long double inScale, double inRelative) {
    Cell cell;
    cell.real = static_cast<double>(inValue);
    cell.bound = static_cast<double>(std::max<long double>(std::fabs(inScale), 1e-300L) * inRelative);
    return cell;
}

/// The values of one column over a group's rows, NULLs among them, in the order of the RecIDs.
using Values = std::vector<std::optional<Value>>;

// Dereferences every value, so NULLs must have been taken out before, as in Scale and Mean.
bool HasNonFinite(const Values& inValues) {
    return std::ranges::any_of(inValues,
                               [](const auto& inValue) { return !std::isfinite(AsNumber(*inValue)); });
}

// Stands for a result that is some infinity or NaN without saying which; inIsZeroToo lets a 0 pass
// as well.
Cell NotFinite(bool inIsZeroToo) {
    Cell cell;
    cell.isAnyNonFinite = true;
    cell.isZeroToo = inIsZeroToo;
    return cell;
}

Values NonNull(const Values& inValues) {
    Values kept;
    std::ranges::copy_if(inValues, std::back_inserter(kept),
                         [](const auto& inValue) { return inValue.has_value(); });
    return kept;
}

/// The values that differ, in their order; of equal ones the first in the order of the RecIDs, which is what
/// a user would expect where the guide leaves it open.
Values Distinct(const Values& inValues, bool inIsPrimary) {
    Values kept = NonNull(inValues);
    const auto less = inIsPrimary ? LessPrimary : Less;
    std::ranges::stable_sort(kept, less);
    // Two values are equal when neither is less, under the same order that sorted them, so equal
    // ones stand side by side. With inIsPrimary, "abc", "ABC", "Abc" and "\xc3\xa0bc" shrink to
    // the one with the lowest RecID; without it, all four stay. The stable sort above is what
    // makes the first one win.
    const auto repeats = std::ranges::unique(kept, [&](const auto& inLeft, const auto& inRight) {
        return !less(inLeft, inRight) && !less(inRight, inLeft);
    });
    kept.erase(repeats.begin(), repeats.end());
    return kept;
}

// The largest magnitude, 0 for no values. A NaN leaves the scale as it was, because std::max
// compares with less-than, which is false for NaN.
long double Scale(const Values& inValues) {
    long double scale = 0;
    for (const auto& value : inValues) {
        scale = std::max(scale, std::fabs(AsNumber(*value)));
    }
    return scale;
}

// A careful two-pass mean and sum of squared deviations, in long double.
long double Mean(const Values& inValues) {
    // Needs at least one value, since the sum is divided by the count; callers answer for empty
    // input themselves.
    long double sum = 0;
    for (const auto& value : inValues) {
        sum += AsNumber(*value);
    }
    return sum / static_cast<long double>(inValues.size());
}

// The bound that a two-pass computation in doubles meets over some hundred thousand values: relative to the
// largest magnitude among them (squared for a variance), 1e-9.
constexpr double kDeviationBound = 1e-9;

// One item that a query may select: its text in our dialect, its text for SQLite with a flag that
// tells whether the two should agree, and a model that computes the expected Cell from the rows of
// a group.
struct Aggregate {
    string text;
    bool isSqlitesToo;
    string sqliteText;
    std::function<Cell(const std::vector<const AggregateGenerator::Record*>&)> model;
};

}  // namespace

AggregateGenerator::AggregateGenerator(std::uint32_t inSeed, EScale inScale) : mRandom(inSeed) {
    const int count = inScale == EScale::kLarge ? kLargeRowCount : static_cast<int>(Below(60));
    // Each column draws from a small pool of values at its edges, so that values repeat and groups meet them.
    const std::vector<Value> signedEdges[] = {
        {int64_t{-32768}, int64_t{32767}, int64_t{0}, int64_t{-1}, int64_t{1}, int64_t{7}},
        {int64_t{std::numeric_limits<std::int32_t>::min()}, int64_t{std::numeric_limits<std::int32_t>::max()},
         int64_t{0}, int64_t{-5}, int64_t{12}},
        {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), int64_t{-1}, int64_t{0},
         int64_t{3}, int64_t{1} << 62},
    };
    const std::vector<Value> unsignedEdges[] = {
        {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{255}},
        {uint64_t{0}, uint64_t{65535}, uint64_t{1}, uint64_t{40000}},
        {uint64_t{0}, uint64_t{std::numeric_limits<std::uint32_t>::max()}, uint64_t{1}, uint64_t{77}},
        {uint64_t{0}, std::numeric_limits<uint64_t>::max(), uint64_t{1} << 63, uint64_t{5}},
    };
    const std::vector<Value> reals = {0.0, -0.0, 1.5, -2.25, 1e15, 1e-15, -1e12, 3.0, 1e100, 123.456};
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::vector<Value> nonFinite = {kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN()};
    const std::vector<Value> texts = {string(""),
                                      string("abc"),
                                      string("ABC"),
                                      string("Abc"),
                                      string("\xc3\xa0"
                                             "bc"),
                                      string("abd"),
                                      string("b"),
                                      string("a b")};
    const std::vector<Value> dates = {string("2020-02-29"), string("1999-12-31"), string("0001-01-01"),
                                      string("9999-12-31"), string("2020-03-01")};
    const std::vector<Value> keys = {string("p"), string("q"), string("r")};
    const std::vector<Value> held = {int64_t{7},
                                     int64_t{-3},
                                     std::numeric_limits<int64_t>::max(),
                                     std::numeric_limits<int64_t>::min(),
                                     std::numeric_limits<uint64_t>::max(),
                                     1.5,
                                     -2.25,
                                     1e15,
                                     string("12"),
                                     string("abc")};
    // Draws a value from the pool, or NULL once in inNullOneIn draws. The pool must not be empty.
    const auto pick = [&](const std::vector<Value>& inPool,
                          std::uint64_t inNullOneIn) -> std::optional<Value> {
        if (Below(inNullOneIn) == 0) {
            return std::nullopt;
        }
        return inPool[Below(inPool.size())];
    };
    // Some seeds keep a column to a few values or to one, so that groups of one value and of repeats come up.
    const std::uint64_t spread = 1 + Below(3);
    const auto narrow = [&](std::vector<Value> inPool) {
        // Only a spread of 1, one seed in three, narrows a pool, and then to its first value: sb
        // holds just -32768 and NULLs, x 0.0 and NULLs, v 7 and NULLs.
        inPool.resize(std::min<std::size_t>(inPool.size(), spread == 1 ? 1 : inPool.size()));
        return inPool;
    };
    mRecords.reserve(count);
    for (int row = 0; row < count; ++row) {
        // The values must be pushed in the order of kColumns, because the models and MakeRecords
        // find them by the index of the column.
        Record& record = mRecords.emplace_back();
        record.push_back(pick(unsignedEdges[0], 6));
        record.push_back(pick(keys, 5));
        record.push_back(pick(narrow(signedEdges[0]), 4));
        record.push_back(pick(unsignedEdges[1], 4));
        record.push_back(pick(signedEdges[1], 4));
        record.push_back(pick(unsignedEdges[2], 4));
        record.push_back(pick(signedEdges[2], 4));
        record.push_back(pick(unsignedEdges[3], 4));
        record.push_back(pick(narrow(reals), 4));
        record.push_back(pick(reals, 3));
        record.push_back(pick(texts, 4));
        record.push_back(pick(dates, 4));
        record.push_back(pick({uint64_t{0}, uint64_t{1}}, 4));
        // Small tables get an infinity or a NaN in about one row of three, large ones in about one
        // of a thousand, so that groups with only finite values still come up.
        record.push_back(Below(inScale == EScale::kLarge ? 1000 : 3) == 0 ? pick(nonFinite, 1000)
                                                                          : pick(reals, 4));
        record.push_back(pick(narrow(held), 4));
        record.push_back(pick(texts, 4));
    }
}

std::string AggregateGenerator::MakeSchema(bool inIsOurs) {
    string text = "CREATE TABLE t (";
    for (std::size_t column = 0; column < kColumnCount; ++column) {
        text += string(column == 0 ? "" : ", ") + kColumns[column].name + " " + kColumns[column].type;
    }
    text += ");\n";
    // Only our schema sets the strength of c. SQLite gets the plain table, and MakeQuery marks no
    // query about c as shared with it.
    return inIsOurs ? text + "SET PROPERTY Strength OF FIELD t." + kColumns[kPrimaryColumn].name +
                          " TO 'Primary';\n"
                    : text;
}

// Lists what MakeRecords had to write as NULL, so that a caller can store these values in another
// way. The numbers are RecIDs counted from 1, so the first row is 1 and not 0.
std::vector<std::pair<std::uint32_t, double>> AggregateGenerator::NonFiniteReals() const {
    std::vector<std::pair<std::uint32_t, double>> reals;
    const std::size_t at = ColumnOf("z");
    for (std::size_t row = 0; row < mRecords.size(); ++row) {
        if (const auto& value = mRecords[row][at]; value && !std::isfinite(std::get<double>(*value))) {
            reals.emplace_back(static_cast<std::uint32_t>(row + 1), std::get<double>(*value));
        }
    }
    return reals;
}

std::vector<std::string> AggregateGenerator::MakeRecords() const {
    std::vector<string> statements;
    constexpr std::size_t kRowsEach = 500;
    // Cuts the rows into statements of at most 500: 1,200 rows give 500, 500 and 200. An empty
    // table gives no statement, which avoids a VALUES without rows.
    for (std::size_t first = 0; first < mRecords.size(); first += kRowsEach) {
        string text = "INSERT INTO t VALUES ";
        for (std::size_t row = first; row < std::min(mRecords.size(), first + kRowsEach); ++row) {
            text += row == first ? "(" : ", (";
            for (std::size_t column = 0; column < kColumnCount; ++column) {
                const auto& stored = mRecords[row][column];
                const bool isFinite = !stored || !std::holds_alternative<double>(*stored) ||
                                      std::isfinite(std::get<double>(*stored));
                // The conditional makes a new optional, and the reference keeps it alive until the
                // end of the loop's body. NULLs and values that are no doubles count as finite and
                // pass through.
                const auto& value = isFinite ? stored : std::nullopt;
                const bool isBoolean = kColumns[column].kind == EKind::kBoolean;
                text += (column == 0 ? "" : ", ") +
                        (!value      ? string("NULL")
                         : isBoolean ? string(std::get<uint64_t>(*value) != 0 ? "TRUE" : "FALSE")
                                     : Literal(*value));
            }
            text += ")";
        }
        statements.push_back(text);
    }
    return statements;
}

// Works in four steps: build the choices for one drawn column, draw keys, aggregates and a WHERE,
// write both texts, then compute the rows. The SQL and the C++ filter or model beside it state the
// same thing twice and must be changed together.
AggregateGenerator::Query AggregateGenerator::MakeQuery() {
    using Group = std::vector<const Record*>;
    const auto column = [](const Group& inRows, std::size_t inColumn) {
        Values values;
        for (const Record* record : inRows) {
            values.push_back((*record)[inColumn]);
        }
        return values;
    };
    // The rows as they are, or stably sorted by sb up or down; equal rows stay in the order of their RecIDs.
    const auto SortedBy = [](Group inRows, std::uint64_t inOrder) {
        const std::size_t key = ColumnOf("sb");
        if (inOrder != 0) {
            // Descending swaps the operands instead of reversing the result, so rows with equal sb
            // keep the order of their RecIDs in both directions. NULLs come first going up and
            // last going down.
            std::ranges::stable_sort(inRows, [&](const Record* inLeft, const Record* inRight) {
                return inOrder == 2 ? Less((*inRight)[key], (*inLeft)[key])
                                    : Less((*inLeft)[key], (*inRight)[key]);
            });
        }
        return inRows;
    };
    std::vector<Aggregate> choices;
    // SQLite holds ULLONG's upper half as reals, sums LLONG with an overflow error, and has no NaN.
    const string name = kColumns[Below(kColumnCount)].name;
    // s and c stay out because SQLite compares texts byte by byte by default and not by ICU's
    // collation. h may stay, since p, q and r sort alike either way.
    const bool isSqliteColumn = name != "ul" && name != "z" && name != "c" && name != "s" && name != "v";
    const auto add = [&](string inText, std::function<Cell(const Group&)> inModel) {
        const EKind kind = kColumns[ColumnOf(name)].kind;
        const bool isSum = inText.starts_with("SUM(");
        // Sharing is decided from how the text begins, so a new aggregate counts as ours alone
        // until its prefix is added here.
        const bool isShared =
            isSqliteColumn &&
            (inText.starts_with("COUNT(") || inText.starts_with("MIN(") || inText.starts_with("MAX(") ||
             (isSum && name != "l" && (kind == EKind::kSigned || kind == EKind::kUnsigned)));
        // SQLite's SUM over no values is NULL, while the integer model gives 0, so the SQLite text
        // wraps it. It is built before inText is moved from below.
        const string theirs = isSum ? "IFNULL(" + inText + ", 0)" : inText;
        choices.push_back({std::move(inText), isShared, theirs, std::move(inModel)});
    };
    // COUNT(*) must be the first choice, because HAVING takes choices.front() and tests its count.
    // It reads no column, so it is shared whatever the drawn column is.
    add("COUNT(*)", [](const Group& inRows) { return Exact(std::to_string(inRows.size())); });
    choices.back().isSqlitesToo = true;
    const std::size_t at = ColumnOf(name);
    const EKind kind = kColumns[at].kind;
    const bool isInteger = kind == EKind::kSigned || kind == EKind::kUnsigned;
    const auto less = at == kPrimaryColumn ? LessPrimary : Less;
    // The other aggregates are not modelled over a VARIANT's mix of types.
    const bool isVariant = kind == EKind::kVariant;
    if (isVariant) {
        // A VARIANT sums and averages the numbers that it holds, of whatever type, as reals; a text in it
        // counts for nothing, as a text column does. Its integers are summed exactly before they become a
        // real.
        const auto numbers = [=](const Group& inRows) {
            Values kept;
            std::ranges::copy_if(
                NonNull(column(inRows, at)), std::back_inserter(kept),
                [](const auto& inValue) { return !std::holds_alternative<string>(*inValue); });
            return kept;
        };
        add("COUNT(" + name + ")",
            [=](const Group& inRows) { return Exact(std::to_string(NonNull(column(inRows, at)).size())); });
        // With 7, 1.5 and the text "12" in a group, COUNT gives 3 but SUM gives 8.5 and AVG 4.25:
        // the text is left out although it looks like a number.
        add("SUM(" + name + ")", [=](const Group& inRows) {
            long double sum = 0;
            for (const auto& value : numbers(inRows)) {
                sum += AsNumber(*value);
            }
            return Real(sum, std::max(Scale(numbers(inRows)), std::fabs(sum)), 1e-12);
        });
        add("AVG(" + name + ")", [=](const Group& inRows) {
            const Values kept = numbers(inRows);
            if (kept.empty()) {
                // No rows at all average to 0, while rows without a number among them average to
                // NULL. The AVG of integers below makes the same distinction.
                return inRows.empty() ? Real(0, 0, 0) : Null();
            }
            return Real(Mean(kept), Scale(kept), 1e-12);
        });
    }
    for (const bool distinct : {false, true}) {
        if (isVariant) {
            break;
        }
        const string prefix = distinct ? "DISTINCT " : "";
        const auto values = [=](const Group& inRows) {
            const Values all = column(inRows, at);
            return distinct ? Distinct(all, at == kPrimaryColumn) : NonNull(all);
        };
        add("COUNT(" + prefix + name + ")",
            [=](const Group& inRows) { return Exact(std::to_string(values(inRows).size())); });
        if (isInteger) {
            add("SUM(" + prefix + name + ")", [=](const Group& inRows) {
                // Adds modulo 2^64 and reads the result back by the kind of the column: unsigned
                // 18446744073709551615 + 5 gives 4, and signed 9223372036854775807 + 3 gives
                // -9223372036854775806. No values give 0.
                uint64_t sum = 0;
                for (const auto& value : values(inRows)) {
                    sum += AsBits(*value);
                }
                return Exact(kind == EKind::kUnsigned ? std::to_string(sum)
                                                      : std::to_string(static_cast<int64_t>(sum)));
            });
            add("AVG(" + prefix + name + ")", [=](const Group& inRows) {
                const Values kept = values(inRows);
                if (kept.empty()) {
                    return inRows.empty() ? Real(0, 0, 0) : Null();
                }
                return Real(Mean(kept), Scale(kept), 1e-12);
            });
        }
        if (kind == EKind::kReal && !distinct) {
            add("SUM(" + name + ")", [=](const Group& inRows) {
                const Values kept = values(inRows);
                // Adds in plain doubles in the order of the RecIDs. Next to 1e100 a 1.5 vanishes,
                // which the bound allows for, as it follows the largest magnitude in the group.
                double sum = 0;
                for (const auto& value : kept) {
                    sum += std::get<double>(*value);
                }
                return Real(sum, Scale(kept), 1e-12);
            });
        }
        if (kind == EKind::kText || isInteger) {
            // DISTINCT takes no ORDER BY: its values come in their own order and with the default
            // comma. The plain form names '|' and may be sorted by sb.
            const std::uint64_t order = distinct ? 0 : Below(3);
            const string by = order == 0 ? "" : order == 1 ? " ORDER BY sb" : " ORDER BY sb DESC";
            add("GROUP_CONCAT(" + prefix + name + by + (distinct ? "" : " SEPARATOR '|'") + ")",
                [=](const Group& inRows) {
                    const Values kept = values(SortedBy(inRows, order));
                    if (kept.empty()) {
                        return Null();
                    }
                    string text;
                    for (const auto& value : kept) {
                        // The first value is told by its address, because an empty text that comes
                        // first leaves the result empty: '' and then 'b' must give "|b" and not
                        // "b".
                        text += (text.empty() && &value == &kept.front() ? ""
                                 : distinct                              ? ","
                                                                         : "|") +
                                Decimal(*value);
                    }
                    return Exact(text);
                });
        }
    }
    for (const bool isMax : {false, true}) {
        if (isVariant) {
            break;
        }
        // Both searches return the first of equal elements, so for c with "ABC" before "abc", MIN
        // and MAX both show "ABC". Reals are compared within a bound, other values as exact text.
        add(string(isMax ? "MAX(" : "MIN(") + name + ")", [=](const Group& inRows) {
            const Values kept = NonNull(column(inRows, at));
            if (kept.empty()) {
                return Null();
            }
            // Of equal values, the first in the order of the RecIDs.
            const auto found =
                isMax ? std::ranges::max_element(kept, less) : std::ranges::min_element(kept, less);
            if (kind == EKind::kReal) {
                return Real(std::get<double>(**found), std::get<double>(**found), 1e-15);
            }
            return Exact(Decimal(**found));
        });
    }
    if (isInteger) {
        const char* names[] = {"BIT_AND", "BIT_OR", "BIT_XOR"};
        for (int which = 0; which < 3; ++which) {
            add(string(names[which]) + "(" + name + ")", [=](const Group& inRows) {
                // AND starts with all bits set, so over no values it gives 18446744073709551615,
                // while OR and XOR give 0. Negative numbers enter with their sign extended to 64
                // bits, and the result is written as unsigned: an OR with -1 is
                // 18446744073709551615 too.
                uint64_t bits = which == 0 ? ~uint64_t{0} : 0;
                for (const auto& value : NonNull(column(inRows, at))) {
                    const uint64_t next = AsBits(*value);
                    bits = which == 0 ? bits & next : which == 1 ? bits | next : bits ^ next;
                }
                return Exact(std::to_string(bits));
            });
        }
    }
    if (isInteger || kind == EKind::kReal) {
        // STD and STDDEV are two names for the same sample form; the draw between them is made
        // only for that form.
        for (const bool isPopulation : {false, true}) {
            add(string(isPopulation ? "STDDEV_POP("
                       : Below(2)   ? "STD("
                                    : "STDDEV(") +
                    name + ")",
                [=](const Group& inRows) {
                    const Values kept = NonNull(column(inRows, at));
                    if (kept.empty()) {
                        return Null();
                    }
                    // The guide gives 0 for one value, also for one that is no finite number.
                    if (kept.size() == 1) {
                        return Exact("0");
                    }
                    if (HasNonFinite(kept)) {
                        return NotFinite(false);
                    }
                    const long double mean = Mean(kept);
                    long double squares = 0;
                    for (const auto& value : kept) {
                        squares += (AsNumber(*value) - mean) * (AsNumber(*value) - mean);
                    }
                    const auto n = static_cast<long double>(kept.size());
                    // For 1 and 3 the mean is 2 and the squares add up to 2, so STDDEV_POP gives
                    // sqrt(2 / 2) = 1 and STDDEV sqrt(2 / 1), about 1.414. Single values have
                    // returned above, so n - 1 is at least 1.
                    const long double divisor = isPopulation || kept.size() == 1 ? n : n - 1;
                    return Real(std::sqrt(squares / divisor), Scale(kept), kDeviationBound);
                });
        }
    }
    if (kind == EKind::kReal || isInteger) {
        const std::size_t other = ColumnOf("y");
        for (const bool isCorrelation : {false, true}) {
            add(string(isCorrelation ? "CORR(" : "COVAR(") + name + ", y)", [=](const Group& inRows) {
                Values xs;
                Values ys;
                for (const Record* record : inRows) {
                    // A row counts only if both columns have a value, which keeps xs and ys the
                    // same length and lined up for the loop below.
                    if ((*record)[at] && (*record)[other]) {
                        xs.push_back((*record)[at]);
                        ys.push_back((*record)[other]);
                    }
                }
                if (xs.empty()) {
                    return Null();
                }
                // A correlation with a column whose values are all equal is 0, as the guide shows, also
                // beside an infinity or a NaN.
                const auto isConstant = [](const Values& inValues) {
                    return std::ranges::all_of(
                        inValues, [&](const auto& inValue) { return inValue == inValues.front(); });
                };
                // This has to come before the test for non-finite values, or a constant y beside
                // an infinity in x would not give 0. Equality here is that of double, so a column
                // of NaNs does not count as constant.
                if (isCorrelation && (isConstant(ys) || (isConstant(xs) && !HasNonFinite(xs)))) {
                    return Exact("0");
                }
                if (HasNonFinite(xs) || HasNonFinite(ys)) {
                    // Only COVAR can come here with a single pair, as CORR has returned 0 by then;
                    // for that pair a 0 is accepted beside a non-finite result.
                    return NotFinite(xs.size() == 1);
                }
                const long double mx = Mean(xs);
                const long double my = Mean(ys);
                long double sxy = 0;
                long double sxx = 0;
                long double syy = 0;
                for (std::size_t pair = 0; pair < xs.size(); ++pair) {
                    const long double dx = AsNumber(*xs[pair]) - mx;
                    const long double dy = AsNumber(*ys[pair]) - my;
                    sxy += dx * dy;
                    sxx += dx * dx;
                    syy += dy * dy;
                }
                const auto n = static_cast<long double>(xs.size());
                // The covariance divides by n and not by n - 1. The pairs (1, 1.5) and (3, 3) have
                // the means 2 and 2.25, so sxy is 1.5 and the covariance 0.75.
                if (!isCorrelation) {
                    return Real(sxy / n, Scale(xs) * Scale(ys), kDeviationBound);
                }
                if (sxx == 0 || syy == 0) {
                    return Real(0, 1, kDeviationBound);
                }
                // For the same pairs sxx is 2 and syy 1.125, so the result is 1.5 / sqrt(2.25) =
                // 1. If both columns hold 1e100, sxx * syy comes near 1e400, beyond the range of a
                // double, so these sums should stay in long double.
                return Real(sxy / std::sqrt(sxx * syy), 1, 1e-6);
            });
        }
    }
    for (const bool isLast : {false, true}) {
        if (isVariant) {
            break;
        }
        const std::uint64_t order = Below(3);
        const string by = order == 0 ? "" : order == 1 ? " ORDER BY sb" : " ORDER BY sb DESC";
        add(string(isLast ? "LAST(" : "FIRST(") + name + by + ")", [=](const Group& inRows) {
            const Group rows = SortedBy(inRows, order);
            if (rows.empty()) {
                return Null();
            }
            // Unlike MIN and MAX, these do not skip NULLs: if the first row of the group holds
            // NULL, FIRST is NULL even when later rows have values.
            const auto& value = (*(isLast ? rows.back() : rows.front()))[at];
            if (!value) {
                return Null();
            }
            if (kind == EKind::kReal) {
                return Real(std::get<double>(*value), std::get<double>(*value), 1e-15);
            }
            return Exact(Decimal(*value));
        });
    }

    // The query: some keys, some aggregates, a WHERE that may keep no row or rows whose column is NULL only.
    std::vector<std::size_t> keys;
    // Draws up to two keys and draws again when a key repeats, so the keys differ.
    for (std::uint64_t count = Below(3); keys.size() < count;) {
        const std::size_t key = ColumnOf(kKeys[Below(std::size(kKeys))]);
        if (std::ranges::find(keys, key) == keys.end()) {
            keys.push_back(key);
        }
    }
    const bool rollup = !keys.empty() && Below(4) == 0;
    std::vector<Aggregate> chosen;
    const bool having = !keys.empty() && Below(3) == 0;
    // The COUNT(*) goes in first because the text below gives the alias n to item 0.
    if (having) {
        chosen.push_back(choices.front());
    }
    for (std::uint64_t count = 1 + Below(4); count > 0; --count) {
        chosen.push_back(choices[Below(choices.size())]);
    }
    string where;
    std::function<bool(const Record&)> kept = [](const Record&) { return true; };
    switch (Below(5)) {
        case 0:
            where = " WHERE " + name + " IS NULL";
            // Mirrors the WHERE in C++. Here it leaves rows whose drawn column is NULL only, so
            // the aggregates over it see no values although there are rows.
            kept = [at](const Record& inRecord) { return !inRecord[at]; };
            break;
        case 1:
            where = " WHERE i > 0";
            kept = [](const Record& inRecord) {
                // A NULL in i fails the comparison, as in SQL, where an unknown condition drops
                // the row.
                const auto& value = inRecord[ColumnOf("i")];
                return value && std::get<int64_t>(*value) > 0;
            };
            break;
        case 2:
            where = " WHERE us = 12345";
            // 12345 is not in the pool of us, so this WHERE leaves no row.
            kept = [](const Record&) { return false; };
            break;
        default: break;
    }
    const std::uint64_t least = Below(3);

    Query query;
    // SQLite has no ROLLUP, and it would split the groups of c by case. One aggregate that is ours
    // alone rules the whole query out.
    query.isSqlitesToo =
        isSqliteColumn && !rollup &&
        std::ranges::none_of(keys, [](std::size_t inKey) { return inKey == kPrimaryColumn; }) &&
        std::ranges::all_of(chosen, [](const Aggregate& inAggregate) { return inAggregate.isSqlitesToo; });
    query.text = "SELECT ";
    for (const std::size_t key : keys) {
        query.text += string(kColumns[key].name) + ", ";
    }
    string theirs = query.text;
    for (std::size_t item = 0; item < chosen.size(); ++item) {
        query.text += (item == 0 ? "" : ", ") + chosen[item].text;
        theirs += (item == 0 ? "" : ", ") + chosen[item].sqliteText;
        if (item == 0 && having) {
            query.text += " AS n";
            theirs += " AS n";
        }
    }
    // Marks the end of the select list. From here on both databases get the same text, so it is
    // written once and then appended to the SQLite list.
    const std::size_t tail = query.text.size();
    query.text += " FROM t" + where;
    if (!keys.empty()) {
        query.text += " GROUP BY ";
        for (std::size_t key = 0; key < keys.size(); ++key) {
            query.text += (key == 0 ? "" : ", ") + string(kColumns[keys[key]].name);
        }
        query.text += rollup ? " WITH ROLLUP" : "";
    }
    if (having) {
        query.text += " HAVING n > " + std::to_string(least);
    }
    query.sqliteText = theirs + query.text.substr(tail);

    // Pointers into mRecords, in the order of the RecIDs. As the records lie side by side in one
    // vector, a lower address means a lower RecID, which the sorting of subtotals below relies on.
    Group rows;
    for (const Record& record : mRecords) {
        if (kept(record)) {
            rows.push_back(&record);
        }
    }
    // Adds one result row, or returns false if HAVING drops it: with least at 2, a group of two
    // rows goes and one of three stays. HAVING applies to subtotals and the total as well.
    const auto answer = [&](const std::vector<std::optional<Value>>& inKeys, const Group& inRows) {
        if (having && inRows.size() <= least) {
            return false;
        }
        std::vector<Cell>& row = query.rows.emplace_back();
        for (const auto& key : inKeys) {
            row.push_back(key ? Exact(Decimal(*key)) : Null());
        }
        for (const Aggregate& aggregate : chosen) {
            row.push_back(aggregate.model(inRows));
        }
        return true;
    };
    // Without keys there is one row even if no record is left, so COUNT(*) shows 0 there.
    if (keys.empty()) {
        answer({}, rows);
        return query;
    }
    // Groups in the order of their keys; each subtotal after its groups, then the total.
    // A group of c shows the value of its first row.
    const auto keyLess = [&](const std::vector<std::optional<Value>>& inLeft,
                             const std::vector<std::optional<Value>>& inRight) {
        // Compares key by key, and a later key decides only when the earlier ones are equal. c
        // uses the primary order, so "abc" and "ABC" fall into one group.
        for (std::size_t part = 0; part < keys.size(); ++part) {
            const auto partLess = keys[part] == kPrimaryColumn ? LessPrimary : Less;
            if (partLess(inLeft[part], inRight[part])) {
                return true;
            }
            if (partLess(inRight[part], inLeft[part])) {
                return false;
            }
        }
        return false;
    };
    std::map<std::vector<std::optional<Value>>, Group, decltype(keyLess)> groups(keyLess);
    for (const Record* record : rows) {
        std::vector<std::optional<Value>> key;
        for (const std::size_t part : keys) {
            key.push_back((*record)[part]);
        }
        // The map keeps the key that was inserted first, so a group of c shows the spelling with
        // the lowest RecID, and the rows of a group stay in the order of their RecIDs.
        groups[key].push_back(record);
    }
    std::optional<std::optional<Value>> first;
    Group firstRows;
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        answer(group->first, group->second);
        if (rollup && keys.size() == 2) {
            firstRows.insert(firstRows.end(), group->second.begin(), group->second.end());
            const auto next = std::next(group);
            const auto firstLess = keys[0] == kPrimaryColumn ? LessPrimary : Less;
            // The groups are sorted, so a first key that is less than the next one marks the end
            // of its run, and the subtotal is due. With a single key there are no subtotals, only
            // the total.
            if (next == groups.end() || firstLess(group->first[0], next->first[0])) {
                // The groups were strung together in the order of the second key. Sorting the
                // pointers restores the order of the RecIDs, on which FIRST, LAST and GROUP_CONCAT
                // depend.
                std::ranges::sort(firstRows);
                // Where the guide leaves it open, a subtotal of c may show any of its groups' spellings.
                const bool isShown = answer({(*firstRows.front())[keys[0]], std::nullopt}, firstRows);
                for (const Record* record : firstRows) {
                    // If HAVING dropped the subtotal, rows.back() would be some other row or not
                    // exist, hence the test of isShown. A NULL key has no spelling to add.
                    if (const auto& spelling = (*record)[keys[0]]; spelling && isShown) {
                        query.rows.back().front().others.push_back(Decimal(*spelling));
                    }
                }
                firstRows.clear();
            }
        }
    }
    // Over no rows there are no groups, and no total either, as without ROLLUP.
    if (rollup && !rows.empty()) {
        // The total covers the kept rows, with NULL in place of every key.
        answer(std::vector<std::optional<Value>>(keys.size()), rows);
    }
    return query;
}

}  // namespace ork::test
