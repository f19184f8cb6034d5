#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Fields/GeneratedRealsGenerator.h"
#include "tests/Support/GeneratedColumnsTest.h"
#include "tests/Support/ModelledChanges.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"
#include "tests/Support/UnicodeUnits.h"

// QUILLFERN_REAL_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default.
//
// The model follows the dialect. A FLOAT column holds the nearest float and refuses a finite number beyond
// the floats; a DOUBLE holds any double; a MONEY column holds the number rounded to four decimals, halves
// away from zero, and refuses what is not below 1e15 in size, NaN among them. Arithmetic with a MONEY operand
// is MONEY and is refused where it leaves MONEY's range. Texts are the shortest that read back the same, a
// zero of either sign is "0", and an amount shows two to four decimals. Comparisons are IEEE's: NaN equals
// nothing and is neither less nor greater than any number, and the zeros are equal; so a join on a NaN key
// finds no partner. Sorts, groups, DISTINCT, MIN, MAX and unique indexes take the zeros as one value and
// every NaN as one value after all numbers. A CAST narrows nothing itself: CAST(x AS MONEY) is made an
// amount where its value is read, and CAST(x AS FLOAT) is left out, as it stays a double. A FLOAT column
// is searched for the float nearest to the number it is given, by its index, by a scan and in an
// expression alike, so f = 0.1 finds the 0.1 that the column stores; a number that no float holds even
// roughly (one that would round to a zero or an infinity, as 1e-50 or 1e300) is compared as a double, so
// f = 1e-50 finds no 0. SIGN of NaN is NULL. ROUND and TRUNC of an amount work on its
// ten-thousandths, so ROUND of the amount 1.005 to two decimals is 1.01, where its double lies just below
// 1.005.

namespace ork::test {
namespace {

using Cell = std::optional<double>;

std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_REAL_SEEDS", 1, 4);
}

enum class EKind { kFloat, kDouble, kMoney };

struct Column {
    std::string name;
    std::string type;
    EKind kind;
};

const std::vector<Column>& Columns() {
    static const std::vector<Column> columns = {
        {"f", "FLOAT", EKind::kFloat}, {"d", "DOUBLE", EKind::kDouble}, {"m", "MONEY", EKind::kMoney}};
    return columns;
}

/// What a column of the kind holds for a number, or none when it refuses the number. A number near a half
/// of a ten-thousandth may become either neighbour in a MONEY column, and the first is the model's.
std::optional<Amount> Stored(EKind inKind, double inNumber) {
    switch (inKind) {
        case EKind::kFloat: {
            const auto number = static_cast<float>(inNumber);
            if (std::isinf(number) && !std::isinf(inNumber)) {
                return std::nullopt;
            }
            return Amount{static_cast<double>(number) + 0.0, std::nullopt};
        }
        case EKind::kDouble: return Amount{inNumber, std::nullopt};
        default: return MoneyOf(inNumber);
    }
}

std::size_t SignificantDigits(const std::string& inText) {
    std::string digits;
    for (const char c : inText.substr(0, inText.find_first_of("eE"))) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return 0;
    }
    return digits.find_last_not_of('0') - first + 1;
}

/// Whether a text is the shortest that reads back as the number, in the precision of the kind.
bool IsShortestText(const std::string& inText, double inNumber, EKind inKind) {
    if (std::isnan(inNumber) || std::isinf(inNumber)) {
        return inText == ShortestText(inNumber);
    }
    if (inNumber == 0) {
        return inText == "0";
    }
    char* end = nullptr;
    const bool isFloat = inKind == EKind::kFloat;
    const double read = isFloat ? std::strtof(inText.c_str(), &end) : std::strtod(inText.c_str(), &end);
    if (*end != '\0' || read != inNumber) {
        return false;
    }
    // A whole number may show all its digits.
    if (inText.find_first_of(".e") == std::string::npos) {
        return true;
    }
    return SignificantDigits(inText) ==
           SignificantDigits(isFloat ? ShortestText(static_cast<float>(inNumber)) : ShortestText(inNumber));
}

/// The order of sorts and groups: the zeros as one value, every NaN as one value after all numbers.
bool IsBefore(const Cell& inLeft, const Cell& inRight) {
    if (!inLeft || !inRight) {
        return !inLeft && inRight;
    }
    if (std::isnan(*inLeft) || std::isnan(*inRight)) {
        return !std::isnan(*inLeft);
    }
    return *inLeft < *inRight;
}

bool IsSameCell(const Cell& inLeft, const Cell& inRight) {
    return inLeft.has_value() == inRight.has_value() && (!inLeft || IsSameReal(*inLeft, *inRight));
}

struct Record {
    std::int64_t id;
    std::vector<Cell> cells;                    // one for each column, in the order of Columns()
    std::vector<std::optional<double>> others;  // MONEY's second possible amount, near a half
};

std::string TypeName(const I_Value& inValue) {
    switch (inValue.get_Type()) {
        case EValueType::kFloat: return "FLOAT";
        case EValueType::kMoney: return "MONEY";
        case EValueType::kLLong: return "LLONG";
        default: return "DOUBLE";
    }
}

