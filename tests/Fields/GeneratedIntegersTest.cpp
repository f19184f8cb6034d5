/*
 * Runs random inserts, updates and deletes against table t, keeps in mRecords what the table
 * should then hold, and compares the engine's answers with answers worked out from those records.
 * MakeTables draws the indexes, Fill makes the changes and CheckAll asks the queries. The unique
 * indexes must be drawn before Fill, because each change is first judged against them and against
 * the current records, then run, and only then stored in the model. The draws come from one seeded
 * generator, so adding, dropping or reordering a draw changes everything that a seed does after
 * it.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Fields/GeneratedIntegersGenerator.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/GeneratedColumnsTest.h"
#include "tests/Support/ModelledChanges.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

// QUILLFERN_INTEGER_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default.
//
// Where the answers are not plain arithmetic on the numbers, the model follows the dialect: an integer
// expression is a signed 64-bit number, so a ULLONG above the greatest LLONG takes part in + - * % and the
// shifts as its bits (18446744073709551615 + 0 is -1), `/` divides the numbers as doubles, and CAST to an
// integer type gives the number, from a text too, and refuses one that the type cannot hold. Comparisons and
// sorts go by the numbers themselves, and so do unions, in LLONG where the signs differ.

namespace ork::test {
namespace {

using Cell = std::optional<Wide>;

std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_INTEGER_SEEDS", 1, 4);
}

const std::vector<IntegerType>& Types() {
    return IntegersGenerator::Types();
}

std::string Shown(const Cell& inCell) {
    return inCell ? WideText(*inCell) : "NULL";
}

/// The signed 64-bit number that an integer expression makes of a value.
std::int64_t Bits(Wide inNumber) {
    // Going through the unsigned type keeps the low 64 bits: 9223372036854775808 becomes
    // -9223372036854775808, and a number past 64 bits loses its upper part.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<unsigned __int128>(inNumber)));
}

// Used for the sum of a signed column: 9223372036854775807 + 1 comes out as -9223372036854775808.
std::int64_t Wrapped(Wide inNumber) {
    return Bits(inNumber);
}

// A row of t as the model expects it. A cell's position is its type's position in Types(), and the
// same index is used for column names, ranges and unique keys throughout.
struct Record {
    std::int64_t id;
    std::vector<Cell> cells;  // one for each integer type
};

// The fixture that ties the model to the engine. A method that changes t must change mRecords in
// step with it, or every later check compares against the wrong rows.
class GeneratedIntegersTest : public GeneratedColumnsTest<IntegersGenerator, Record> {
protected:
    // Plain and unique indexes are drawn at random, so from seed to seed the same queries meet
    // columns with and without an index. The columns r and x of t are left out of every insert
    // here; those of src serve as sources for InsertFromOtherColumn.
    void MakeTables() override {
        std::string columns = "id LLONG";
        for (const IntegerType& type : Types()) {
            columns += ", " + type.column + " " + type.name;
        }
        Execute(String("CREATE TABLE t (" + columns + ", r DOUBLE, x VARCHAR(40))"));
        Execute("CREATE TABLE src (v LLONG, w ULLONG, r DOUBLE, x VARCHAR(40))");
        for (std::size_t type = 0; type < Types().size(); ++type) {
            if (mGenerator.OneIn(2)) {
                Execute(String("CREATE INDEX i_" + Types()[type].column + " ON t (" + Types()[type].column +
                               ")"));
            }
        }
        if (mGenerator.OneIn(2)) {
            // Stays a position in Types(), which IsUnique uses to index the cells.
            mUnique = mGenerator.Below(Types().size());
            Execute(String("CREATE UNIQUE INDEX u1 ON t (" + Types()[*mUnique].column + ")"));
        }
        if (mGenerator.OneIn(2)) {
            const std::size_t first = mGenerator.Below(Types().size());
            // The offset runs from 1 to size - 1, so the second column always differs from the
            // first. With seven types and first = 5, a draw of 0 gives 6 and a draw of 5 gives 11
            // % 7 = 4.
            const std::size_t second = (first + 1 + mGenerator.Below(Types().size() - 1)) % Types().size();
            mUniquePair = {first, second};
            Execute(String("CREATE UNIQUE INDEX u2 ON t (" + Types()[first].column + ", " +
                           Types()[second].column + ")"));
        }
    }

    /// Whether the cells would stand beside the other records under the unique indexes.
    bool IsUnique(const std::vector<Cell>& inCells, std::int64_t inExceptId) const {
        for (const Record& record : mRecords) {
            // An update passes the id of the record that it changes, which must not clash with its
            // own old key. An insert passes -1, as its record is not in the model yet.
            if (record.id == inExceptId) {
                continue;
            }
            // A NULL cell skips this test, so any number of NULLs may stand under u1.
            if (mUnique && inCells[*mUnique] && record.cells[*mUnique] == inCells[*mUnique]) {
                return false;
            }
            // The key of an index on two columns is compared part by part, a NULL part equal to a NULL one;
            // only a key that is NULL throughout stands beside any other.
            if (mUniquePair) {
                const auto [first, second] = *mUniquePair;
                // So (NULL, 5) clashes with another (NULL, 5), while (NULL, NULL) clashes with
                // nothing.
                if ((inCells[first] || inCells[second]) && record.cells[first] == inCells[first] &&
                    record.cells[second] == inCells[second]) {
                    return false;
                }
            }
        }
        return true;
    }

    /// Runs a change that the model says is refused or not, and holds the engine to it.
    void Change(const std::string& inSql, bool inIsRefused,
                const smart_ptr<zsql::BindValues>& inBinds = nullptr) {
        // Only the engine is touched here. The caller works out the verdict beforehand and brings
        // mRecords up to date afterwards.
        ExpectRefusedOrDone(inSql, inIsRefused, [&] { Execute(String(inSql), inBinds); });
    }

    // One cell for each type, in the order of Types(). Each number fits its column, so a misfit
    // can only come in through Stretch.
    std::vector<Cell> DrawCells() {
        std::vector<Cell> cells;
        for (const IntegerType& type : Types()) {
            cells.push_back(mGenerator.Cell(type));
        }
        return cells;
    }

    /// Now and then one cell gets a number that may not fit its column.
    std::optional<std::size_t> Stretch(std::vector<Cell>& ioCells) {
        if (!mGenerator.OneIn(3)) {
            return std::nullopt;
        }
        const std::size_t type = mGenerator.Below(Types().size());
        // The column's range is not looked at, so callers ask Fits afterwards: 65536 is refused by
        // a USHORT column but 255 is not.
        ioCells[type] = mGenerator.Anywhere();
        return type;
    }

    // A NULL fits every column, so only the numbers are held against the ranges.
    bool Fits(const std::vector<Cell>& inCells) const {
        for (std::size_t type = 0; type < Types().size(); ++type) {
            if (inCells[type] && !Types()[type].Holds(*inCells[type])) {
                return false;
            }
        }
        return true;
    }

    // To be called after Change with the same verdict. A refused insert adds nothing, which is
    // what the table should show as well.
    void Store(std::int64_t inId, const std::vector<Cell>& inCells, bool inIsStored) {
        if (inIsStored) {
            mRecords.push_back({inId, inCells});
        }
    }

    void InsertByLiterals() {
        // The id is used up even when the insert is refused, so ids may have gaps but do not
        // repeat among the inserts.
        const std::int64_t id = mNextId++;
        std::vector<Cell> cells = DrawCells();
        Stretch(cells);
        std::string sql = "INSERT INTO t (id";
        std::string values = std::to_string(id);
        for (std::size_t type = 0; type < Types().size(); ++type) {
            sql += ", " + Types()[type].column;
            values += ", " + Shown(cells[type]);
        }
        // Judged before the record is stored: once in mRecords, it would clash with itself, as -1
        // does not leave it out.
        const bool isStored = Fits(cells) && IsUnique(cells, -1);
        Change(sql + ") VALUES (" + values + ")", !isStored);
        Store(id, cells, isStored);
    }

    // Chooses the type of the value by the number, not by the column it is meant for. The casts
    // keep the number only between the least LLONG and the greatest ULLONG, and callers must stay
    // within that.
    static smart_ptr<I_Value> Bound(const Cell& inCell) {
        if (!inCell) {
            // A NULL still needs a typed value; an LLONG one serves for every column, the unsigned
            // ones included.
            smart_ptr<I_Value> value = CreateValue(EValueType::kLLong);
            value->put_IsNull(true);
            return value;
        }
        // From 9223372036854775808 upwards the number no longer fits a signed 64-bit value, so it
        // is bound as ULLONG.
        if (*inCell > std::numeric_limits<std::int64_t>::max()) {
            smart_ptr<I_Value> value = CreateValue(EValueType::kULLong);
            value->put_ULLong(static_cast<std::uint64_t>(*inCell));
            return value;
        }
        smart_ptr<I_Value> value = CreateValue(EValueType::kLLong);
        value->put_LLong(static_cast<std::int64_t>(*inCell));
        return value;
    }

    void InsertByBinds() {
        const std::int64_t id = mNextId++;
        std::vector<Cell> cells = DrawCells();
        Stretch(cells);
        std::string sql = "INSERT INTO t (id";
        std::string marks = "?";
        // The values stand in the order of the question marks: the id first, then one for each
        // type.
        std::vector<smart_ptr<I_Value>> values = {Bound(Wide{id})};
        for (std::size_t type = 0; type < Types().size(); ++type) {
            sql += ", " + Types()[type].column;
            marks += ", ?";
            values.push_back(Bound(cells[type]));
        }
        const bool isStored = Fits(cells) && IsUnique(cells, -1);
        Change(sql + ") VALUES (" + marks + ")", !isStored, MakeRef<zsql::BindValues>(values));
        Store(id, cells, isStored);
    }

    /// A number is copied from a column of another type: LLONG, ULLONG, DOUBLE or text.
    void InsertFromOtherColumn() {
        const std::size_t type = mGenerator.Below(Types().size());
        Wide number = mGenerator.Anywhere();
        // Text can carry any number; the other columns are added only if they can hold this one
        // exactly, so that a refusal can only come from the target column. For -1 the choice is x,
        // v or r; for 18446744073709551615 it is x or w.
        std::vector<std::string> sources = {"x"};
        if (number >= std::numeric_limits<std::int64_t>::min() &&
            number <= std::numeric_limits<std::int64_t>::max()) {
            sources.push_back("v");
        }
        if (number >= 0) {
            sources.push_back("w");
        }
        // Keeps r out when the double rounds: 18446744073709551615 becomes 18446744073709551616 as
        // a double and does not come back equal.
        if (static_cast<Wide>(static_cast<double>(number)) == number) {
            sources.push_back("r");
        }
        const std::string source = sources[mGenerator.Below(sources.size())];
        // Leaves src with the single row inserted next, so that the INSERT from SELECT below
        // brings in exactly one record.
        Execute("DELETE FROM src");
        const std::string text = WideText(number);
        Execute(String("INSERT INTO src (" + source + ") VALUES (" +
                       (source == "x" ? "'" + text + "'" : text) + ")"));
        const std::int64_t id = mNextId++;
        // The columns that the INSERT does not name are NULL in the model. They still count under
        // u2: two such records with 7 in its first column and NULL in its second clash.
        std::vector<Cell> cells(Types().size());
        cells[type] = number;
        const bool isStored = Fits(cells) && IsUnique(cells, -1);
        Change("INSERT INTO t (id, " + Types()[type].column + ") SELECT " + std::to_string(id) + ", " +
                   source + " FROM src",
               !isStored);
        Store(id, cells, isStored);
    }

    void Update() {
        // Without records there is no row to pick, and the step passes without a change.
        if (mRecords.empty()) {
            return;
        }
        Record& record = mRecords[mGenerator.Below(mRecords.size())];
        const std::size_t type = mGenerator.Below(Types().size());
        // The change is tried on a copy, so a refused update leaves the record in the model as it
        // was.
        std::vector<Cell> cells = record.cells;
        // One time in three the number may lie outside the column; otherwise it is a fitting
        // number or NULL.
        cells[type] = mGenerator.OneIn(3) ? Cell(mGenerator.Anywhere()) : mGenerator.Cell(Types()[type]);
        // With its own id left out, a record may be given the value that it already has.
        const bool isStored = Fits(cells) && IsUnique(cells, record.id);
        Change("UPDATE t SET " + Types()[type].column + " = " + Shown(cells[type]) +
                   " WHERE id = " + std::to_string(record.id),
               !isStored);
        if (isStored) {
            record.cells = cells;
        }
    }

    /// A bind value and a literal make a constant, which takes part in the arithmetic as its 64 bits, as a
    /// column's number does: a ULLONG column takes a negative result as its bits where the bind value is
    /// unsigned, and refuses it otherwise.
    void UpdateByBoundArithmetic() {
        if (mRecords.empty()) {
            return;
        }
        Record& record = mRecords[mGenerator.Below(mRecords.size())];
        const std::size_t type = mGenerator.Below(Types().size());
        // Often at the top of ULLONG, whose bits make a negative number.
        const Wide bound =
            mGenerator.OneIn(2)
                ? Types().back().greatest - static_cast<Wide>(mGenerator.Below(3))
                : std::clamp<Wide>(mGenerator.Anywhere(), std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::uint64_t>::max());
        const Wide step = static_cast<Wide>(mGenerator.Below(3));
        const bool isSum = mGenerator.OneIn(2);
        // The sum is formed in 128 bits and then cut to 64, so 18446744073709551615 + 2 gives 1, a
        // number that every column can hold.
        const std::int64_t result = Bits(isSum ? bound + step : bound - step);
        const bool readsUnsigned = bound > std::numeric_limits<std::int64_t>::max();
        std::vector<Cell> cells = record.cells;
        // For 18446744073709551615 - 1 the result is -2. A ULLONG column then gets
        // 18446744073709551614, a SHORT column gets -2, and a BYTE column keeps -2 in the model
        // only for Fits to refuse it.
        cells[type] = result < 0 && readsUnsigned && Types()[type].name == "ULLONG"
                          ? Wide{static_cast<std::uint64_t>(result)}
                          : Wide{result};
        const bool isStored = Fits(cells) && IsUnique(cells, record.id);
        Change("UPDATE t SET " + Types()[type].column + " = ? " + (isSum ? "+ " : "- ") + WideText(step) +
                   " WHERE id = " + std::to_string(record.id),
               !isStored, MakeRef<zsql::BindValues>(std::vector<smart_ptr<I_Value>>{Bound(bound)}));
        if (isStored) {
            record.cells = cells;
        }
    }

    // Each step leaves the table and the model in agreement, so the steps can follow one another
    // in any order. An update drawn while there are no records does nothing.
    void Fill() override {
        FillBySteps(
            mGenerator, 40,
            {[this] { InsertByLiterals(); }, [this] { InsertByBinds(); }, [this] { InsertFromOtherColumn(); },
             [this] { mGenerator.OneIn(2) ? Update() : UpdateByBoundArithmetic(); }, [this] { Delete(); }});
    }

    // The order of the rows counts too, so the model must be built in the order that the query
    // promises. A mismatch is reported with the SQL and the checks go on.
    void ExpectRows(const std::string& inSql, const Rows& inModel) {
        const Rows got = Query(String(inSql));
        EXPECT_EQ(got, inModel) << inSql;
    }

    /// The records in the order of one column, NULL first, then by id.
    void CheckOrder(std::size_t inType) {
        const std::string& column = Types()[inType].column;
        std::vector<const Record*> sorted;
        for (const Record& record : mRecords) {
            sorted.push_back(&record);
        }
        // An empty optional sorts before every number, which puts NULL first. The id settles ties,
        // so exactly one order is right.
        std::ranges::sort(sorted, [&](const Record* inLeft, const Record* inRight) {
            return std::pair(inLeft->cells[inType], inLeft->id) <
                   std::pair(inRight->cells[inType], inRight->id);
        });
        Rows ascending;
        for (const Record* record : sorted) {
            ascending.push_back({std::to_string(record->id), Shown(record->cells[inType])});
        }
        ExpectRows("SELECT id, " + column + " FROM t ORDER BY " + column + ", id", ascending);
        Rows descending;
        // Builds on the ascending order above: a stable sort by the cell alone keeps equal cells
        // ascending by id. With 5 in ids 1 and 3 and NULL in id 2, ascending gives 2, 1, 3 and
        // descending gives 1, 3, 2.
        std::ranges::stable_sort(sorted, [&](const Record* inLeft, const Record* inRight) {
            return inLeft->cells[inType] > inRight->cells[inType];
        });
        for (const Record* record : sorted) {
            descending.push_back({std::to_string(record->id), Shown(record->cells[inType])});
        }
        ExpectRows("SELECT id, " + column + " FROM t ORDER BY " + column + " DESC, id", descending);
    }

    void CheckSearches(std::size_t inType) {
        const std::string& column = Types()[inType].column;
        for (int search = 0; search < 4; ++search) {
            // Half the literals may lie outside the column's range, where the comparison must
            // still go by the number: every number in a BYTE column is < 65536.
            const Wide literal =
                mGenerator.OneIn(2) ? mGenerator.Anywhere() : mGenerator.Within(Types()[inType]);
            const std::map<std::string, bool (*)(Wide, Wide)> comparisons = {
                {"<", [](Wide a, Wide b) { return a < b; }},   {"<=", [](Wide a, Wide b) { return a <= b; }},
                {"=", [](Wide a, Wide b) { return a == b; }},  {">", [](Wide a, Wide b) { return a > b; }},
                {"<>", [](Wide a, Wide b) { return a != b; }},
            };
            for (const auto& [operation, holds] : comparisons) {
                std::size_t count = 0;
                for (const Record& record : mRecords) {
                    // A NULL cell counts for no comparison, not even <>: of the cells 1, 2 and
                    // NULL, only one is <> 1.
                    count += record.cells[inType] && holds(*record.cells[inType], literal);
                }
                ExpectRows(
                    "SELECT COUNT(*) FROM t WHERE " + column + " " + operation + " " + WideText(literal),
                    {{std::to_string(count)}});
            }
        }
    }

    // Compares the aggregates over one column with values computed from the records. NULL cells
    // are skipped throughout, except in GROUP BY, where they form a group.
    void CheckAggregates(std::size_t inType) {
        const IntegerType& type = Types()[inType];
        std::set<Wide> distinct;
        // Summed in 128 bits and cut only when shown, so the model's own sum does not overflow on
        // the way.
        Wide sum = 0;
        std::size_t count = 0;
        for (const Record& record : mRecords) {
            if (const Cell& cell = record.cells[inType]) {
                distinct.insert(*cell);
                sum += *cell;
                ++count;
            }
        }
        // A sum wraps round at 64 bits, signed for a signed column and unsigned for an unsigned one.
        const std::string shownSum = type.IsUnsigned() ? std::to_string(static_cast<std::uint64_t>(sum))
                                                       : std::to_string(Wrapped(sum));
        ExpectRows("SELECT MIN(" + type.column + "), MAX(" + type.column + "), COUNT(DISTINCT " +
                       type.column + "), SUM(" + type.column + "), COUNT(" + type.column + ") FROM t",
                   {{distinct.empty() ? "NULL" : WideText(*distinct.begin()),
                     distinct.empty() ? "NULL" : WideText(*distinct.rbegin()),
                     std::to_string(distinct.size()), shownSum, std::to_string(count)}});
        // The bitwise aggregates take each number's 64 bits as unsigned.
        std::uint64_t allOf = ~std::uint64_t{0};
        std::uint64_t anyOf = 0;
        std::uint64_t oddOf = 0;
        for (const Record& record : mRecords) {
            if (const Cell& cell = record.cells[inType]) {
                const auto bits = static_cast<std::uint64_t>(Bits(*cell));
                allOf &= bits;
                anyOf |= bits;
                oddOf ^= bits;
            }
        }
        ExpectRows("SELECT BIT_AND(" + type.column + "), BIT_OR(" + type.column + "), BIT_XOR(" +
                       type.column + ") FROM t",
                   {{std::to_string(allOf), std::to_string(anyOf), std::to_string(oddOf)}});
        // The map sorts its keys with the NULL group first, the same order that ORDER BY gives.
        std::map<Cell, std::size_t> groups;
        for (const Record& record : mRecords) {
            ++groups[record.cells[inType]];
        }
        Rows grouped;
        for (const auto& [cell, members] : groups) {
            grouped.push_back({Shown(cell), std::to_string(members)});
        }
        ExpectRows("SELECT " + type.column + ", COUNT(*) FROM t GROUP BY " + type.column + " ORDER BY " +
                       type.column,
                   grouped);
        const Rows average = Query(String("SELECT AVG(" + type.column + ") FROM t"));
        // Stops this check before average[0] is read from an empty result.
        ASSERT_EQ(average.size(), 1u);
        if (count == 0) {
            EXPECT_EQ(average[0][0], "NULL");
        } else {
            // The average does not wrap as SUM does: two cells of 18446744073709551615 average to
            // about 1.8e19. The fixed 1e-9 in the tolerance is what remains when the expected
            // average is 0, as for -1 and 1.
            long double total = 0;
            for (const Record& record : mRecords) {
                if (record.cells[inType]) {
                    total += static_cast<long double>(*record.cells[inType]);
                }
            }
            const double expected = static_cast<double>(total / count);
            EXPECT_NEAR(std::strtod(average[0][0].c_str(), nullptr), expected,
                        std::abs(expected) * 1e-12 + 1e-9)
                << "AVG(" << type.column << ")";
        }
    }

    /// + - * / % and the shifts, and the comparisons, between two columns of any types.
    void CheckArithmetic(std::size_t inLeft, std::size_t inRight) {
        const std::string& a = Types()[inLeft].column;
        const std::string& b = Types()[inRight].column;
        // From 0 to 63: shifting a 64-bit number by 64 or more is undefined in C++, so the model
        // could not follow it.
        const int shift = static_cast<int>(mGenerator.Below(64));
        const std::string sql = "SELECT id, " + a + " + " + b + ", " + a + " - " + b + ", " + a + " * " + b +
                                ", " + a + " % " + b + ", " + a + " << " + std::to_string(shift) + ", " + a +
                                " >> " + std::to_string(shift) + ", " + a + " < " + b + ", " + a + " = " + b +
                                ", " + a + " / " + b + " FROM t ORDER BY id";
        const Rows got = Query(String(sql));
        std::vector<const Record*> byId;
        for (const Record& record : mRecords) {
            byId.push_back(&record);
        }
        // An update or insert may leave mRecords in another order than the query's, so pointers
        // are sorted by id and the records themselves stay in place.
        std::ranges::sort(byId, {}, &Record::id);
        ASSERT_EQ(got.size(), byId.size()) << sql;
        for (std::size_t row = 0; row < byId.size(); ++row) {
            const Cell& left = byId[row]->cells[inLeft];
            const Cell& right = byId[row]->cells[inRight];
            Row model = {std::to_string(byId[row]->id)};
            if (!left || !right) {
                // The ten columns are the id, then + - * % << >> < = and /. Any of them that reads
                // a NULL is NULL, but the shifts at 5 and 6 read only the left column and keep
                // their results.
                model.resize(10, "NULL");
                if (left) {
                    model[5] = std::to_string(
                        static_cast<std::int64_t>(static_cast<std::uint64_t>(Bits(*left)) << shift));
                    model[6] = std::to_string(Bits(*left) >> shift);
                }
            } else {
                const std::int64_t x = Bits(*left);
                const std::int64_t y = Bits(*right);
                const auto ux = static_cast<std::uint64_t>(x);
                const auto uy = static_cast<std::uint64_t>(y);
                // The sums, differences and products are formed unsigned, where overflow wraps as
                // the model needs; on signed numbers it would be undefined.
                model.push_back(std::to_string(static_cast<std::int64_t>(ux + uy)));
                model.push_back(std::to_string(static_cast<std::int64_t>(ux - uy)));
                model.push_back(std::to_string(static_cast<std::int64_t>(ux * uy)));
                // A zero divisor gives NULL. Any remainder by -1 is 0, and it is written out
                // because the least LLONG % -1 overflows in C++. A right cell of
                // 18446744073709551615 also reads as -1 here, so 5 % 18446744073709551615 is
                // expected to be 0.
                model.push_back(y == 0 ? "NULL" : std::to_string(y == -1 ? 0 : x % y));
                model.push_back(std::to_string(static_cast<std::int64_t>(ux << shift)));
                // The shift is on the signed number and carries the sign along: -8 >> 1 is -4, and
                // 18446744073709551615 >> 1 is -1.
                model.push_back(std::to_string(x >> shift));
                // The cells are compared, not their bits: -1 < 18446744073709551615 holds although
                // both have the bits of -1.
                model.push_back(*left < *right ? "1" : "0");
                model.push_back(*left == *right ? "1" : "0");
                // An empty text marks a quotient that is compared below as a double with a
                // tolerance, not as text.
                model.push_back(*right == 0 ? "NULL" : "");
            }
            const Row& read = got[row];
            ASSERT_EQ(read.size(), model.size()) << sql;
            // Leaves out the last column, the quotient, which is checked after the loop.
            for (std::size_t column = 0; column + 1 < model.size(); ++column) {
                EXPECT_EQ(read[column], model[column])
                    << sql << "\n  column " << column << " of id " << byId[row]->id << ": " << Shown(left)
                    << ", " << Shown(right);
            }
            if (model.back().empty()) {
                const double expected = static_cast<double>(*left) / static_cast<double>(*right);
                EXPECT_NEAR(std::strtod(read.back().c_str(), nullptr), expected, std::abs(expected) * 1e-12)
                    << sql << "\n  the quotient of id " << byId[row]->id;
            } else {
                EXPECT_EQ(read.back(), model.back()) << sql << "\n  the quotient of id " << byId[row]->id;
            }
        }
    }

    /// Comparisons between columns of different widths and signs go by the numbers.
    void CheckColumnComparisons(std::size_t inLeft, std::size_t inRight) {
        const std::string& a = Types()[inLeft].column;
        const std::string& b = Types()[inRight].column;
        std::size_t less = 0;
        std::size_t equal = 0;
        for (const Record& record : mRecords) {
            const Cell& left = record.cells[inLeft];
            const Cell& right = record.cells[inRight];
            // A NULL on either side makes the comparison count for nothing.
            less += left && right && *left < *right;
            equal += left && right && *left == *right;
        }
        ExpectRows("SELECT COUNT(*) FROM t WHERE " + a + " < " + b, {{std::to_string(less)}});
        ExpectRows("SELECT COUNT(*) FROM t WHERE " + a + " = " + b, {{std::to_string(equal)}});
        // Keys of different types join when their numbers are equal.
        std::size_t joined = 0;
        for (const Record& left : mRecords) {
            for (const Record& right : mRecords) {
                // The test on the left cell keeps NULL from joining NULL, which equal optionals
                // would otherwise do. Every matching pair counts: two 5s on the left and three on
                // the right join to six rows.
                joined += left.cells[inLeft] && left.cells[inLeft] == right.cells[inRight];
            }
        }
        ExpectRows("SELECT COUNT(*) FROM t p JOIN t q ON p." + a + " = q." + b, {{std::to_string(joined)}});
        const Wide low = mGenerator.Anywhere();
        const Wide high = mGenerator.Anywhere();
        std::size_t between = 0;
        std::size_t listed = 0;
        for (const Record& record : mRecords) {
            if (const Cell& cell = record.cells[inLeft]) {
                // The two bounds are not put in order. With low = 255 and high = 0, BETWEEN finds
                // nothing while IN still finds both numbers; when the two are equal, a cell is
                // listed once.
                between += low <= *cell && *cell <= high;
                listed += *cell == low || *cell == high;
            }
        }
        ExpectRows(
            "SELECT COUNT(*) FROM t WHERE " + a + " BETWEEN " + WideText(low) + " AND " + WideText(high),
            {{std::to_string(between)}});
        ExpectRows(
            "SELECT COUNT(*) FROM t WHERE " + a + " IN (" + WideText(low) + ", " + WideText(high) + ")",
            {{std::to_string(listed)}});
    }

    /// A union of two columns holds the numbers of both, each once, ascending after NULL. A signed column
    /// meets an unsigned one as LLONG, which refuses a number past its range.
    void CheckUnion(std::size_t inLeft, std::size_t inRight) {
        const std::string sql = "SELECT " + Types()[inLeft].column + " FROM t UNION SELECT " +
                                Types()[inRight].column + " FROM t";
        // The set drops repeated cells and sorts NULL first, which gives the row order expected of
        // a query that has no ORDER BY.
        std::set<Cell> united;
        for (const Record& record : mRecords) {
            united.insert(record.cells[inLeft]);
            united.insert(record.cells[inRight]);
        }
        const bool meetAsLLong = Types()[inLeft].IsUnsigned() != Types()[inRight].IsUnsigned();
        // The greatest cell decides. SHORT with a ULLONG cell of 9223372036854775808 must be
        // refused; USHORT with the same cell is not, as both are unsigned. A set of only NULL
        // passes, because NULL sorts below every number.
        if (meetAsLLong && !united.empty() && *united.rbegin() > std::numeric_limits<std::int64_t>::max()) {
            EXPECT_THROW(Query(String(sql)), xException) << sql;
            return;
        }
        Rows model;
        for (const Cell& cell : united) {
            model.push_back({Shown(cell)});
        }
        ExpectRows(sql, model);
    }

    /// A cast to an integer type gives the number, from the column and from its text alike, and refuses one
    /// that the target cannot hold; the rows that it holds are read apart.
    void CheckCasts(std::size_t inType) {
        const std::string& column = Types()[inType].column;
        // The draw starts at position 1, so the target is any type from SHORT to ULLONG.
        const IntegerType& target = Types()[1 + mGenerator.Below(Types().size() - 1)];
        Rows model;
        bool isAnyRefused = false;
        std::vector<const Record*> byId;
        for (const Record& record : mRecords) {
            byId.push_back(&record);
        }
        std::ranges::sort(byId, {}, &Record::id);
        for (const Record* record : byId) {
            const Cell& cell = record->cells[inType];
            if (!cell) {
                model.push_back({"NULL", "NULL", "NULL"});
            } else if (target.Holds(*cell)) {
                model.push_back({WideText(*cell), WideText(*cell), WideText(*cell)});
            } else {
                // The refused record gets no row in the model, which therefore matches only the
                // filtered query below.
                isAnyRefused = true;
            }
        }
        const std::string sql = "SELECT CAST(" + column + " AS VARCHAR(30)), CAST(CAST(" + column +
                                " AS VARCHAR(30)) AS " + target.name + "), CAST(" + column + " AS " +
                                target.name + ") FROM t";
        if (isAnyRefused) {
            // One refused number makes the whole unfiltered query fail. For a SHORT column with -1
            // and 7 cast to USHORT, this query is refused and the filtered one returns only 7.
            EXPECT_ERROR(ERR_NUMERIC_VALUE_OUT_OF_RANGE, Query(String(sql + " ORDER BY id"))) << sql;
        }
        // BETWEEN alone would drop the NULL cells, for which the model has rows.
        ExpectRows(sql + " WHERE " + column + " IS NULL OR " + column + " BETWEEN " + WideText(target.least) +
                       " AND " + WideText(target.greatest) + " ORDER BY id",
                   model);
    }

    /// What the value objects of a cursor's fields answer.
    void CheckGetters() {
        std::string columns = "id";
        for (const IntegerType& type : Types()) {
            columns += ", " + type.column;
        }
        const auto cursor = mSql->SqlSelect(String("SELECT " + columns + " FROM t ORDER BY id"), {}, nullptr);
        ASSERT_TRUE(cursor);
        std::vector<const Record*> byId;
        for (const Record& record : mRecords) {
            byId.push_back(&record);
        }
        std::ranges::sort(byId, {}, &Record::id);
        for (const Record* record : byId) {
            // The cursor has to be moved before each record is read, the first one included.
            ASSERT_TRUE(cursor->NextRecord());
            for (std::size_t type = 0; type < Types().size(); ++type) {
                // Fields count from 1 and the id is field 1, so the type at position 0 is field 2.
                const auto value = ReadFieldContent(*cursor->get_Field(static_cast<std::uint16_t>(type + 2)));
                const Cell& cell = record->cells[type];
                const std::string where = "id " + std::to_string(record->id) + ", " + Types()[type].column;
                ASSERT_EQ(value->get_IsNull(), !cell) << where;
                if (!cell) {
                    continue;
                }
                EXPECT_EQ(value->get_String().toUtf8(), WideText(*cell)) << where;
                EXPECT_EQ(value->get_Double(), static_cast<double>(*cell)) << where;
                // Each integer getter is asked only for numbers that its result can hold:
                // 9223372036854775808 is not read as LLong, -1 not as ULLong, and 3000000000 not
                // as Long.
                if (*cell <= std::numeric_limits<std::int64_t>::max()) {
                    EXPECT_EQ(value->get_LLong(), static_cast<std::int64_t>(*cell)) << where;
                }
                if (*cell >= 0) {
                    EXPECT_EQ(value->get_ULLong(), static_cast<std::uint64_t>(*cell)) << where;
                }
                if (*cell >= std::numeric_limits<std::int32_t>::min() &&
                    *cell <= std::numeric_limits<std::int32_t>::max()) {
                    EXPECT_EQ(value->get_Long(), static_cast<std::int32_t>(*cell)) << where;
                }
            }
        }
        // The cursor must end with the last record of the model, which catches rows that the table
        // has too many.
        EXPECT_FALSE(cursor->NextRecord());
    }

    // The checks read t and mRecords without changing them, but several draw literals, shifts or
    // targets, so a repeated call asks partly different questions. The second column may be the
    // same as the first, which pairs a column with itself.
    void CheckAll() override {
        for (std::size_t type = 0; type < Types().size(); ++type) {
            SCOPED_TRACE(Types()[type].name);
            CheckOrder(type);
            CheckSearches(type);
            CheckAggregates(type);
            CheckCasts(type);
            const std::size_t other = mGenerator.Below(Types().size());
            CheckArithmetic(type, other);
            CheckColumnComparisons(type, other);
            CheckUnion(type, other);
        }
        CheckGetters();
    }

    // The positions in Types() of the two columns under u2, in the order of the index; empty when
    // MakeTables made no such index.
    std::optional<std::pair<std::size_t, std::size_t>> mUniquePair;
};

TEST_P(GeneratedIntegersTest, AnswerAsTheModel) {
    CheckAroundReopen();
}

// Each seed becomes a test of its own, so a failing one can be run again alone.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedIntegersTest, testing::ValuesIn(SeedsToRun()), SeedName);

}  // namespace
}  // namespace ork::test