class GeneratedRealsTest : public GeneratedColumnsTest<RealsGenerator, Record> {
protected:
    void MakeTables() override {
        Execute("CREATE TABLE t (id LLONG, f FLOAT, d DOUBLE, m MONEY)");
        Execute("CREATE TABLE src (v LLONG, g FLOAT, r DOUBLE, n MONEY, x VARCHAR(60))");
        for (const Column& column : Columns()) {
            if (mGenerator.OneIn(2)) {
                Execute(String("CREATE INDEX i_" + column.name + " ON t (" + column.name + ")"));
            }
        }
        if (mGenerator.OneIn(2)) {
            mUnique = mGenerator.Below(Columns().size());
            Execute(String("CREATE UNIQUE INDEX u ON t (" + Columns()[*mUnique].name + ")"));
        }
    }

    /// The record the cells make, if every column takes its number and the unique index allows it.
    std::optional<Record> Accepted(std::int64_t inId, const std::vector<Cell>& inNumbers) const {
        Record record{inId, {}, {}};
        for (std::size_t column = 0; column < Columns().size(); ++column) {
            if (!inNumbers[column]) {
                record.cells.emplace_back();
                record.others.emplace_back();
                continue;
            }
            const std::optional<Amount> stored = Stored(Columns()[column].kind, *inNumbers[column]);
            if (!stored) {
                return std::nullopt;
            }
            record.cells.emplace_back(stored->value);
            record.others.push_back(stored->other);
        }
        if (mUnique && record.cells[*mUnique]) {
            for (const Record& other : mRecords) {
                if (other.id != inId && IsSameCell(other.cells[*mUnique], record.cells[*mUnique])) {
                    return std::nullopt;
                }
            }
        }
        return record;
    }

    /// Runs a change that the model says is refused or not, and holds the engine to it.
    bool Change(const std::string& inSql, bool inIsRefused,
                const smart_ptr<zsql::BindValues>& inBinds = nullptr) {
        return ExpectRefusedOrDone(inSql, inIsRefused, [&] { Execute(String(inSql), inBinds); });
    }

    /// Keeps what the engine stored near a half of a ten-thousandth, where either neighbour is right.
    void Settle(Record& ioRecord) {
        for (std::size_t column = 0; column < Columns().size(); ++column) {
            if (!ioRecord.others[column]) {
                continue;
            }
            const Rows read = Query(String("SELECT CAST(" + Columns()[column].name +
                                           " AS DOUBLE) FROM t WHERE id = " + std::to_string(ioRecord.id)));
            ASSERT_EQ(read.size(), 1u);
            const double stored = std::strtod(read[0][0].c_str(), nullptr);
            EXPECT_TRUE(stored == *ioRecord.cells[column] || stored == *ioRecord.others[column])
                << "id " << ioRecord.id << " holds " << read[0][0];
            ioRecord.cells[column] = stored;
            ioRecord.others[column].reset();
        }
    }

    void Keep(std::optional<Record> inRecord, bool inIsStored) {
        if (inRecord && inIsStored) {
            Settle(*inRecord);
            mRecords.push_back(std::move(*inRecord));
        }
    }

    std::vector<Cell> DrawNumbers() {
        std::vector<Cell> numbers;
        for (const Column& column : Columns()) {
            if (column.kind == EKind::kMoney) {
                numbers.push_back(mGenerator.OneIn(8) ? Cell() : Cell(mGenerator.Money()));
            } else {
                numbers.push_back(mGenerator.Cell());
            }
        }
        return numbers;
    }

    static std::string Literal(const Cell& inCell) { return inCell ? RealLiteral(*inCell) : "NULL"; }

    void InsertByLiterals() {
        const std::int64_t id = mNextId++;
        const std::vector<Cell> numbers = DrawNumbers();
        const std::optional<Record> record = Accepted(id, numbers);
        const bool isStored =
            Change("INSERT INTO t (id, f, d, m) VALUES (" + std::to_string(id) + ", " + Literal(numbers[0]) +
                       ", " + Literal(numbers[1]) + ", " + Literal(numbers[2]) + ")",
                   !record);
        Keep(record, isStored);
    }

    /// A bind value of any type that holds the number, DOUBLE, FLOAT, MONEY, LLONG or, where inMayBeText, a
    /// text, and the number that it holds.
    std::pair<smart_ptr<I_Value>, Cell> Bound(const Cell& inCell, bool inMayBeText = true) {
        if (!inCell) {
            smart_ptr<I_Value> value = CreateValue(EValueType::kDouble);
            value->put_IsNull(true);
            return {value, std::nullopt};
        }
        std::vector<EValueType> types = {EValueType::kDouble, EValueType::kDouble};
        if (inMayBeText) {
            types.push_back(EValueType::kString);
        }
        if (Stored(EKind::kFloat, *inCell)) {
            types.push_back(EValueType::kFloat);
        }
        if (MoneyOf(*inCell)) {
            types.push_back(EValueType::kMoney);
        }
        if (std::trunc(*inCell) == *inCell && std::fabs(*inCell) < 0x1p63) {
            types.push_back(EValueType::kLLong);
        }
        const EValueType type = types[mGenerator.Below(types.size())];
        if (type == EValueType::kString) {
            return {CreateValueString(Utf16Of(ShortestText(*inCell))), inCell};
        }
        smart_ptr<I_Value> value = CreateValue(type);
        if (type == EValueType::kLLong) {
            value->put_LLong(static_cast<std::int64_t>(*inCell));
        } else {
            value->put_Double(*inCell);
        }
        return {value, value->get_Double()};
    }

    void InsertByBinds() {
        const std::int64_t id = mNextId++;
        std::vector<Cell> numbers = DrawNumbers();
        std::vector<smart_ptr<I_Value>> values = {CreateValueLLong(id)};
        for (std::size_t column = 0; column < Columns().size(); ++column) {
            auto [value, held] = Bound(numbers[column]);
            values.push_back(std::move(value));
            numbers[column] = held;
        }
        const std::optional<Record> record = Accepted(id, numbers);
        const bool isStored = Change("INSERT INTO t (id, f, d, m) VALUES (?, ?, ?, ?)", !record,
                                     MakeRef<zsql::BindValues>(values));
        Keep(record, isStored);
    }

    /// A number is copied from a column of another type: LLONG, FLOAT, DOUBLE, MONEY or text.
    void InsertFromOtherColumn() {
        const std::size_t target = mGenerator.Below(Columns().size());
        const double number = mGenerator.OneIn(2) ? mGenerator.Money() : mGenerator.Real();
        std::vector<std::pair<std::string, double>> sources = {{"r", number}, {"x", number}};
        if (std::trunc(number) == number && std::fabs(number) < 0x1p63) {
            sources.emplace_back("v", number);
        }
        if (const auto asFloat = Stored(EKind::kFloat, number)) {
            sources.emplace_back("g", asFloat->value);
        }
        if (const auto asMoney = MoneyOf(number); asMoney && !asMoney->other) {
            sources.emplace_back("n", asMoney->value);
        }
        const auto [source, held] = sources[mGenerator.Below(sources.size())];
        Execute("DELETE FROM src");
        std::string literal = source == "x" ? "'" + ShortestText(held) + "'" : RealLiteral(held);
        if (source == "v") {
            literal = std::to_string(static_cast<std::int64_t>(held));
        }
        Execute(String("INSERT INTO src (" + source + ") VALUES (" + literal + ")"));
        const std::int64_t id = mNextId++;
        std::vector<Cell> numbers(Columns().size());
        numbers[target] = held;
        const std::optional<Record> record = Accepted(id, numbers);
        const bool isStored = Change("INSERT INTO t (id, " + Columns()[target].name + ") SELECT " +
                                         std::to_string(id) + ", " + source + " FROM src",
                                     !record);
        Keep(record, isStored);
    }

    void Update() {
        if (mRecords.empty()) {
            return;
        }
        const std::size_t at = mGenerator.Below(mRecords.size());
        const std::size_t column = mGenerator.Below(Columns().size());
        std::vector<Cell> numbers = mRecords[at].cells;
        numbers[column] = DrawNumbers()[column];
        std::optional<Record> record = Accepted(mRecords[at].id, numbers);
        const bool isStored =
            Change("UPDATE t SET " + Columns()[column].name + " = " + Literal(numbers[column]) +
                       " WHERE id = " + std::to_string(mRecords[at].id),
                   !record);
        if (record && isStored) {
            Settle(*record);
            mRecords[at] = std::move(*record);
        }
    }

    void Fill() override {
        FillBySteps(mGenerator, 40,
                    {[this] { InsertByLiterals(); }, [this] { InsertByBinds(); },
                     [this] { InsertFromOtherColumn(); }, [this] { Update(); }, [this] { Delete(); }});
    }

    std::vector<const Record*> ById() const {
        std::vector<const Record*> records;
        for (const Record& record : mRecords) {
            records.push_back(&record);
        }
        std::ranges::sort(records, {}, &Record::id);
        return records;
    }

    /// The records in the order of a column, the ties by id.
    std::vector<const Record*> InOrderOf(std::size_t inColumn, bool inIsDescending) const {
        std::vector<const Record*> sorted = ById();
        std::ranges::stable_sort(sorted, [&](const Record* inLeft, const Record* inRight) {
            const Cell& left = inLeft->cells[inColumn];
            const Cell& right = inRight->cells[inColumn];
            return inIsDescending ? IsBefore(right, left) : IsBefore(left, right);
        });
        return sorted;
    }

    std::string Where(const Record& inRecord, std::size_t inColumn) const {
        return "id " + std::to_string(inRecord.id) + ", " + Columns()[inColumn].name + " " +
               (inRecord.cells[inColumn] ? ShortestText(*inRecord.cells[inColumn]) : "NULL");
    }

    /// The values read back and as texts, and the texts and other types read back as numbers.
    void CheckValues() {
        const Rows got = Query(
            "SELECT id, f, d, m, CAST(f AS VARCHAR(40)), CAST(d AS VARCHAR(40)), CAST(m AS VARCHAR(40)), "
            "IF(CAST(CAST(d AS VARCHAR(40)) AS DOUBLE) = d, 1, 0), CAST(f AS DOUBLE), CAST(m AS DOUBLE), "
            "IF(CAST(CAST(m AS VARCHAR(40)) AS MONEY) = m, 1, 0) FROM t ORDER BY id");
        const std::vector<const Record*> records = ById();
        ASSERT_EQ(got.size(), records.size());
        for (std::size_t row = 0; row < records.size(); ++row) {
            const Record& record = *records[row];
            const Row& read = got[row];
            ASSERT_EQ(read[0], std::to_string(record.id));
            for (std::size_t column = 0; column < Columns().size(); ++column) {
                const Cell& cell = record.cells[column];
                const EKind kind = Columns()[column].kind;
                for (const std::string& text : {read[1 + column], read[4 + column]}) {
                    if (!cell) {
                        EXPECT_EQ(text, "NULL") << Where(record, column);
                    } else if (kind == EKind::kMoney) {
                        EXPECT_EQ(text, MoneyText(*cell)) << Where(record, column);
                    } else {
                        EXPECT_TRUE(IsShortestText(text, *cell, kind))
                            << Where(record, column) << ": " << text;
                    }
                }
            }
            const Cell& d = record.cells[1];
            EXPECT_EQ(read[7], !d || std::isnan(*d) ? "0" : "1") << Where(record, 1);
            for (const std::size_t column : {std::size_t{0}, std::size_t{2}}) {
                const Cell& cell = record.cells[column];
                const std::string& text = read[column == 0 ? 8 : 9];
                EXPECT_TRUE(cell ? IsShortestText(text, *cell, EKind::kDouble) : text == "NULL")
                    << "CAST AS DOUBLE of " << Where(record, column) << ": " << text;
            }
            EXPECT_EQ(read[10], record.cells[2] ? "1" : "0") << Where(record, 2);
        }
    }

    /// The records in the order of one column, NULL first, both ways, the ties by id.
    void CheckOrder(std::size_t inColumn) {
        const std::string& name = Columns()[inColumn].name;
        for (const bool isDescending : {false, true}) {
            Rows ids;
            for (const Record* record : InOrderOf(inColumn, isDescending)) {
                ids.push_back({std::to_string(record->id)});
            }
            EXPECT_EQ(
                Query(String("SELECT id FROM t ORDER BY " + name + (isDescending ? " DESC" : "") + ", id")),
                ids);
        }
    }

    /// A number to compare a column with: one that a record holds, or any.
    double Probe(std::size_t inColumn) {
        if (!mRecords.empty() && mGenerator.OneIn(2)) {
            if (const Cell& cell = mRecords[mGenerator.Below(mRecords.size())].cells[inColumn]) {
                return *cell;
            }
        }
        return Columns()[inColumn].kind == EKind::kMoney ? mGenerator.Money() : mGenerator.Real();
    }

    /// Searches of a column by literals and by bind values, through its index if it has one.
    void CheckSearches(std::size_t inColumn) {
        const Column& column = Columns()[inColumn];
        using Holds = std::function<bool(double, double)>;
        const std::vector<std::pair<std::string, Holds>> comparisons = {
            {"<", std::less<double>()},           {"<=", std::less_equal<double>()},
            {"=", std::equal_to<double>()},       {">", std::greater<double>()},
            {">=", std::greater_equal<double>()}, {"<>", std::not_equal_to<double>()},
        };
        for (int search = 0; search < 3; ++search) {
            const double probe = Probe(inColumn);
            const double other = Probe(inColumn);
            // A FLOAT column is searched for the float nearest to the number, where a float holds it roughly.
            const auto asColumn = [&](double inNumber) {
                if (column.kind != EKind::kFloat || !std::isfinite(inNumber) || inNumber == 0 ||
                    std::fabs(inNumber) > std::numeric_limits<float>::max()) {
                    return inNumber;
                }
                const float nearest = static_cast<float>(inNumber);
                return nearest == 0 ? inNumber : static_cast<double>(nearest);
            };
            const double low = asColumn(probe);
            const double high = asColumn(other);
            const bool isBound = mGenerator.OneIn(3);
            smart_ptr<I_Value> bound;
            double searched = low;
            if (isBound) {
                const auto [value, held] = Bound(probe, false);
                bound = value;
                searched = asColumn(*held);
            }
            for (const auto& [operation, holds] : comparisons) {
                std::size_t count = 0;
                for (const Record& record : mRecords) {
                    count += record.cells[inColumn] && holds(*record.cells[inColumn], searched);
                }
                const std::string sql = "SELECT COUNT(*) FROM t WHERE " + column.name + " " + operation +
                                        " " + (isBound ? "?" : RealLiteral(probe));
                EXPECT_EQ(Query(String(sql), isBound ? Binds({bound}) : nullptr),
                          Rows{{std::to_string(count)}})
                    << sql << " with " << ShortestText(probe)
                    << (isBound ? " bound as " + TypeName(*bound) : "");
            }
            std::size_t between = 0;
            std::size_t listed = 0;
            for (const Record& record : mRecords) {
                if (const Cell& cell = record.cells[inColumn]) {
                    between += low <= *cell && *cell <= high;
                    listed += *cell == low || *cell == high;
                }
            }
            const std::string range = RealLiteral(probe) + " AND " + RealLiteral(other);
            EXPECT_EQ(Query(String("SELECT COUNT(*) FROM t WHERE " + column.name + " BETWEEN " + range)),
                      Rows{{std::to_string(between)}})
                << column.name << " BETWEEN " << range;
            const std::string list = RealLiteral(probe) + ", " + RealLiteral(other);
            EXPECT_EQ(Query(String("SELECT COUNT(*) FROM t WHERE " + column.name + " IN (" + list + ")")),
                      Rows{{std::to_string(listed)}})
                << column.name << " IN (" << list << ")";
        }
    }

    /// GROUP BY, COUNT(DISTINCT), MIN and MAX take the zeros as one and the NaNs as one, after all numbers.
    void CheckGroups(std::size_t inColumn) {
        const Column& column = Columns()[inColumn];
        std::vector<std::pair<Cell, std::size_t>> groups;
        for (const Record* record : InOrderOf(inColumn, false)) {
            const Cell& cell = record->cells[inColumn];
            if (groups.empty() || !IsSameCell(groups.back().first, cell)) {
                groups.emplace_back(cell, 0);
            }
            ++groups.back().second;
        }
        const Rows got = Query(String("SELECT " + column.name + ", COUNT(*) FROM t GROUP BY " + column.name +
                                      " ORDER BY " + column.name));
        ASSERT_EQ(got.size(), groups.size()) << "GROUP BY " << column.name;
        for (std::size_t group = 0; group < groups.size(); ++group) {
            const Cell& cell = groups[group].first;
            EXPECT_EQ(got[group][1], std::to_string(groups[group].second)) << "group " << group;
            if (!cell) {
                EXPECT_EQ(got[group][0], "NULL");
            } else if (column.kind == EKind::kMoney) {
                EXPECT_EQ(got[group][0], MoneyText(*cell));
            } else {
                EXPECT_TRUE(IsShortestText(got[group][0], *cell, column.kind)) << got[group][0];
            }
        }
        const Rows listed =
            Query(String("SELECT DISTINCT " + column.name + " FROM t ORDER BY " + column.name));
        ASSERT_EQ(listed.size(), groups.size()) << "DISTINCT " << column.name;
        for (std::size_t group = 0; group < groups.size(); ++group) {
            EXPECT_EQ(listed[group][0], got[group][0]) << "DISTINCT " << column.name;
        }
        std::size_t distinct = 0;
        for (const auto& [cell, members] : groups) {
            distinct += cell ? 1 : 0;
        }
        const Rows extremes = Query(String("SELECT COUNT(DISTINCT " + column.name + "), MIN(" + column.name +
                                           "), MAX(" + column.name + ") FROM t"));
        ASSERT_EQ(extremes.size(), 1u);
        EXPECT_EQ(extremes[0][0], std::to_string(distinct)) << "COUNT(DISTINCT " << column.name << ")";
        const auto shown = [&](const Cell& inCell) {
            return column.kind == EKind::kMoney ? MoneyText(*inCell) : ShortestText(*inCell);
        };
        if (distinct == 0) {
            EXPECT_EQ(extremes[0][1], "NULL");
            EXPECT_EQ(extremes[0][2], "NULL");
        } else {
            const Cell& least = groups[groups.front().first ? 0 : 1].first;
            const Cell& greatest = groups.back().first;
            EXPECT_TRUE(column.kind == EKind::kMoney ? extremes[0][1] == shown(least)
                                                     : IsShortestText(extremes[0][1], *least, column.kind))
                << "MIN(" << column.name << ") is " << extremes[0][1] << ", not " << shown(least);
            EXPECT_TRUE(column.kind == EKind::kMoney ? extremes[0][2] == shown(greatest)
                                                     : IsShortestText(extremes[0][2], *greatest, column.kind))
                << "MAX(" << column.name << ") is " << extremes[0][2] << ", not " << shown(greatest);
        }
        // An amount's sum is exact to the ten-thousandth where the doubles added lie close enough for that.
        if (column.kind == EKind::kMoney && distinct != 0) {
            long double units = 0;
            long double size = 0;
            for (const Record& record : mRecords) {
                if (const Cell& cell = record.cells[inColumn]) {
                    units += std::round(static_cast<long double>(*cell) * 10000);
                    size += std::fabs(static_cast<long double>(*cell));
                }
            }
            if (size < 1e9L) {
                const double sum = static_cast<double>(units / 10000);
                const Rows total = Query("SELECT SUM(m) FROM t");
                EXPECT_EQ(total[0][0], MoneyText(sum)) << "SUM(m)";
            }
        }
    }

    /// Joins and comparisons between two columns go by IEEE's equality and order: NaN matches nothing.
    void CheckPairs(std::size_t inLeft, std::size_t inRight) {
        const std::string& a = Columns()[inLeft].name;
        const std::string& b = Columns()[inRight].name;
        std::size_t joined = 0;
        std::size_t outer = 0;
        for (const Record& left : mRecords) {
            std::size_t matches = 0;
            for (const Record& right : mRecords) {
                const Cell& x = left.cells[inLeft];
                const Cell& y = right.cells[inRight];
                matches += x && y && *x == *y;
            }
            joined += matches;
            outer += std::max<std::size_t>(matches, 1);
        }
        EXPECT_EQ(Query(String("SELECT COUNT(*) FROM t p JOIN t q ON p." + a + " = q." + b)),
                  Rows{{std::to_string(joined)}})
            << "p." << a << " = q." << b;
        EXPECT_EQ(Query(String("SELECT COUNT(*) FROM t p LEFT JOIN t q ON p." + a + " = q." + b)),
                  Rows{{std::to_string(outer)}})
            << "LEFT JOIN on p." << a << " = q." << b;
        std::size_t less = 0;
        std::size_t equal = 0;
        std::size_t different = 0;
        for (const Record& record : mRecords) {
            const Cell& x = record.cells[inLeft];
            const Cell& y = record.cells[inRight];
            less += x && y && *x < *y;
            equal += x && y && *x == *y;
            different += x && y && *x != *y;
        }
        EXPECT_EQ(Query(String("SELECT COUNT(*) FROM t WHERE " + a + " < " + b)),
                  Rows{{std::to_string(less)}})
            << a << " < " << b;
        EXPECT_EQ(Query(String("SELECT COUNT(*) FROM t WHERE " + a + " = " + b)),
                  Rows{{std::to_string(equal)}})
            << a << " = " << b;
        EXPECT_EQ(Query(String("SELECT COUNT(*) FROM t WHERE " + a + " <> " + b)),
                  Rows{{std::to_string(different)}})
            << a << " <> " << b;
    }

    /// The texts that people write for a number read as that number: with blanks around it, a plus, a
    /// capital E and leading zeros; as MONEY, rounded to its four decimals.
    void CheckTexts() {
        for (int probe = 0; probe < 4; ++probe) {
            const double number = Probe(1);
            if (!std::isfinite(number)) {
                continue;
            }
            std::string text = ShortestText(number);
            std::vector<std::string> forms = {text, " " + text, text + " "};
            std::string capital = text;
            std::ranges::replace(capital, 'e', 'E');
            forms.push_back(capital);
            if (number > 0) {
                forms.push_back("+" + text);
                forms.push_back("00" + text);
            }
            for (const std::string& form : forms) {
                const Rows read = Query(String("SELECT CAST('" + form + "' AS DOUBLE)"));
                EXPECT_TRUE(IsShortestText(read[0][0], number, EKind::kDouble))
                    << "'" << form << "' reads as " << read[0][0];
            }
            const std::optional<Amount> amount = MoneyOf(number);
            std::string error;
            try {
                // A cast narrows nothing itself: the amount is made where the value is read.
                const Rows read = Query(String("SELECT CAST('" + text + "' AS MONEY)"));
                EXPECT_TRUE(amount && (read[0][0] == MoneyText(amount->value) ||
                                       (amount->other && read[0][0] == MoneyText(*amount->other))))
                    << "'" << text << "' as MONEY is " << read[0][0];
            } catch (const xException& inError) {
                EXPECT_FALSE(amount) << "'" << text << "' as MONEY: " << inError.get_ErrorString().toUtf8();
            }
        }
    }

    /// The type and the value of arithmetic between the columns and with integers.
    void CheckArithmetic() {
        const Rows got = Query(
            "SELECT id, m + 1, m * 2, m / 4, -m, d + f, f * 2, d - 1, m + 0.5 FROM t "
            "WHERE ABS(m) < 400000000000000 ORDER BY id");
        std::vector<const Record*> records;
        for (const Record* record : ById()) {
            if (const Cell& m = record->cells[2]; m && std::fabs(*m) < 4e14) {
                records.push_back(record);
            }
        }
        ASSERT_EQ(got.size(), records.size());
        for (std::size_t row = 0; row < records.size(); ++row) {
            const Record& record = *records[row];
            const Row& read = got[row];
            const double m = *record.cells[2];
            const std::string where = "id " + std::to_string(record.id) + ", m " + MoneyText(m);
            const auto money = [&](double inNumber, const std::string& inText, const char* inWhat) {
                const std::optional<Amount> amount = MoneyOf(inNumber);
                ASSERT_TRUE(amount);
                EXPECT_TRUE(inText == MoneyText(amount->value) ||
                            (amount->other && inText == MoneyText(*amount->other)))
                    << inWhat << " is " << inText << ", not " << MoneyText(amount->value) << "; " << where;
            };
            money(m + 1, read[1], "m + 1");
            money(m * 2, read[2], "m * 2");
            money(m / 4, read[3], "m / 4");
            money(-m, read[4], "-m");
            money(m + 0.5, read[8], "m + 0.5");
            const Cell& d = record.cells[1];
            const Cell& f = record.cells[0];
            const auto real = [&](const Cell& inNumber, const std::string& inText, const char* inWhat) {
                EXPECT_TRUE(inNumber ? IsShortestText(inText, *inNumber, EKind::kDouble) : inText == "NULL")
                    << inWhat << " is " << inText << ", not " << (inNumber ? ShortestText(*inNumber) : "NULL")
                    << "; " << where;
            };
            real(d && f ? Cell(*d + *f) : Cell(), read[5], "d + f");
            real(f ? Cell(*f * 2) : Cell(), read[6], "f * 2");
            real(d ? Cell(*d - 1) : Cell(), read[7], "d - 1");
        }
        // MONEY is refused where arithmetic leaves its range.
        for (const Record& record : mRecords) {
            if (const Cell& m = record.cells[2]; m && std::fabs(*m * 4) >= 1e15) {
                std::string error;
                try {
                    Query(String("SELECT m * 4 FROM t WHERE id = " + std::to_string(record.id)));
                } catch (const xException& inError) {
                    error = inError.get_ErrorString().toUtf8();
                }
                EXPECT_FALSE(error.empty()) << "m * 4 of " << MoneyText(*m) << " gave an amount";
                break;
            }
        }
    }

    /// A numeric function, called on the argument that stands for @, and what the guide makes of a number.
    struct RealFunction {
        std::string call;
        std::function<Cell(double)> model;
        /// The transcendental functions may round their last digit either way.
        bool isApproximate = false;
    };

    /// inIsMoney for an argument of MONEY, of which ABS and MOD are amounts too.
    static std::vector<RealFunction> Functions(int inPlaces, bool inIsMoney) {
        const double scale = std::pow(10.0, std::abs(inPlaces));
        // A half goes upwards, measured on the number itself, so that a whole number stays as it is.
        const auto halfUp = [](double inNumber) {
            const double below = std::floor(inNumber);
            return inNumber - below >= 0.5 ? below + 1 : below;
        };
        const auto truncate = [](double inNumber) {
            return inNumber < 0 ? std::ceil(inNumber) : std::floor(inNumber);
        };
        // Where the number scaled up is beyond the doubles, it keeps all its digits.
        const auto scaled = [=](double inNumber, double (*inRound)(double)) {
            const double answer =
                inPlaces < 0 ? inRound(inNumber / scale) * scale : inRound(inNumber * scale) / scale;
            return inPlaces > 0 && std::isfinite(inNumber) && !std::isfinite(answer) ? inNumber : answer;
        };
        const auto whole = [](double inNumber) -> Cell {
            return inNumber >= -0x1p63 && inNumber < 0x1p63 ? Cell(inNumber) : Cell();
        };
        const auto within = [](double inNumber, bool inHolds) { return inHolds ? Cell(inNumber) : Cell(); };
        const auto amount = [=](double inNumber) {
            return inIsMoney && std::isfinite(inNumber) ? MoneyOf(inNumber)->value : inNumber;
        };
        // An amount is rounded as its whole number of ten-thousandths, where its double tells them apart.
        const auto decimals = [=](double inNumber, bool inIsHalfUp) {
            if (!inIsMoney || inPlaces >= 4 || !(std::fabs(inNumber) < 0x1p52 / 10000)) {
                return scaled(inNumber, inIsHalfUp ? +halfUp : +truncate);
            }
            const long double units = std::roundl(static_cast<long double>(inNumber) * 10000);
            const long double kept = units / std::pow(10.0L, 4 - inPlaces);
            const long double below = std::floor(kept);
            const long double whole = !inIsHalfUp            ? std::trunc(kept)
                                      : kept - below >= 0.5L ? below + 1
                                                             : below;
            const auto digits = static_cast<double>(whole);
            return (inPlaces >= 0 ? digits / std::pow(10.0, inPlaces) : digits * std::pow(10.0, -inPlaces)) +
                   0.0;
        };
        const std::string p = std::to_string(inPlaces);
        return {
            {"ROUND(@)", [=](double x) { return halfUp(x); }},
            {"ROUND(@, " + p + ")", [=](double x) { return decimals(x, true); }},
            {"TRUNC(@, " + p + ")", [=](double x) { return decimals(x, false); }},
            {"FLOOR(@)", [=](double x) { return whole(std::floor(x)); }},
            {"CEIL(@)", [=](double x) { return whole(std::ceil(x)); }},
            {"ABS(@)", [=](double x) { return amount(std::fabs(x)); }},
            {"SIGN(@)", [=](double x) { return within((x > 0) - (x < 0), !std::isnan(x)); }},
            {"MOD(@, 3)", [=](double x) { return amount(std::fmod(x, 3)); }},
            {"POWER(@, 2)", [](double x) { return std::pow(x, 2); }, true},
            {"SQRT(@)", [=](double x) { return within(std::sqrt(x), !(x < 0)); }, true},
            {"EXP(@)", [](double x) { return std::exp(x); }, true},
            {"LN(@)", [=](double x) { return within(std::log(x), !(x <= 0)); }, true},
            {"LOG10(@)", [=](double x) { return within(std::log10(x), !(x <= 0)); }, true},
            {"SIN(@)", [](double x) { return std::sin(x); }, true},
            {"COS(@)", [](double x) { return std::cos(x); }, true},
            {"ATAN(@)", [](double x) { return std::atan(x); }, true},
        };
    }

    /// The calls, each with inArgument for @, as a select list.
    static std::string Calls(const std::vector<RealFunction>& inFunctions, const std::string& inArgument) {
        std::string list;
        for (const RealFunction& function : inFunctions) {
            std::string call = function.call;
            call.replace(call.find('@'), 1, inArgument);
            list += (list.empty() ? "" : ", ") + call;
        }
        return list;
    }

    /// The answers from inFirst on of a row against the model's for the number, or NULL.
    static void ExpectAnswers(const std::vector<RealFunction>& inFunctions, const Row& inRead,
                              std::size_t inFirst, const Cell& inNumber, const std::string& inWhere) {
        ASSERT_EQ(inRead.size(), inFirst + inFunctions.size()) << inWhere;
        for (std::size_t at = 0; at < inFunctions.size(); ++at) {
            const std::string& text = inRead[inFirst + at];
            const std::string what = inFunctions[at].call + " of " + inWhere + " is " + text;
            const Cell expected = inNumber ? inFunctions[at].model(*inNumber) : Cell();
            if (!expected) {
                EXPECT_EQ(text, "NULL") << what;
                continue;
            }
            const double answer = text == "inf"    ? HUGE_VAL
                                  : text == "-inf" ? -HUGE_VAL
                                                   : std::strtod(text.c_str(), nullptr);
            if (std::isnan(*expected)) {
                EXPECT_EQ(text, "nan") << what;
            } else if (inFunctions[at].isApproximate && std::isfinite(*expected)) {
                EXPECT_NEAR(answer, *expected, std::fabs(*expected) * 4e-16) << what;
            } else {
                EXPECT_EQ(answer, *expected + 0.0) << what << ", not " << ShortestText(*expected);
            }
        }
    }

    /// The numeric functions on a DOUBLE column, on literals and on bind values, against the C library's
    /// functions as the guide applies them.
    void CheckFunctions() {
        const int places = static_cast<int>(mGenerator.Below(9)) - 4;
        const std::vector<RealFunction> functions = Functions(places, false);
        for (const std::size_t column : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
            const std::string& name = Columns()[column].name;
            const bool isMoney = Columns()[column].kind == EKind::kMoney;
            const std::vector<RealFunction> ofColumn = isMoney ? Functions(places, true) : functions;
            const Rows got = Query(String("SELECT id, " + Calls(ofColumn, name) + " FROM t ORDER BY id"));
            const std::vector<const Record*> records = ById();
            ASSERT_EQ(got.size(), records.size());
            for (std::size_t row = 0; row < records.size(); ++row) {
                const Cell& cell = records[row]->cells[column];
                ExpectAnswers(ofColumn, got[row], 1, cell,
                              "id " + std::to_string(records[row]->id) + ", " + name + " " +
                                  (cell ? ShortestText(*cell) : "NULL"));
            }
        }
        for (int probe = 0; probe < 3; ++probe) {
            const double number = Probe(1);
            const std::string where = ShortestText(number);
            const Rows literal = Query(String("SELECT " + Calls(functions, RealLiteral(number))));
            ASSERT_EQ(literal.size(), 1u);
            ExpectAnswers(functions, literal[0], 0, number, "the literal " + where);
            const Rows bound =
                Query(String("SELECT " + Calls(functions, ":1")), Binds({CreateValueDouble(number)}));
            ASSERT_EQ(bound.size(), 1u);
            ExpectAnswers(functions, bound[0], 0, number, "the bind value " + where);
        }
    }

    /// The order and the arithmetic of the numbers that SQLite holds too: all but NaN.
    void CheckWithSqlite() {
        SqliteOracle oracle;
        oracle.Run("CREATE TABLE t (id INTEGER, d REAL)");
        // Bound, as SQLite's reading of a text does not always give the nearest double.
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(oracle.get(), "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr),
                  SQLITE_OK);
        for (const Record& record : mRecords) {
            const Cell& d = record.cells[1];
            if (d && std::isnan(*d)) {
                continue;
            }
            sqlite3_bind_int64(insert, 1, record.id);
            if (d) {
                sqlite3_bind_double(insert, 2, *d);
            } else {
                sqlite3_bind_null(insert, 2);
            }
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        const std::string notNaN = " WHERE d IS NULL OR d = d";
        EXPECT_EQ(Query(String("SELECT id FROM t" + notNaN + " ORDER BY d, id")),
                  oracle.Run("SELECT id FROM t ORDER BY d, id"));
        // SQLite's numbers are read as doubles, which its texts do not always give to the last bit.
        const std::string finite = " WHERE ABS(d) < 1e300 ORDER BY id";
        const Rows ours = Query(String("SELECT id, d * 2, d / 3, d + 1, d * d FROM t" + finite));
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(oracle.get(),
                                     ("SELECT id, d * 2, d / 3, d + 1, d * d FROM t" + finite).c_str(), -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        std::size_t row = 0;
        for (; sqlite3_step(statement) == SQLITE_ROW; ++row) {
            ASSERT_LT(row, ours.size());
            for (int column = 1; column < sqlite3_column_count(statement); ++column) {
                const std::string& text = ours[row][static_cast<std::size_t>(column)];
                const double number = text == "inf"    ? HUGE_VAL
                                      : text == "-inf" ? -HUGE_VAL
                                                       : std::strtod(text.c_str(), nullptr);
                EXPECT_EQ(number, sqlite3_column_double(statement, column))
                    << "id " << ours[row][0] << ", column " << column << ": ours " << text;
            }
        }
        sqlite3_finalize(statement);
        EXPECT_EQ(row, ours.size());
    }

    /// What the value objects of a cursor's fields answer.
    void CheckGetters() {
        const auto cursor = mSql->SqlSelect(String("SELECT id, f, d, m FROM t ORDER BY id"), {}, nullptr);
        ASSERT_TRUE(cursor);
        for (const Record* record : ById()) {
            ASSERT_TRUE(cursor->NextRecord());
            for (std::size_t column = 0; column < Columns().size(); ++column) {
                const auto value =
                    ReadFieldContent(*cursor->get_Field(static_cast<std::uint16_t>(column + 2)));
                const Cell& cell = record->cells[column];
                const std::string where = Where(*record, column);
                ASSERT_EQ(value->get_IsNull(), !cell) << where;
                if (!cell) {
                    continue;
                }
                EXPECT_TRUE(IsSameReal(value->get_Double(), *cell)) << where << ": " << value->get_Double();
                const std::string text = value->get_String().toUtf8();
                EXPECT_TRUE(Columns()[column].kind == EKind::kMoney
                                ? text == MoneyText(*cell)
                                : IsShortestText(text, *cell, Columns()[column].kind))
                    << where << ": " << text;
            }
        }
        EXPECT_FALSE(cursor->NextRecord());
    }

    void CheckAll() override {
        CheckValues();
        for (std::size_t column = 0; column < Columns().size(); ++column) {
            SCOPED_TRACE(Columns()[column].type);
            CheckOrder(column);
            CheckSearches(column);
            CheckGroups(column);
        }
        CheckPairs(mGenerator.Below(Columns().size()), mGenerator.Below(Columns().size()));
        CheckTexts();
        CheckArithmetic();
        CheckFunctions();
        CheckWithSqlite();
        CheckGetters();
    }
};

TEST_P(GeneratedRealsTest, AnswerAsTheModel) {
    CheckAroundReopen();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedRealsTest, testing::ValuesIn(SeedsToRun()), SeedName);

}  // namespace
}  // namespace ork::test
