/*
 * Drives two copies of one database side by side, mBridge through the bridge and mOracle through
 * SQLite's C interface, and compares what they give. Each seed draws a series of steps; a step
 * works on the bridge and its oracle, and ExpectSameTable then compares the whole table. Both
 * sides are read into Cell, by CellOf and OracleCell, so that one comparison serves all. The steps
 * share mRandom, the two files and each connection's change count and last RowID, so a change made
 * on one side alone makes later steps fail. mStep grows with each value drawn and stands in the
 * failure messages.
 */
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#define XML_UNICODE
#include <expat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>

#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_Numeric.h"
#include "ZShared/Values/Value_Raw.h"
#include "tests/Sqlite/GeneratedBridgeGenerator.h"
#include "tests/Sqlite/SqliteFixture.h"
#include "tests/Support/Seeds.h"

// Seeded runs of SQLite's own SQL through the bridge, on a file of which SQLite's C interface works on a
// copy: prepared statements bound at positions and by value arrays, batches of rows, scripts, both kinds of
// cursor, BLOB cells in pieces, a backup of the file in use and the cursors' JSON and XML. Every value, count
// and error must be what SQLite gives on the copy.
//
// Where the bridge documents its own behaviour the comparison takes it: the engine's real values have one
// zero, so SQLite's -0.0 reads as 0; a ULLONG beyond SQLite's integers is refused; JSON has no infinities,
// which it writes as null; XML 1.0 cannot hold most control characters, nor U+FFFE and U+FFFF, which it
// writes as U+FFFD.
//
// Where the bridge's guide leaves a case open the test holds what a user would expect: an empty BLOB, bound
// or read, is an empty byte block and no NULL; the rows of a batch before a failing row stay done, also when
// that row's conflict rolls back, as when each row runs on its own; a script's count of statements leaves out
// the blanks and comments between them; a value that the host keeps stays the value of its row while the
// cursor moves on; a server-side cursor has no value before its first row; and a column's element in XML is
// its name with "_" for each character that XML's names cannot hold.

namespace ork::test {
namespace {

using namespace zsql;
using bridge::Bound;
using bridge::BridgeGenerator;
using bridge::Cell;
using bridge::Describe;
using bridge::kColumnCount;
using bridge::kColumns;
using bridge::ToUtf8;

using CellRows = std::vector<std::vector<Cell>>;

/// What a statement gave: its rows, or the rows up to a failure and SQLite's text of it.
struct Outcome {
    // Taken from the prepared statement before its first step, so they are there also when no row
    // comes or a row fails. Empty for a statement without result columns.
    std::vector<std::string> mNames;
    /// Each column's declared type, table and column of origin, "-" where SQLite has none.
    std::vector<std::string> mOrigins;
    CellRows mRows;
    // Empty for success; the comparisons rely on that, as the bridge's side also starts from an
    // empty text and fills it from the exception.
    std::string mError;
    // SQLite's count for the connection, read after the run. A statement that is no INSERT, UPDATE
    // or DELETE leaves the count of an earlier one standing, so it has meaning only for those
    // three.
    std::int64_t mChanges = 0;
};

// Argument 2 of the exception is what can be compared with sqlite3_errmsg. Errors without it give
// their whole text instead, so that they still show up as a difference rather than as an empty
// string, which would pass for success.
std::string MessageOf(const xException& inError) {
    const char16_t* text = inError.get_Argument(2);
    return text ? String(text).toUtf8() : inError.get_ErrorString().toUtf8();
}

// Reads an engine value into the common form. What SQLite has no class for gets a negative type:
// -1 for no value object, -2 for a null of a type other than Boolean, -3 for a Boolean that is not
// null, and -100 and below for a type that the bridge should not give. sqlite3_column_type returns
// 1 to 5, so such a cell equals none of the oracle's and the comparison fails.
Cell CellOf(const smart_ptr<I_Value>& inValue) {
    Cell cell;
    if (!inValue) {
        cell.mType = -1;
        return cell;
    }
    const bool isNull = inValue->get_IsNull();
    switch (inValue->get_Type()) {
        case EValueType::kLLong:
            cell.mType = isNull ? -2 : SQLITE_INTEGER;
            cell.mInteger = inValue->get_LLong();
            break;
        case EValueType::kDouble:
            cell.mType = isNull ? -2 : SQLITE_FLOAT;
            cell.mReal = inValue->get_Double();
            break;
        case EValueType::kString:
            cell.mType = isNull ? -2 : SQLITE_TEXT;
            cell.mText = std::u16string(inValue->get_String().view());
            break;
        case EValueType::kFixedBinary: {
            cell.mType = isNull ? -2 : SQLITE_BLOB;
            const I_Value::Bytes bytes = inValue->get_Data();
            cell.mBytes.assign(bytes.begin(), bytes.end());
            break;
        }
        // A null Boolean is the one form accepted for SQL's NULL.
        case EValueType::kBoolean: cell.mType = isNull ? SQLITE_NULL : -3; break;
        default: cell.mType = -100 - static_cast<int>(inValue->get_Type()); break;
    }
    return cell;
}

// The type is asked first, because SQLite leaves it undefined once a column function has converted
// the value. Each class is then read by its own function, so that no value is converted to another
// class on the way.
Cell OracleCell(sqlite3_stmt* inStatement, int inColumn) {
    Cell cell;
    cell.mType = sqlite3_column_type(inStatement, inColumn);
    switch (cell.mType) {
        case SQLITE_INTEGER: cell.mInteger = sqlite3_column_int64(inStatement, inColumn); break;
        case SQLITE_FLOAT: cell.mReal = sqlite3_column_double(inStatement, inColumn); break;
        case SQLITE_TEXT: {
            // The text is fetched before its size, as the call may convert from UTF-8 to UTF-16
            // and the size must be that of the converted text. The size is in bytes, so 4 bytes
            // are 2 units. Going by size and not by the terminator keeps zero characters within
            // the text.
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(inStatement, inColumn));
            cell.mText.assign(text,
                              static_cast<std::size_t>(sqlite3_column_bytes16(inStatement, inColumn)) / 2);
            break;
        }
        case SQLITE_BLOB: {
            // An empty BLOB gives a null pointer and a size of 0, which makes an empty range and
            // leaves mBytes empty; the type alone tells it from NULL.
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(inStatement, inColumn));
            cell.mBytes.assign(bytes, bytes + sqlite3_column_bytes(inStatement, inColumn));
            break;
        }
        default: break;
    }
    return cell;
}

/// A byte to point at for an empty BLOB: SQLite binds NULL for a null pointer.
constexpr std::uint8_t kNoByte = 0;

// Binds one value at a position counted from 1 and returns SQLite's result code, which callers
// check where a refusal is possible.
int BindOracle(sqlite3_stmt* inStatement, int inParameter, const Bound& inBound) {
    switch (inBound.mKind) {
        case Bound::EKind::kNull: return sqlite3_bind_null(inStatement, inParameter);
        case Bound::EKind::kInt:
            return sqlite3_bind_int(inStatement, inParameter, static_cast<int>(inBound.mInteger));
        case Bound::EKind::kInt64: return sqlite3_bind_int64(inStatement, inParameter, inBound.mInteger);
        case Bound::EKind::kDouble: return sqlite3_bind_double(inStatement, inParameter, inBound.mReal);
        case Bound::EKind::kText: {
            // The converted text dies with this block, so SQLITE_TRANSIENT has SQLite copy it
            // during the call. An empty std::string still has a pointer that is not null, so an
            // empty text binds as '' and not as NULL.
            const std::string text = ToUtf8(inBound.mText);
            return sqlite3_bind_text(inStatement, inParameter, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
        }
        case Bound::EKind::kBlob:
            return sqlite3_bind_blob(inStatement, inParameter,
                                     inBound.mBytes.empty() ? &kNoByte : inBound.mBytes.data(),
                                     static_cast<int>(inBound.mBytes.size()), SQLITE_TRANSIENT);
    }
    return SQLITE_MISUSE;
}

// The same value for the bridge, at a position counted from 0: index 0 here is parameter 1 of
// BindOracle. There is no result code; a refusal comes as an xException, which callers turn into
// text with MessageOf.
void BindBridge(I_SqliteStatement& ioStatement, std::uint32_t inIndex, const Bound& inBound) {
    switch (inBound.mKind) {
        case Bound::EKind::kNull: ioStatement.BindNull(inIndex); return;
        case Bound::EKind::kInt:
            ioStatement.BindInt(inIndex, static_cast<std::int32_t>(inBound.mInteger));
            return;
        case Bound::EKind::kInt64: ioStatement.BindInt64(inIndex, inBound.mInteger); return;
        case Bound::EKind::kDouble: ioStatement.BindDouble(inIndex, inBound.mReal); return;
        case Bound::EKind::kText:
            ioStatement.BindText(inIndex, String(std::u16string_view(inBound.mText)));
            return;
        case Bound::EKind::kBlob:
            ioStatement.BindBlob(inIndex, inBound.mBytes.empty() ? &kNoByte : inBound.mBytes.data(),
                                 static_cast<std::int32_t>(inBound.mBytes.size()));
            return;
    }
}

/// A value of one of the engine's types that binds as the bound value does, or as the one it puts in
/// outBound.
smart_ptr<I_Value> ValueFor(BridgeGenerator& ioRandom, const Bound& inBound, Bound& outBound) {
    // The oracle must bind outBound, not inBound. The two differ for integers alone: a kInt
    // becomes kInt64, since the value object has its own width. The number itself stays the same.
    outBound = inBound;
    switch (inBound.mKind) {
        // NULL reaches the bridge in two forms, as no value object or as a value object to which
        // nothing was assigned.
        case Bound::EKind::kNull: return ioRandom.Chance(50) ? nullptr : CreateValue(EValueType::kLong);
        case Bound::EKind::kInt:
        case Bound::EKind::kInt64: {
            const std::int64_t number = inBound.mInteger;
            outBound.mKind = Bound::EKind::kInt64;
            smart_ptr<I_Value> value;
            // Besides the range this tosses a coin, so a small number does not always end in the
            // narrowest type. 70000 passes over the 8-bit and 16-bit types and may become a
            // Value_long, a Value_ulong, a Value_ullong or the 64-bit value at the end.
            const auto fits = [&](auto inLimits) {
                return number >= static_cast<std::int64_t>(inLimits.min()) &&
                       static_cast<std::uint64_t>(number) <= static_cast<std::uint64_t>(inLimits.max()) &&
                       ioRandom.Chance(50);
            };
            if ((number == 0 || number == 1) && ioRandom.Chance(30)) {
                value = MakeRef<Value_Numeric<std::uint8_t>>(EValueType::kBoolean, true);
            } else if (number >= 0 && fits(std::numeric_limits<std::uint8_t>())) {
                value = MakeRef<Value_byte>();
            } else if (fits(std::numeric_limits<std::int16_t>())) {
                value = MakeRef<Value_short>();
            } else if (number >= 0 && fits(std::numeric_limits<std::uint16_t>())) {
                value = MakeRef<Value_ushort>();
            } else if (fits(std::numeric_limits<std::int32_t>())) {
                value = MakeRef<Value_long>();
            } else if (number >= 0 && fits(std::numeric_limits<std::uint32_t>())) {
                value = MakeRef<Value_ulong>();
            } else if (number >= 0 && ioRandom.Chance(50)) {
                // The number is at most the largest signed one here, so this unsigned value still
                // fits SQLite's integers. InsertByValueArrays makes the ones that do not.
                value = MakeRef<Value_ullong>();
            } else {
                value = CreateValueLLong(number);
            }
            // One assignment serves all the types above, because each branch was taken only for a
            // number that its type can hold.
            value->put_LLong(number);
            return value;
        }
        case Bound::EKind::kDouble: {
            const double real = inBound.mReal;
            // A float is used only when the real survives the trip through it: 1.5 does, 0.1 comes
            // back as another double and stays a double. Infinities and NaN go to the double value
            // as well.
            if (std::isfinite(real) && static_cast<double>(static_cast<float>(real)) == real &&
                ioRandom.Chance(50)) {
                auto value = MakeRef<Value_float>();
                value->put_Double(real);
                return value;
            }
            return CreateValueDouble(real);
        }
        case Bound::EKind::kText: return CreateValueString(inBound.mText);
        case Bound::EKind::kBlob: {
            auto value = MakeRef<Value_Raw>();
            value->put_Data(inBound.mBytes);
            return value;
        }
    }
    return nullptr;
}

// Item i of inBinds goes to the bridge's position i, which is parameter i + 1 for RunOracle. The
// same list can therefore be given to both sides.
smart_ptr<I_SqliteStatement> Prepared(I_SqliteDatabase& ioDatabase, const std::string& inSql,
                                      const std::vector<Bound>& inBinds) {
    const auto statement = ioDatabase.CreateStatement(inSql);
    statement->Prepare();
    for (std::size_t i = 0; i < inBinds.size(); ++i) {
        BindBridge(*statement, static_cast<std::uint32_t>(i), inBinds[i]);
    }
    return statement;
}

// Reads the current row only, so the cursor must stand on one. The cells are copies and stay as
// they are when the cursor moves on.
std::vector<Cell> RowOf(I_SqliteCursor& ioCursor) {
    std::vector<Cell> row;
    for (std::uint32_t column = 0; column < ioCursor.get_ColumnCount(); ++column) {
        row.push_back(CellOf(ioCursor.get_Value(column)));
    }
    return row;
}

std::u16string Utf16(const std::string& inUtf8) {
    return std::u16string(String(inUtf8).view());
}

bool IsTraced() {
    return std::getenv("QUILLFERN_BRIDGE_TRACE") != nullptr;
}

// Holds the two connections for one seed. The test framework makes a new object for each seed, so
// no files, counts or draws carry over from one seed to the next.
class GeneratedBridgeTest : public SqliteTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    // The seed is the one source of the draws, so running the same seed again repeats the same
    // steps with the same values, as long as the code draws in the same order.
    GeneratedBridgeTest() : mRandom(GetParam()) {}
    ~GeneratedBridgeTest() override {
        // This body runs before the base class is destroyed, so the bridge's object and the
        // oracle's connection are let go while the base's mFolder still stands. sqlite3_close does
        // nothing for a null pointer, which mOracle still is if SetUp fails early.
        mBridge = nullptr;
        sqlite3_close(mOracle);
    }

    void SetUp() override;
    // Starts a new text for the step; the step methods then append the values they draw. The trace
    // prints the text as it is at the start and ends it at once, so after a crash the last line on
    // the error stream names the step that was running.
    void Step(const std::string& inWhat) {
        mStep = inWhat;
        if (IsTraced()) {
            std::cerr << "seed " << GetParam() << ": " << inWhat << "\n";
        }
    }

    // The two sides of one statement.
    Outcome RunOracle(const std::string& inSql, const std::vector<Bound>& inBinds);
    /// The rows are the oracle's from the one after inFirst: all of them, or as many as there are when
    /// inWhole is not set.
    void ExpectRows(const Outcome& inOracle, const CellRows& inRows, std::size_t inFirst,
                    const std::string& inWhat, bool inWhole = true);
    void ExpectSameTable();
    void ExpectSameCounts();
    /// The statement fails with the oracle's message inRefusal, or succeeds where that is empty and reports
    /// the oracle's count of changed rows; gives the message that it failed with, empty for none.
    std::string ExpectExecuted(I_SqliteStatement& ioStatement, const std::string& inRefusal,
                               std::int64_t inChanges);
    void ExpectColumns(I_SqliteCursor& ioCursor, const Outcome& inOracle);
    void ExpectHeld(const std::vector<std::pair<smart_ptr<I_Value>, Cell>>& inHeld);

    // The steps of a run.
    void InsertByPositions();
    void InsertByValueArrays();
    void RunBatch();
    void RunScript();
    void MoveClientCursor();
    void ReadServerCursor();
    void WriteText();
    /// The JSON or XML that inWrite gives holds the oracle's rows from the one after inFirst.
    void ExpectText(const Outcome& inOracle, std::size_t inFirst, bool inXml,
                    const std::function<String()>& inWrite);
    void UseBlobCell();
    void BackUpInUse();
    void Reopen();
    void RunQueries();

    /// A query and its binds, of those that the cursors run; some fail at a later row.
    std::pair<std::string, std::vector<Bound>> Query();
    std::int64_t SomeRowID();

    // Shared by the steps and by everything that they draw through it, Literal and ValueFor
    // included. A step that takes one draw more changes all the steps after it for that seed.
    BridgeGenerator mRandom;
    // The connection to the copy. RunOracle works on whatever stands here, which BackUpInUse uses
    // to read the backup.
    sqlite3* mOracle = nullptr;
    smart_ptr<I_SqliteDatabase> mBridge;
    std::string mStep;
};

// Builds the starting file with SQLite alone, so that a fault of the bridge cannot shape it, and
// copies it before either side opens its own. Both then start from the same bytes and the same
// RowIDs.
void GeneratedBridgeTest::SetUp() {
    // Three seeds in ten draw large values, two in a hundred then; the others have none and stay
    // quick.
    mRandom.put_LargeChance(mRandom.Chance(30) ? 2 : 0);
    const std::string path = mFolder.PathOf("bridge.sqlite");
    sqlite3* seed = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &seed), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(seed, bridge::kTableDefinition, nullptr, nullptr, nullptr), SQLITE_OK);
    // One transaction around all rows spares a commit for each. A row that fails a constraint
    // undoes itself alone and leaves the transaction open.
    sqlite3_exec(seed, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(seed, "INSERT INTO t (i, r, s, b, n, a, u, c) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1,
                       &insert, nullptr);
    const auto rows = 5 + mRandom.Below(40);
    for (std::uint64_t row = 0; row < rows; ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            // All eight parameters are bound for each row, so nothing of the row before remains
            // and the reset below is enough without clearing the bindings.
            BindOracle(insert, column + 1, mRandom.ValueFor(column));
        }
        sqlite3_step(insert);  // A row that breaks the unique or checked column is left out.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Texts that are no UTF-8, as SQLite keeps what it is given.
    sqlite3_exec(seed, "INSERT INTO t (s, a) VALUES (CAST(x'80FFC3' AS TEXT), CAST(x'41F09F' AS TEXT))",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(seed, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(seed);
    // The copy is taken after sqlite3_close, when the transaction is committed and the connection
    // no longer holds the file.
    std::filesystem::copy_file(path, mFolder.PathOf("oracle.sqlite"));
    ASSERT_EQ(sqlite3_open(mFolder.PathOf("oracle.sqlite").c_str(), &mOracle), SQLITE_OK);
    mBridge = MakeDatabase("bridge.sqlite", false);
    mBridge->Open();
}

// Runs one statement to its end on mOracle and gathers all that a bridge run can be compared with.
// Preparing, binding and stepping can each fail; each puts SQLite's message in mError, and the
// first two return before any row. A failure at a later row leaves the rows before it in mRows.
Outcome GeneratedBridgeTest::RunOracle(const std::string& inSql, const std::vector<Bound>& inBinds) {
    Outcome outcome;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mOracle, inSql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        outcome.mError = sqlite3_errmsg(mOracle);
        return outcome;
    }
    for (std::size_t i = 0; i < inBinds.size(); ++i) {
        if (BindOracle(statement, static_cast<int>(i) + 1, inBinds[i]) != SQLITE_OK) {
            // The message is copied before sqlite3_finalize, since the connection keeps only the
            // text of its latest call.
            outcome.mError = sqlite3_errmsg(mOracle);
            sqlite3_finalize(statement);
            return outcome;
        }
    }
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        outcome.mNames.emplace_back(sqlite3_column_name(statement, column));
        // SQLite gives a null pointer for a column that is computed and comes from no table. It
        // becomes an empty text here, so such a column's entry is "||", and constructing a string
        // from null is avoided.
        const auto text = [](const char* inText) { return std::string(inText ? inText : ""); };
        outcome.mOrigins.push_back(text(sqlite3_column_decltype(statement, column)) + "|" +
                                   text(sqlite3_column_table_name(statement, column)) + "|" +
                                   text(sqlite3_column_origin_name(statement, column)));
    }
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        auto& row = outcome.mRows.emplace_back();
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            row.push_back(OracleCell(statement, column));
        }
    }
    // The loop ends with SQLITE_DONE or with an error. Any other code than SQLITE_DONE is a
    // failure, and its message is taken while it is still the connection's latest.
    if (result != SQLITE_DONE) {
        outcome.mError = sqlite3_errmsg(mOracle);
    }
    outcome.mChanges = sqlite3_changes64(mOracle);
    sqlite3_finalize(statement);
    return outcome;
}

// Compares row i of inRows with row inFirst + i of the oracle. With 10 rows and inFirst 3, a whole
// result has 7 rows and its first is compared with the fourth. A failed assertion on a size leaves
// only this method; differing cells are all reported, each with its row and column.
void GeneratedBridgeTest::ExpectRows(const Outcome& inOracle, const CellRows& inRows, std::size_t inFirst,
                                     const std::string& inWhat, bool inWhole) {
    // The smaller of the two is subtracted, because the sizes are unsigned: an inFirst past the
    // end would otherwise wrap to a huge count instead of 0.
    const std::size_t expected = inOracle.mRows.size() - std::min(inFirst, inOracle.mRows.size());
    if (inWhole) {
        ASSERT_EQ(inRows.size(), expected) << mStep << ": " << inWhat;
    } else {
        ASSERT_LE(inRows.size(), expected) << mStep << ": " << inWhat;
    }
    for (std::size_t row = 0; row < inRows.size(); ++row) {
        const auto& want = inOracle.mRows[inFirst + row];
        ASSERT_EQ(inRows[row].size(), want.size()) << mStep << ": " << inWhat;
        for (std::size_t column = 0; column < want.size(); ++column) {
            EXPECT_TRUE(inRows[row][column] == want[column])
                << mStep << ": " << inWhat << ", row " << inFirst + row + 1 << ", column " << column
                << ": ours " << Describe(inRows[row][column]) << ", SQLite's " << Describe(want[column]);
        }
    }
}

// Runs after each step, so a difference is reported at the step that caused it. ORDER BY id makes
// the order of rows certain, and as id is compared as well, the RowIDs that each side chose for
// new rows have to agree.
void GeneratedBridgeTest::ExpectSameTable() {
    const char* query = "SELECT id, i, r, s, b, n, a, u, c FROM t ORDER BY id";
    const Outcome oracle = RunOracle(query, {});
    const auto statement = mBridge->CreateStatement(query);
    statement->Prepare();
    const auto cursor = statement->SqlSelect(1);
    CellRows rows;
    while (cursor->NextRecord()) {
        auto& row = rows.emplace_back();
        for (std::uint32_t column = 0; column < cursor->get_ColumnCount(); ++column) {
            row.push_back(CellOf(cursor->get_Value(column)));
        }
    }
    mBridge->RemoveStatement(statement);
    ExpectRows(oracle, rows, 0, "the table afterwards");
}

// Callers run the oracle first and pass its message and count. The count is compared only for a
// success, so a caller may pass any number along with a refusal. The checks do not end the step:
// the message is returned so that RunBatch can go on by it.
std::string GeneratedBridgeTest::ExpectExecuted(I_SqliteStatement& ioStatement, const std::string& inRefusal,
                                                std::int64_t inChanges) {
    std::string got;
    // No statement reports -1 changed rows, so a count that was never set cannot pass for a match.
    std::int64_t changes = -1;
    try {
        changes = ioStatement.SqlExecute();
    } catch (const xException& error) {
        got = MessageOf(error);
    }
    EXPECT_EQ(got, inRefusal) << mStep;
    if (inRefusal.empty()) {
        EXPECT_EQ(changes, inChanges) << mStep;
    }
    return got;
}

// Both numbers belong to the connection and outlast the statement that set them. They agree only
// when the two connections made the same inserts and changes, in the same order.
void GeneratedBridgeTest::ExpectSameCounts() {
    EXPECT_EQ(mBridge->get_Changes(), sqlite3_changes64(mOracle)) << mStep;
    EXPECT_EQ(mBridge->get_LastInsertRowID(), sqlite3_last_insert_rowid(mOracle)) << mStep;
}

void GeneratedBridgeTest::ExpectColumns(I_SqliteCursor& ioCursor, const Outcome& inOracle) {
    ASSERT_EQ(ioCursor.get_ColumnCount(), inOracle.mNames.size()) << mStep;
    for (std::uint32_t column = 0; column < ioCursor.get_ColumnCount(); ++column) {
        EXPECT_EQ(ioCursor.get_ColumnName(column).toUtf8(), inOracle.mNames[column]) << mStep;
        EXPECT_EQ(ioCursor.get_ColumnDeclType(column).toUtf8() + "|" +
                      ioCursor.get_ColumnTableName(column).toUtf8() + "|" +
                      ioCursor.get_ColumnOriginName(column).toUtf8(),
                  inOracle.mOrigins[column])
            << mStep << ", column " << column;
    }
    // The index one past the last column has to give an empty name and no error.
    EXPECT_EQ(ioCursor.get_ColumnName(ioCursor.get_ColumnCount()), u"") << mStep;
}

// The cell was noted while its row was current. Reading the value again after the cursor has moved
// shows whether a later row was written into the same value object.
void GeneratedBridgeTest::ExpectHeld(const std::vector<std::pair<smart_ptr<I_Value>, Cell>>& inHeld) {
    for (const auto& [value, cell] : inHeld) {
        EXPECT_TRUE(CellOf(value) == cell) << mStep << ": a value kept from an earlier row is now "
                                           << Describe(CellOf(value)) << ", not " << Describe(cell);
    }
}

void GeneratedBridgeTest::RunQueries() {
    Bound key;
    key.mKind = Bound::EKind::kText;
    // The 26 keys "qa" to "qz" repeat within a run and then break the UNIQUE column, so the
    // failing insert is covered too. The letter keeps them apart from the "u0" to "u39" of
    // ValueFor.
    key.mText = u"q" + std::u16string(1, static_cast<char16_t>(u'a' + mRandom.Below(26)));
    const std::vector<Bound> binds = {key, mRandom.ValueFor(7)};
    const std::string insert = "INSERT INTO t (u, c) VALUES (?, ?)";
    switch (mRandom.Below(4)) {
        case 0: {
            Step("query result of an insert " + Describe(binds[0]) + ", " + Describe(binds[1]));
            const Outcome oracle = RunOracle(insert, binds);
            const auto statement = Prepared(*mBridge, insert, binds);
            std::string got;
            smart_ptr<SqliteQueryResult> result;
            try {
                // 1 asks for a client-side cursor and 2 for a server-side one. An insert has no
                // rows, so both have to give a result without a cursor and with the counts of the
                // run.
                result = statement->SqlQuery(mRandom.Chance(50) ? 1 : 2);
            } catch (const xException& error) {
                got = MessageOf(error);
            }
            EXPECT_EQ(got, oracle.mError) << mStep;
            // On a failure there is no result to look at, and the comparison of messages above has
            // already judged the case.
            if (result) {
                EXPECT_FALSE(result->get_Cursor()) << mStep;
                EXPECT_EQ(result->get_AffectedRecords(), oracle.mChanges) << mStep;
                EXPECT_EQ(result->get_LastInsertedRowID(), sqlite3_last_insert_rowid(mOracle)) << mStep;
            }
            mBridge->RemoveStatement(statement);
            break;
        }
        case 1: {
            // A statement of no rows selected runs once and gives a cursor of nothing.
            Step("select of an insert " + Describe(binds[0]) + ", " + Describe(binds[1]));
            const Outcome oracle = RunOracle(insert, binds);
            const auto statement = Prepared(*mBridge, insert, binds);
            std::string got;
            try {
                // The key is never NULL, so an insert that ran twice would break the UNIQUE column
                // at its second run and show as an error that the oracle does not have.
                const smart_ptr<I_SqliteCursor> cursor = statement->SqlSelect(1);
                EXPECT_EQ(cursor->get_ColumnCount(), 0u) << mStep;
                EXPECT_EQ(cursor->get_RecordCount(), 0u) << mStep;
            } catch (const xException& error) {
                got = MessageOf(error);
            }
            EXPECT_EQ(got, oracle.mError) << mStep;
            mBridge->RemoveStatement(statement);
            break;
        }
        case 2: {
            const auto [sql, queryBinds] = Query();
            Step("query result of " + sql);
            const Outcome oracle = RunOracle(sql, queryBinds);
            const auto statement = Prepared(*mBridge, sql, queryBinds);
            // A query is refused by SqlExecute. The refusal has to leave the statement and its
            // bindings usable, because the SqlQuery below runs the same statement without binding
            // again.
            EXPECT_SQLITE_ERROR(ERR_SQLITE_UNEXPECTED_SQLEXECUTE, nullptr, nullptr, statement->SqlExecute());
            CellRows rows;
            std::string got;
            try {
                // With a client-side cursor a failing row is reported here, with a server-side one
                // only when NextRecord reaches it. One try block around both gives the same
                // message either way, but not the same rows, which is why rows are compared only
                // after a success.
                const smart_ptr<SqliteQueryResult> result = statement->SqlQuery(mRandom.Chance(50) ? 1 : 2);
                ASSERT_TRUE(result->get_Cursor()) << mStep;
                while (result->get_Cursor()->NextRecord()) {
                    rows.push_back(RowOf(*result->get_Cursor()));
                }
            } catch (const xException& error) {
                got = MessageOf(error);
            }
            EXPECT_EQ(got, oracle.mError) << mStep;
            if (got.empty()) {
                ExpectRows(oracle, rows, 0, "the query's result");
            }
            mBridge->RemoveStatement(statement);
            break;
        }
        default: {
            Step("pragmas");
            const std::string version = "user_version = " + std::to_string(mRandom.Between(-5, 100000));
            // The order matters: user_version is read, set by the third entry and read again at
            // the end, so the first and the last answer differ as a rule. The empty entry stands
            // for a null item in the array.
            const std::vector<std::string> names = {"user_version",   "",
                                                    version,          "page_size",
                                                    "table_info(t)",  "integrity_check",
                                                    "no_such_pragma", "user_version",
                                                    "journal_mode",   "freelist_count"};
            auto pragmas = MakeRef<ArrayOfPtrs<String>>();
            std::vector<String> texts(names.begin(), names.end());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                pragmas->AddItem(names[i].empty() ? nullptr : &texts[i]);
            }
            const smart_ptr<SqliteValues> values = mBridge->Pragma(pragmas);
            ASSERT_TRUE(values);
            ASSERT_EQ(values->get_Count(), names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                // The values are counted from 1, the names from 0, so name i has its answer at i +
                // 1.
                const smart_ptr<I_Value> value = values->get_ItemAt(static_cast<std::uint32_t>(i) + 1);
                if (names[i].empty()) {
                    EXPECT_FALSE(value) << mStep;
                    continue;
                }
                // The oracle goes through the list in the same order on its own file, so its first
                // user_version is still the one from before the change.
                const Outcome oracle = RunOracle("PRAGMA " + names[i], {});
                // Only an answer of one row with one column counts as a value. table_info(t) has
                // several of both and the assignment to user_version gives no row, so for these
                // the bridge's item has to be empty.
                if (oracle.mError.empty() && oracle.mRows.size() == 1 && oracle.mRows[0].size() == 1) {
                    EXPECT_TRUE(value && CellOf(value) == oracle.mRows[0][0])
                        << mStep << ": " << names[i] << " is " << (value ? Describe(CellOf(value)) : "empty")
                        << ", not " << Describe(oracle.mRows[0][0]);
                } else {
                    EXPECT_FALSE(value) << mStep << ": " << names[i];
                }
            }
            break;
        }
    }
}

// The id comes from the oracle's table, which ExpectSameTable keeps equal to the bridge's. A
// SELECT changes neither the change count nor the last RowID, so this may be called in the middle
// of a step.
std::int64_t GeneratedBridgeTest::SomeRowID() {
    const Outcome ids = RunOracle("SELECT id FROM t ORDER BY id", {});
    if (ids.mRows.empty() || mRandom.Chance(5)) {
        // An id that no row has at first, for statements that find nothing. A batch's INSERT OR
        // REPLACE can put a row under it, and then it is a row like the others.
        return 1000000;
    }
    return ids.mRows[mRandom.Below(ids.mRows.size())][0].mInteger;
}

// One prepared statement on each side is run one to four times, so that what is kept between runs
// is tested along with the values: bindings that stay, bindings that are cleared and a run after
// one that failed.
void GeneratedBridgeTest::InsertByPositions() {
    const std::string sql = "INSERT INTO t (i, r, s, b, n, a, u, c) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    Step("insert by positions");
    const auto statement = mBridge->CreateStatement(sql);
    statement->Prepare();
    sqlite3_stmt* oracle = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(mOracle, sql.c_str(), -1, &oracle, nullptr), SQLITE_OK);
    const auto runs = 1 + mRandom.Below(4);
    for (std::uint64_t run = 0; run < runs; ++run) {
        if (run > 0 && mRandom.Chance(20)) {
            // Cleared on both sides, so that a column that gets no value below is NULL in this run
            // instead of keeping the last one.
            mStep += "; clear";
            statement->ClearBindings();
            sqlite3_reset(oracle);
            sqlite3_clear_bindings(oracle);
        }
        // The bindings of the last run stay for the columns that get none.
        for (int column = 0; column < kColumnCount; ++column) {
            // The first run binds all eight columns. Later ones bind about six in ten and leave
            // the others to the values from before.
            if (run == 0 || mRandom.Chance(60)) {
                const Bound bound = mRandom.ValueFor(column);
                mStep += std::string("; ") + kColumns[column] + " " + Describe(bound);
                // SQLite refuses to bind to a statement that was stepped and not reset. The bridge
                // gets no such call here: it has to take a bind after a run by itself.
                sqlite3_reset(oracle);
                BindOracle(oracle, column + 1, bound);
                try {
                    BindBridge(*statement, static_cast<std::uint32_t>(column), bound);
                } catch (const xException& error) {
                    ADD_FAILURE() << mStep << ": the bind failed: " << MessageOf(error);
                }
            }
        }
        if (mRandom.Chance(5)) {
            // A position past the statement's parameters, which SQLite refuses.
            const auto position = static_cast<std::uint32_t>(kColumnCount + mRandom.Below(3));
            // Positions 8 to 10 count from 0 and are parameters 9 to 11 of SQLite, all past the
            // eighth and last.
            mStep += "; position " + std::to_string(position);
            std::string refused;
            try {
                BindBridge(*statement, position, mRandom.Value());
            } catch (const xException& error) {
                refused = MessageOf(error);
            }
            sqlite3_reset(oracle);
            // NULL will do for the oracle, since the refusal is about the position and not about
            // the value.
            EXPECT_NE(BindOracle(oracle, static_cast<int>(position) + 1, Bound()), SQLITE_OK);
            EXPECT_EQ(refused, sqlite3_errmsg(mOracle)) << mStep;
        }
        sqlite3_reset(oracle);
        const int result = sqlite3_step(oracle);
        // The message is read at once after the step, before another call on the connection can
        // replace it.
        const std::string expected = result == SQLITE_DONE ? "" : sqlite3_errmsg(mOracle);
        ExpectExecuted(*statement, expected, sqlite3_changes64(mOracle));
        ExpectSameCounts();
    }
    sqlite3_finalize(oracle);
    mBridge->RemoveStatement(statement);
}

// Gives all parameters in one array of engine values, in whichever of the engine's types ValueFor
// chose, and reuses the statement for one to three runs. The oracle binds what ValueFor put in
// bound, so a widened integer is compared as the same number.
void GeneratedBridgeTest::InsertByValueArrays() {
    const std::string sql = "INSERT INTO t (i, r, s, b, n, a, u, c) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    Step("insert by value arrays");
    const auto statement = mBridge->CreateStatement(sql);
    statement->Prepare();
    const auto runs = 1 + mRandom.Below(3);
    for (std::uint64_t run = 0; run < runs; ++run) {
        auto values = MakeRef<SqliteValues>();
        std::vector<Bound> binds;
        // A shorter array leaves the last parameters NULL.
        const int count =
            mRandom.Chance(10) ? static_cast<int>(mRandom.Below(kColumnCount + 2)) : kColumnCount;
        bool tooLarge = false;
        for (int column = 0; column < count; ++column) {
            Bound bound;
            // The remainder keeps a ninth value within kColumns: column 8 draws as column 0.
            smart_ptr<I_Value> value = ValueFor(mRandom, mRandom.ValueFor(column % kColumnCount), bound);
            if (mRandom.Chance(2)) {
                auto large = MakeRef<Value_ullong>();
                // 2^63 and up to 999 more, the first numbers that a signed 64-bit integer cannot
                // hold.
                large->put_ULLong(9223372036854775808ull + mRandom.Below(1000));
                value = large;
                tooLarge = true;
            }
            mStep += std::string("; ") + kColumns[column % kColumnCount] + " " + Describe(bound);
            values->AddItem(value);
            binds.push_back(bound);
        }
        std::string got;
        std::int64_t changed = -1;
        try {
            statement->BindValues(values);
            changed = statement->SqlExecute();
        } catch (const xException& error) {
            got = MessageOf(error);
        }
        if (tooLarge) {
            EXPECT_EQ(got, "ULLONG value out of SQLite's integer range") << mStep;
            // The bridge refuses the array, so no row was added and the oracle must not run
            // either. Running it would insert a row on one side only.
            continue;
        }
        const Outcome oracle = RunOracle(sql, binds);
        EXPECT_EQ(got, oracle.mError) << mStep;
        if (oracle.mError.empty()) {
            EXPECT_EQ(changed, oracle.mChanges) << mStep;
        }
        ExpectSameCounts();
    }
    mBridge->RemoveStatement(statement);
}

// Runs one statement over up to seven rows of values on the bridge, against the same rows stepped
// one by one on the oracle. The rows before a failing one stay done, and the rows after it are not
// tried. A batch may also run within an open transaction or while another connection reads the
// file, never both.
void GeneratedBridgeTest::RunBatch() {
    static constexpr const char* kStatements[] = {
        "INSERT INTO t (i, r, s, b, n, a, u, c) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        "UPDATE t SET s = ?, u = ?, c = ? WHERE id = ?",
        "DELETE FROM t WHERE id = ?",
        "INSERT OR REPLACE INTO t (id, u, c) VALUES (?, ?, ?)",
        "INSERT OR ROLLBACK INTO t (u, c) VALUES (?, ?)",
    };
    // The index also steers the switch that builds the rows, so the two must be kept in step: the
    // statements take 8, 4, 1, 3 and 2 values in this order.
    const std::size_t kind = mRandom.Below(std::size(kStatements));
    const std::string sql = kStatements[kind];
    const bool inTransaction = mRandom.Chance(25);
    // Another connection amid its rows keeps the file from being written: each row fails as SQLite's own.
    const bool beside = !inTransaction && mRandom.Chance(8);
    Step(std::string("batch of ") + sql + (inTransaction ? " in a transaction" : "") +
         (beside ? " beside a reader" : ""));
    smart_ptr<I_SqliteDatabase> second;
    smart_ptr<I_SqliteStatement> reading;
    sqlite3* oracleReader = nullptr;
    sqlite3_stmt* oracleReading = nullptr;
    if (beside) {
        second = MakeDatabase("bridge.sqlite", false);
        second->Open();
        reading = Prepared(*second, "SELECT id FROM t", {});
        // One row is fetched and the cursor is left there, so the reader's statement stays open
        // and keeps its lock on the file. The oracle's reader below is left after one step for the
        // same reason.
        reading->SqlSelect(2)->NextRecord();
        ASSERT_EQ(sqlite3_open(mFolder.PathOf("oracle.sqlite").c_str(), &oracleReader), SQLITE_OK);
        sqlite3_prepare_v2(oracleReader, "SELECT id FROM t", -1, &oracleReading, nullptr);
        sqlite3_step(oracleReading);
    }
    if (inTransaction) {
        mBridge->SqlExecute("BEGIN");
        sqlite3_exec(mOracle, "BEGIN", nullptr, nullptr, nullptr);
    }
    auto rows = MakeRef<SqliteRows>();
    std::vector<std::vector<Bound>> binds;
    // Zero is among the counts, so a batch without any row is run too.
    const auto count = mRandom.Below(8);
    for (std::uint64_t row = 0; row < count; ++row) {
        auto values = MakeRef<SqliteValues>();
        std::vector<Bound>& bound = binds.emplace_back();
        // Puts each value into both lists: the engine's value for the bridge, and in bound what
        // that value binds as for the oracle.
        const auto add = [&](const Bound& inBound) {
            Bound as;
            values->AddItem(ValueFor(mRandom, inBound, as));
            bound.push_back(as);
        };
        const auto key = [&] {
            Bound id;
            id.mKind = Bound::EKind::kInt64;
            id.mInteger = SomeRowID();
            return id;
        };
        switch (kind) {
            case 0:
                for (int column = 0; column < kColumnCount; ++column) {
                    add(mRandom.ValueFor(column));
                }
                break;
            case 1:
                add(mRandom.Value());
                add(mRandom.ValueFor(6));
                add(mRandom.ValueFor(7));
                add(key());
                break;
            case 2: add(key()); break;
            case 4:
                add(mRandom.ValueFor(6));
                add(mRandom.ValueFor(7));
                break;
            default:
                add(key());
                add(mRandom.ValueFor(6));
                add(mRandom.ValueFor(7));
                break;
        }
        rows->AddItem(values);
        mStep += "; row";
        for (const Bound& one : bound) {
            mStep += " " + Describe(one);
        }
    }
    // SQLite's own: each row run in turn, the rows before a failure kept.
    const sqlite3_int64 lastRowIDBefore = sqlite3_last_insert_rowid(mOracle);
    std::string expected;
    std::int64_t changed = 0;
    sqlite3_stmt* oracle = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(mOracle, sql.c_str(), -1, &oracle, nullptr), SQLITE_OK);
    for (const auto& row : binds) {
        // A statement has to be reset before it can be bound again. Clearing makes each row stand
        // on its own values, as the bridge's rows do.
        sqlite3_reset(oracle);
        sqlite3_clear_bindings(oracle);
        for (std::size_t i = 0; i < row.size(); ++i) {
            BindOracle(oracle, static_cast<int>(i) + 1, row[i]);
        }
        if (sqlite3_step(oracle) != SQLITE_DONE) {
            expected = sqlite3_errmsg(mOracle);
            // The first failure ends the batch on the oracle as it must on the bridge.
            break;
        }
        // sqlite3_changes64 counts the latest statement only, so the rows are added up: three
        // updates of one row each make 3. The failing row adds nothing.
        changed += sqlite3_changes64(mOracle);
    }
    sqlite3_finalize(oracle);

    const auto statement = mBridge->CreateStatement(sql);
    statement->Prepare();
    statement->put_MultiRowBinding(rows);
    const std::string got = ExpectExecuted(*statement, expected, changed);
    mBridge->RemoveStatement(statement);
    if (beside) {
        // The reading statements go before their connections, as sqlite3_close refuses while a
        // statement is not finalized. Both readers are gone before the step ends, so they do not
        // block the next one.
        sqlite3_finalize(oracleReading);
        sqlite3_close(oracleReader);
        second->RemoveStatement(reading);
        reading = nullptr;
        second = nullptr;
        EXPECT_TRUE(sqlite3_get_autocommit(mOracle)) << mStep;
        // A batch that could not be committed changed nothing, and no row of it was inserted: SQLite's own
        // keeps the RowID of the row that failed, the bridge that of the last row that stays. Rows that a
        // conflict's ROLLBACK made run again on their own fail at the first as SQLite's own.
        const bool ranAgain =
            kind == 4 && mBridge->get_LastInsertRowID() == sqlite3_last_insert_rowid(mOracle);
        if (!got.empty() && binds.size() > 1 && !ranAgain) {
            EXPECT_EQ(mBridge->get_Changes(), 0) << mStep << ": the changes of a batch taken back";
            EXPECT_EQ(mBridge->get_LastInsertRowID(), lastRowIDBefore)
                << mStep << ": after a batch taken back";
            // Brings the oracle's last RowID back to the one from before the batch, so that the
            // comparison below and those of later steps start from equal numbers again.
            sqlite3_set_last_insert_rowid(mOracle, lastRowIDBefore);
        }
    }
    // Without a row the oracle has stepped nothing, so there is no run whose counts could be
    // compared.
    if (!binds.empty()) {
        ExpectSameCounts();
    }
    // A conflict under INSERT OR ROLLBACK ends the transaction itself, and a COMMIT would then be
    // an error. After other failures the transaction is still open and the rows before the failure
    // are committed on both sides.
    if (inTransaction && !sqlite3_get_autocommit(mOracle)) {
        mBridge->SqlExecute("COMMIT");
        sqlite3_exec(mOracle, "COMMIT", nullptr, nullptr, nullptr);
    }
}

// Joins one to five random statements into one text and runs it in one of three forms: 0 is
// ExecuteAllEx, which returns its error, 1 is ExecuteAll and 2 is ExecuteNext, called step by
// step. The oracle finds the pieces with SQLite's own parser and stops at the first failure, and
// the statements before that stay done on both sides.
void GeneratedBridgeTest::RunScript() {
    std::vector<std::string> statements;
    const auto count = 1 + mRandom.Below(5);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string text;
        switch (mRandom.Below(10)) {
            case 0:
            case 1: {
                text = "INSERT INTO t (i, s, b, u, c) VALUES (";
                // The places in kColumns of i, s, b, u and c, in the order of the column list
                // above. Column 0 comes first and is the one without a comma before it.
                for (const int column : {0, 2, 3, 6, 7}) {
                    text += (column ? ", " : "") + mRandom.Literal(mRandom.ValueFor(column));
                }
                text += ")";
                break;
            }
            case 2:
                text = "UPDATE t SET a = " + mRandom.Literal(mRandom.Value()) +
                       ", c = " + mRandom.Literal(mRandom.ValueFor(7)) +
                       " WHERE id % 3 = " + std::to_string(mRandom.Below(3));
                break;
            case 3: text = "DELETE FROM t WHERE id = " + std::to_string(SomeRowID()); break;
            case 4: text = "SELECT id, s FROM t ORDER BY id"; break;
            case 5:
                text = "UPDATE t SET u = " + mRandom.Literal(mRandom.ValueFor(6)) +
                       " WHERE id = " + std::to_string(SomeRowID());
                break;
            // Two kinds of failure, a syntax error and a table that does not exist. Both already
            // fail when the statement is prepared.
            case 6: text = mRandom.Chance(50) ? "SELEC 1" : "INSERT INTO nowhere VALUES (1)"; break;
            case 7:
                // Two statements in one entry, so the number of entries is not the number of
                // statements. The expected count comes from the oracle's loop instead.
                text = "CREATE TABLE IF NOT EXISTS side (x); INSERT INTO side VALUES (" +
                       mRandom.Literal(mRandom.Value()) + ")";
                break;
            case 8:
                // The smallest integer has no magnitude: the query fails at the chosen row, past its first
                // when there are rows before it.
                text = "SELECT id, CASE WHEN id >= " + std::to_string(SomeRowID()) +
                       " THEN abs(-9223372036854775807 - 1) ELSE s END FROM t ORDER BY id";
                break;
            default: text = "-- a comment\n"; break;
        }
        statements.push_back(text);
    }
    std::string script;
    for (const std::string& text : statements) {
        // The comment ends with its own line break and gets no semicolon, so it leads into the
        // next statement or, at the end, stands as a piece without a statement.
        script += text + (text.ends_with('\n') ? "" : ";") + (mRandom.Chance(50) ? "\n" : " ");
    }
    const int form = static_cast<int>(mRandom.Below(3));
    Step("script, form " + std::to_string(form) + ": " + script.substr(0, 600));

    // SQLite's own: each statement prepared from the tail of the one before and stepped through its rows.
    std::string expected;
    std::string failing;
    std::uint32_t ran = 0;
    // Where the text after each piece that a step prepares begins.
    std::vector<std::size_t> tails;
    const char* next = script.c_str();
    // Stops at the first zero byte. A text literal can bring one into the script, and for SQLite
    // the script ends there.
    while (*next) {
        sqlite3_stmt* oracle = nullptr;
        const char* tail = nullptr;
        const char* start = next;
        if (sqlite3_prepare_v2(mOracle, next, -1, &oracle, &tail) != SQLITE_OK) {
            expected = sqlite3_errmsg(mOracle);
            // A failed prepare may give no tail, or one at the end of the script. The failing
            // piece is then all the text that is left.
            failing.assign(start, tail && *tail ? tail : start + std::strlen(start));
            break;
        }
        next = tail;
        // Noted for pieces without a statement too, since a piece counts as one step of
        // ExecuteNext whether it held a statement or not.
        tails.push_back(static_cast<std::size_t>(tail - script.c_str()));
        // SQLite gives success and no statement for a piece that holds only blanks or comments. It
        // is passed over and not counted in ran.
        if (!oracle) {
            continue;
        }
        int result = SQLITE_ROW;
        // A SELECT is read to its last row, because it may fail at a later one: the abs() query
        // gives rows until it reaches the chosen id.
        while (result == SQLITE_ROW) {
            result = sqlite3_step(oracle);
        }
        if (result != SQLITE_DONE) {
            expected = sqlite3_errmsg(mOracle);
            // From the start of this piece to its tail, so its leading blanks and its semicolon
            // belong to it. get_CurrentSqlString is compared with exactly this text.
            failing.assign(start, tail);
            sqlite3_finalize(oracle);
            break;
        }
        sqlite3_finalize(oracle);
        ++ran;
    }

    const auto statement = mBridge->CreateStatement(script);
    std::string got;
    std::uint32_t executed = 0;
    if (form == 0) {
        const ExecutionResult result = statement->ExecuteAllEx();
        executed = result.mStatementCount;
        if (result.mErrorCode) {
            got = result.mErrorText.toUtf8();
            // The result's text holds SQLite's among the error's others.
            if (!expected.empty() && got.find(expected) != std::string::npos) {
                got = expected;
            }
        }
        // A comment or a blank is no statement, but the count of a script may take it as one.
        if (!got.empty() && expected.empty()) {
            ADD_FAILURE() << mStep << ": " << got;
        }
    } else {
        try {
            if (form == 1) {
                statement->ExecuteAll();
            } else {
                // The loop has no count of its own: it ends when ExecuteNext reports no more or
                // throws. When a step throws, the comparison of the remaining text is not reached
                // for it.
                for (std::size_t step = 0;; ++step) {
                    const bool more = statement->ExecuteNext();
                    // SQLite reads a text up to a zero byte; the remaining text keeps what stands after it.
                    EXPECT_EQ(std::string(statement->get_RemainingSqlString().toUtf8().c_str()),
                              step < tails.size() ? std::string(script.c_str() + tails[step]) : "")
                        << mStep << ": after step " << step;
                    if (!more) {
                        break;
                    }
                }
            }
        } catch (const xException& error) {
            got = MessageOf(error);
        }
    }
    EXPECT_EQ(got, expected) << mStep;
    // After a failure the statement has to stand at the piece that failed. This is checked for the
    // two forms that throw.
    if (!expected.empty() && form != 0) {
        EXPECT_EQ(statement->get_CurrentSqlString().toUtf8(), failing) << mStep;
    }
    if (form == 0) {
        // Statements that ran to their end are counted. The failing one is not among them, as ran
        // is raised only after SQLITE_DONE.
        EXPECT_EQ(executed, ran) << mStep << ": the statements that ran";
    }
    ExpectSameCounts();
    mBridge->RemoveStatement(statement);
}

// Gives a query together with binds that fit its parameters, for both sides to run. Those that can
// return several rows order them by id, as the comparison goes row by row and SQLite promises no
// order without it.
std::pair<std::string, std::vector<Bound>> GeneratedBridgeTest::Query() {
    const auto integer = [](std::int64_t inNumber) {
        Bound bound;
        bound.mKind = Bound::EKind::kInt64;
        bound.mInteger = inNumber;
        return bound;
    };
    switch (mRandom.Below(8)) {
        case 0: return {"SELECT id, i, r, s, b, n, a, u, c FROM t ORDER BY id", {}};
        case 1:
            // The divisor is 1 to 4 and never 0. A divisor of 1 with a remainder of 1 matches no
            // row, so an empty result is among the cases.
            return {"SELECT * FROM t WHERE id % ?1 = ?2 ORDER BY id DESC",
                    {integer(mRandom.Between(1, 4)), integer(mRandom.Between(0, 1))}};
        case 2:
            return {
                "SELECT typeof(i), i + ?, r * 2, length(s), substr(b, 2, 3), n, a IS NULL AS \"a<&>\" FROM t "
                "ORDER BY id",
                {mRandom.Value()}};
        case 3: return {"SELECT count(*), sum(i), total(r), max(s), min(b), group_concat(u) FROM t", {}};
        case 4:
            // The smallest integer has no magnitude: the rows from the chosen one fail.
            return {
                "SELECT id, CASE WHEN id >= ? THEN abs(-9223372036854775807 - 1) ELSE s END FROM t ORDER BY "
                "id",
                {integer(SomeRowID())}};
        case 5: {
            // Columns named by any text, which the JSON and XML forms must still write as their names.
            std::string name = ToUtf8(mRandom.Text());
            // A zero byte would end the SQL text, and a quote would end the quoted name. All other
            // characters stay, among them those that JSON and XML have to escape or replace.
            std::erase_if(name, [](char inByte) { return inByte == 0 || inByte == '"'; });
            if (name.empty() || name.find_first_not_of(' ') == std::string::npos) {
                // Stands in for a name that is empty or all blanks. It begins with a digit and
                // holds a blank, neither of which fits an XML element's name as it is.
                name = "1st x";
            }
            return {"SELECT ?, ? AS \"" + name + "\", ?",
                    {mRandom.Value(), mRandom.Value(), mRandom.Value()}};
        }
        case 6:
            return {"SELECT s, b, a FROM t WHERE s = ? OR b = ? OR a IS ? ORDER BY id",
                    {mRandom.Value(), mRandom.Value(), mRandom.Value()}};
        default: return {"SELECT CAST(s AS BLOB), CAST(b AS TEXT), n || '', -r FROM t ORDER BY id", {}};
    }
}

// Moves a cursor at random and follows it with a plain number, position: 0 before the first row,
// then 1 to count. After each move the answer, the current record and the row's cells are compared
// with what that number says.
void GeneratedBridgeTest::MoveClientCursor() {
    const auto [sql, binds] = Query();
    Step("client-side cursor over " + sql);
    const Outcome oracle = RunOracle(sql, binds);
    const auto statement = Prepared(*mBridge, sql, binds);
    smart_ptr<I_SqliteCursor> cursor;
    try {
        // A client-side cursor reads all the rows here, so a failure at any row comes from this
        // call and there is no cursor to move.
        cursor = statement->SqlSelect(1);
    } catch (const xException& error) {
        EXPECT_EQ(MessageOf(error), oracle.mError) << mStep;
        mBridge->RemoveStatement(statement);
        return;
    }
    // Reaching this line means that all rows were read without an error, so the oracle must have
    // none either.
    ASSERT_EQ(oracle.mError, "") << mStep << ": our cursor read every row";
    ASSERT_TRUE(cursor);
    const auto count = static_cast<std::uint32_t>(oracle.mRows.size());
    EXPECT_EQ(cursor->get_RecordCount(), count) << mStep;
    ASSERT_EQ(cursor->get_ColumnCount(), oracle.mNames.size()) << mStep;
    ExpectColumns(*cursor, oracle);
    std::uint32_t position = 0;
    // Values that the host keeps while the cursor moves on, with the cells that they are of.
    std::vector<std::pair<smart_ptr<I_Value>, Cell>> held;
    const auto moves = 5 + mRandom.Below(30);
    for (std::uint64_t move = 0; move < moves; ++move) {
        bool moved = false;
        bool expectMoved = false;
        switch (mRandom.Below(6)) {
            case 0:
                moved = cursor->NextRecord();
                expectMoved = position < count;
                // Adds 1 or 0. At the last row NextRecord gives false and the cursor stays there:
                // with 5 rows, position 5 remains 5.
                position += expectMoved;
                break;
            case 1:
                moved = cursor->PrevRecord();
                // PrevRecord does not lead back before the first row: at position 1 it gives false
                // and the position stays 1.
                expectMoved = position > 1;
                position -= expectMoved;
                break;
            case 2:
                moved = cursor->FirstRecord();
                expectMoved = count > 0;
                position = expectMoved ? 1 : position;
                break;
            case 3:
                moved = cursor->LastRecord();
                expectMoved = count > 0;
                // With no rows this is 0, where the position already was.
                position = count;
                break;
            default: {
                // From 0 to count + 1, so that both the target before the first row and the one
                // after the last are tried. Both are refused and leave the cursor where it is.
                const auto target = static_cast<std::uint32_t>(mRandom.Below(count + 2));
                moved = cursor->put_CurrentRecord(target);
                expectMoved = target >= 1 && target <= count;
                position = expectMoved ? target : position;
                break;
            }
        }
        EXPECT_EQ(moved, expectMoved) << mStep << ", move " << move;
        // Fatal, because the rows of the oracle are indexed by position below.
        ASSERT_EQ(cursor->get_CurrentRecord(), position) << mStep << ", move " << move;
        // Before the first row there are no values, and reading one has to be an error. As the
        // moves never return to 0, this happens only until the first one that succeeds.
        if (position == 0) {
            EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "No current record.", cursor->get_Value(0));
            continue;
        }
        // One row is compared, the oracle's at position - 1, as positions count from 1. The last
        // argument allows for fewer rows than the oracle has.
        ExpectRows(oracle, {RowOf(*cursor)}, position - 1, "row after move " + std::to_string(move), false);
        if (mRandom.Chance(20)) {
            const auto column = static_cast<std::uint32_t>(mRandom.Below(cursor->get_ColumnCount()));
            held.emplace_back(cursor->get_Value(column), oracle.mRows[position - 1][column]);
        }
    }
    ExpectHeld(held);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "inColumnIndex is out of bound",
                        cursor->get_Value(cursor->get_ColumnCount()));
    if (mRandom.Chance(30)) {
        // The rows that the host takes whole are those that it moved over.
        const smart_ptr<SqliteRows> storage = GetSqliteClientCursorStorage(cursor);
        CellRows rows;
        for (const auto& values : *storage) {
            auto& row = rows.emplace_back();
            for (const auto& value : *values) {
                row.push_back(CellOf(value));
            }
        }
        ExpectRows(oracle, rows, 0, "the cursor's storage");
    } else if (mRandom.Chance(50)) {
        // The text forms read the rows after the current one.
        const bool asXml = mRandom.Chance(40);
        mStep += std::string("; as ") + (asXml ? "XML" : "JSON") + " from row " + std::to_string(position);
        // position is also the number of rows already passed. With 10 rows and the cursor on the
        // third, the text has to hold the 7 rows from the fourth on.
        ExpectText(oracle, position, asXml,
                   [&] { return asXml ? CursorToXML(cursor) : CursorToJSON(cursor); });
    }
    // The cursor is let go before its statement is removed.
    cursor = nullptr;
    mBridge->RemoveStatement(statement);
}

// A server-side cursor steps the statement as it moves, so a failing query gives its first rows
// and then throws from NextRecord. The statement is run one to three times, with old or new binds,
// and each pass has to begin at the first row again.
void GeneratedBridgeTest::ReadServerCursor() {
    auto [sql, binds] = Query();
    Step("server-side cursor over " + sql);
    Outcome oracle = RunOracle(sql, binds);
    const auto statement = Prepared(*mBridge, sql, binds);
    const auto passes = 1 + mRandom.Below(3);
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        if (pass > 0 && !binds.empty() && mRandom.Chance(50)) {
            // The next run takes new values for the same query.
            for (int tries = 0; tries < 50; ++tries) {
                auto [other, otherBinds] = Query();
                if (other == sql) {
                    binds = std::move(otherBinds);
                    break;
                }
            }
            mStep += "; bound again";
            for (std::size_t i = 0; i < binds.size(); ++i) {
                BindBridge(*statement, static_cast<std::uint32_t>(i), binds[i]);
                mStep += " " + Describe(binds[i]);
            }
            // New binds change the rows and perhaps the failure, so the oracle's outcome is taken
            // anew before the pass.
            oracle = RunOracle(sql, binds);
        }
        smart_ptr<I_SqliteCursor> cursor = statement->SqlSelect(2);
        ASSERT_TRUE(cursor);
        ExpectColumns(*cursor, oracle);
        if (mRandom.Chance(20)) {
            EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "No current record.", cursor->get_Value(0));
        }
        // A second pass stops early now and then, and the statement runs again from its first row.
        const std::size_t stop =
            pass + 1 < passes ? mRandom.Below(oracle.mRows.size() + 1) : oracle.mRows.size();
        CellRows rows;
        std::vector<std::pair<smart_ptr<I_Value>, Cell>> held;
        std::string error;
        try {
            // The count is tested first, so that a pass that stops early does not move the cursor
            // one row further than it reads.
            while (rows.size() < stop && cursor->NextRecord()) {
                rows.push_back(RowOf(*cursor));
                if (mRandom.Chance(20)) {
                    const auto column = static_cast<std::uint32_t>(mRandom.Below(cursor->get_ColumnCount()));
                    held.emplace_back(cursor->get_Value(column), rows.back()[column]);
                }
            }
            // The oracle's rows end before a failing row, so this extra move is where the bridge
            // has to throw the same error. In a query without a failure it has to give false.
            if (stop == oracle.mRows.size() && cursor->NextRecord()) {
                ADD_FAILURE() << mStep << ": a row past the last";
            }
        } catch (const xException& failure) {
            error = MessageOf(failure);
        }
        // A pass that stopped early may not have reached the failing row, so it says nothing about
        // the error.
        if (stop == oracle.mRows.size()) {
            EXPECT_EQ(error, oracle.mError) << mStep;
        }
        ExpectRows(oracle, rows, 0, "pass " + std::to_string(pass), stop == oracle.mRows.size());
        ExpectHeld(held);
        if (mRandom.Chance(20)) {
            EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr,
                                "PrevRecord() is not supported for server-side cursors",
                                cursor->PrevRecord());
        }
    }
    mBridge->RemoveStatement(statement);
}

/// The text as the XML forms write it: XML 1.0 cannot hold most control characters, nor U+FFFE and U+FFFF.
std::u16string XmlReadable(std::u16string inText) {
    // Works on UTF-16 units and replaces one by one, so the length stays the same. Tab, line feed
    // and carriage return are allowed in XML and stay. Surrogate halves lie below 0xFFFE and are
    // left alone, so characters beyond U+FFFF stay whole.
    for (char16_t& unit : inText) {
        if ((unit < u' ' && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit >= 0xFFFE) {
            unit = u'\uFFFD';
        }
    }
    return inText;
}

/// The text of the value that the XML form writes for a cell.
std::u16string XmlFormOf(const Cell& inCell) {
    // NULL stands without quotes while texts have them, so the text 'NULL' is written as "NULL" in
    // quotes and the two can be told apart. BLOBs are hexadecimal in quotes and integers are
    // quoted as well.
    switch (inCell.mType) {
        case SQLITE_NULL: return u"NULL";
        case SQLITE_BLOB: {
            const std::string hex = bridge::Hex(inCell.mBytes);
            return u"\"" + std::u16string(hex.begin(), hex.end()) + u"\"";
        }
        case SQLITE_INTEGER: {
            const std::string number = std::to_string(inCell.mInteger);
            return u"\"" + std::u16string(number.begin(), number.end()) + u"\"";
        }
        case SQLITE_FLOAT: return u"";  // compared as a number
        default: return u"\"" + XmlReadable(inCell.mText) + u"\"";
    }
}

/// The content of each column element of each ROW of the XML form.
struct XmlRows {
    // Filled by the parser's callbacks as they come: a ROW element opens a new row, and the
    // elements that close within it add their texts in order.
    std::vector<std::vector<std::u16string>> mRows;
    std::vector<std::u16string> mFields;
    // The number of elements open at the moment: Start raises it and End lowers it.
    int mDepth = 0;
    std::u16string mText;

    static void Start(void* inData, const XML_Char* inName, const XML_Char** inAttributes) {
        auto& self = *static_cast<XmlRows*>(inData);
        // XML_UNICODE makes expat hand over UTF-16 units, which are read here as char16_t.
        const std::u16string_view name(reinterpret_cast<const char16_t*>(inName));
        ++self.mDepth;
        if (name == u"ROW") {
            self.mRows.emplace_back();
        } else if (name == u"field" && inAttributes[0]) {
            // expat gives the attributes as names and values in turn, ended by a null pointer.
            // Entry 1 is therefore the value of the first attribute, which has to be the column's
            // name.
            self.mFields.emplace_back(reinterpret_cast<const char16_t*>(inAttributes[1]));
        }
        // Drops the blanks and line breaks between tags, so that a column's text begins at its own
        // start tag.
        self.mText.clear();
    }
    static void End(void* inData, const XML_Char*) {
        auto& self = *static_cast<XmlRows*>(inData);
        // Checked before the depth is lowered, so the closing element itself is counted. An
        // element at depth 4 is taken as a column of the latest ROW, so the test depends on this
        // nesting of the XML form.
        if (self.mDepth == 4) {
            self.mRows.back().push_back(self.mText);
        }
        --self.mDepth;
        self.mText.clear();
    }
    static void Text(void* inData, const XML_Char* inText, int inLength) {
        // expat may give the text of one element in several calls, for instance around an entity,
        // so the parts are appended. They have no terminator and come with a length in units.
        static_cast<XmlRows*>(inData)->mText.append(reinterpret_cast<const char16_t*>(inText),
                                                    static_cast<std::size_t>(inLength));
    }
};

// Takes the whole result of a query as text, by one of three ways: XML from a cursor, JSON from a
// cursor, or the statement's own JSON, which selects by itself.
void GeneratedBridgeTest::WriteText() {
    const auto [sql, binds] = Query();
    Step("text forms of " + sql);
    const Outcome oracle = RunOracle(sql, binds);
    const auto statement = Prepared(*mBridge, sql, binds);
    const bool asXml = mRandom.Chance(40);
    const bool ownSelect = !asXml && mRandom.Chance(30);
    const std::int32_t location = mRandom.Chance(50) ? 1 : 2;
    smart_ptr<I_SqliteCursor> cursor;
    // The select runs inside the function, so that ExpectText catches a failure wherever it comes
    // up: at the select for a client-side cursor, or amid the rows for a server-side one.
    ExpectText(oracle, 0, asXml, [&] {
        if (ownSelect) {
            return statement->SqlSelectAsJSON();
        }
        // Kept in the variable outside, so the cursor lives on until it is let go before the
        // statement is removed.
        cursor = statement->SqlSelect(location);
        return asXml ? CursorToXML(cursor) : CursorToJSON(cursor);
    });
    cursor = nullptr;
    mBridge->RemoveStatement(statement);
}

void GeneratedBridgeTest::ExpectText(const Outcome& inOracle, std::size_t inFirst, bool inXml,
                                     const std::function<String()>& inWrite) {
    String text;
    std::string error;
    try {
        text = inWrite();
    } catch (const xException& failure) {
        error = MessageOf(failure);
    }
    EXPECT_EQ(error, inOracle.mError) << mStep;
    // When either side failed there is no text worth comparing; the check above has already
    // reported a difference between the two.
    if (!error.empty() || !inOracle.mError.empty()) {
        return;
    }
    if (inXml) {
        XmlRows rows;
        // An encoding given here overrides the one that the document declares, and the bytes
        // parsed below come from toUtf8.
        XML_Parser parser = XML_ParserCreate(reinterpret_cast<const XML_Char*>(u"UTF-8"));
        XML_SetUserData(parser, &rows);
        XML_SetElementHandler(parser, &XmlRows::Start, &XmlRows::End);
        XML_SetCharacterDataHandler(parser, &XmlRows::Text);
        const std::string bytes = text.toUtf8();
        // The last argument says that this is all of the document, so an element left open is an
        // error too. A parser error is reported with its line and the start of the text.
        EXPECT_EQ(XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1), XML_STATUS_OK)
            << mStep << ": " << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
            << XML_GetCurrentLineNumber(parser) << ": " << bytes.substr(0, 2000);
        // Freed before the assertions below, which leave the method when they fail.
        XML_ParserFree(parser);
        ASSERT_EQ(rows.mFields.size(), inOracle.mNames.size()) << mStep;
        for (std::size_t column = 0; column < rows.mFields.size(); ++column) {
            // Names stand in an attribute under the same limits as texts, so the expected name
            // goes through the same replacement.
            EXPECT_EQ(rows.mFields[column], XmlReadable(Utf16(inOracle.mNames[column]))) << mStep;
        }
        ASSERT_EQ(rows.mRows.size(), inOracle.mRows.size() - inFirst) << mStep;
        for (std::size_t row = 0; row < rows.mRows.size(); ++row) {
            const auto& want = inOracle.mRows[inFirst + row];
            ASSERT_EQ(rows.mRows[row].size(), want.size()) << mStep;
            for (std::size_t column = 0; column < want.size(); ++column) {
                const std::u16string& got = rows.mRows[row][column];
                if (want[column].mType == SQLITE_FLOAT) {
                    // Reals are compared as numbers and not by their digits, as several texts can
                    // stand for one double. The + 1 skips the opening quote, and strtod stops at
                    // the closing one.
                    const std::string number = ToUtf8(got);
                    const double real = std::strtod(number.c_str() + 1, nullptr);
                    EXPECT_TRUE(real == want[column].mReal || (real == 0 && want[column].mReal == 0))
                        << mStep << ": XML row " << row + 1 << " column " << column << ": " << number
                        << " for " << Describe(want[column]);
                    continue;
                }
                EXPECT_EQ(ToUtf8(got), ToUtf8(XmlFormOf(want[column])))
                    << mStep << ": XML row " << row + 1 << " column " << column << " for "
                    << Describe(want[column]);
            }
        }
        return;
    }
    // With false for exceptions a text that is no JSON gives a discarded document instead of an
    // exception, so the failure below can show its beginning.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text.toUtf8(), nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << mStep << ": " << text.toUtf8().substr(0, 400);
    if (inOracle.mNames.empty()) {
        // A statement without result columns has no fields to write, and its text is an empty
        // object.
        EXPECT_EQ(text.toUtf8(), "{}") << mStep;
        return;
    }
    ASSERT_EQ(document["fields"].size(), inOracle.mNames.size()) << mStep;
    for (std::size_t column = 0; column < inOracle.mNames.size(); ++column) {
        EXPECT_EQ(document["fields"][column].get<std::string>(), inOracle.mNames[column]) << mStep;
    }
    const std::size_t expected = inOracle.mRows.size() - inFirst;
    // Without a row after inFirst the member "records" has to be missing, not to be an empty
    // array.
    ASSERT_EQ(document.contains("records"), expected > 0) << mStep;
    if (expected == 0) {
        return;
    }
    const auto& records = document["records"];
    ASSERT_EQ(records.size(), expected) << mStep;
    for (std::size_t row = 0; row < expected; ++row) {
        const auto& want = inOracle.mRows[inFirst + row];
        for (std::size_t column = 0; column < want.size(); ++column) {
            const auto& got = records[row][column];
            const Cell& cell = want[column];
            const std::string where = mStep + ": JSON row " + std::to_string(row + 1) + " column " +
                                      std::to_string(column) + " for " + Describe(cell) + ": " + got.dump();
            switch (cell.mType) {
                case SQLITE_NULL: EXPECT_TRUE(got.is_null()) << where; break;
                case SQLITE_INTEGER:
                    EXPECT_TRUE(got.is_number_integer() && got.get<std::int64_t>() == cell.mInteger) << where;
                    break;
                case SQLITE_FLOAT:
                    if (!std::isfinite(cell.mReal)) {
                        EXPECT_TRUE(got.is_null()) << where;
                    } else {
                        // Any JSON number will do, since a real with a whole value may be written
                        // without a fraction: 2 stands for 2.0. The parsed double has to be equal,
                        // so no digits may be lost.
                        EXPECT_TRUE(got.is_number() && got.get<double>() == cell.mReal) << where;
                    }
                    break;
                case SQLITE_TEXT:
                    EXPECT_TRUE(got.is_string() && got.get<std::string>() == ToUtf8(cell.mText)) << where;
                    break;
                default: {
                    const String base64 = DataToBase64(cell.mBytes.data(), cell.mBytes.size());
                    EXPECT_TRUE(got.is_string() && got.get<std::string>() == base64.toUtf8()) << where;
                    break;
                }
            }
        }
    }
}

// Opens one cell of column b as a BLOB handle on each side and reads, writes and moves the two
// alike. Ranges outside the value, a read-only handle and a row changed under the handle are all
// meant to fail, with SQLite's message on both sides.
void GeneratedBridgeTest::UseBlobCell() {
    const Outcome candidates = RunOracle("SELECT id FROM t WHERE typeof(b) = 'blob' ORDER BY id", {});
    // Mostly a row whose b is a BLOB. Now and then it is any row or none, where the cell can be of
    // another type or missing and the open fails on both sides.
    std::int64_t row = candidates.mRows.empty() || mRandom.Chance(10)
                           ? SomeRowID()
                           : candidates.mRows[mRandom.Below(candidates.mRows.size())][0].mInteger;
    const bool writable = mRandom.Chance(60);
    Step("BLOB cell of row " + std::to_string(row) + (writable ? ", writable" : ""));
    sqlite3_blob* oracle = nullptr;
    const int opened = sqlite3_blob_open(mOracle, "main", "t", "b", row, writable, &oracle);
    const std::string expected = opened == SQLITE_OK ? "" : sqlite3_errmsg(mOracle);
    if (opened != SQLITE_OK) {
        sqlite3_blob_close(oracle);
        // From here on a null pointer is the sign that the open failed. Closing a null handle does
        // nothing.
        oracle = nullptr;
    }
    smart_ptr<I_SqliteBLOB> blob;
    std::string got;
    try {
        blob = mBridge->OpenBLOB(u"t", u"b", row, writable);
    } catch (const xException& error) {
        got = MessageOf(error);
    }
    ASSERT_EQ(got, expected) << mStep;
    // The messages were equal, so both sides refused and there is no handle to go on with.
    if (!oracle) {
        EXPECT_FALSE(blob);
        return;
    }
    const auto steps = 3 + mRandom.Below(12);
    for (std::uint64_t step = 0; step < steps; ++step) {
        // Asked again at each step, as a move to another row changes the size.
        const int size = sqlite3_blob_bytes(oracle);
        ASSERT_EQ(blob->get_Size(), size) << mStep;
        // Pieces across the value, some of them past its end or before its start.
        const auto piece = [&](int& outCount, int& outOffset) {
            outOffset = mRandom.Chance(90)
                            ? static_cast<int>(mRandom.Below(static_cast<std::uint64_t>(size) + 1))
                            : static_cast<int>(mRandom.Between(-3, size + 3));
            outCount = mRandom.Chance(90)
                           ? static_cast<int>(
                                 mRandom.Below(static_cast<std::uint64_t>(size - std::max(outOffset, 0)) + 1))
                           : static_cast<int>(mRandom.Between(-2, size + 3));
        };
        int count = 0;
        int offset = 0;
        piece(count, offset);
        const auto kind = mRandom.Below(10);
        std::string want;
        got.clear();
        if (kind < 5) {
            mStep += "; read " + std::to_string(count) + " at " + std::to_string(offset);
            // One byte more than asked for, so there is a buffer to point at for a count of zero
            // or less.
            std::vector<std::uint8_t> mine(static_cast<std::size_t>(std::max(count, 0)) + 1);
            std::vector<std::uint8_t> theirs(mine.size());
            if (sqlite3_blob_read(oracle, theirs.data(), count, offset) != SQLITE_OK) {
                want = sqlite3_errmsg(mOracle);
            }
            try {
                blob->Read(mine.data(), count, offset);
            } catch (const xException& error) {
                got = MessageOf(error);
            }
            EXPECT_EQ(got, want) << mStep;
            if (want.empty()) {
                // Both buffers start as zeros and are compared whole, the spare byte included, so
                // a read of one byte too many shows as well.
                EXPECT_TRUE(mine == theirs) << mStep;
            }
        } else if (kind < 8) {
            mStep += "; write " + std::to_string(count) + " at " + std::to_string(offset);
            // One byte throughout, which this build fills fast, marked at each page.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(count, 0)) + 1,
                                            static_cast<std::uint8_t>(mRandom.Below(256)));
            // 4093 is a little less than 4096, so the marks shift by three bytes from one stretch
            // of 4096 to the next, and they hold the stretch's number: i = 8186 is marked 1 and i
            // = 12279 is marked 2. A part written to the wrong place then shows when the table is
            // compared.
            for (std::size_t i = 0; i < bytes.size(); i += 4093) {
                bytes[i] = static_cast<std::uint8_t>(i >> 12);
            }
            // The handle may be read-only, and then both sides have to refuse the write with the
            // same message.
            if (sqlite3_blob_write(oracle, bytes.data(), count, offset) != SQLITE_OK) {
                want = sqlite3_errmsg(mOracle);
            }
            try {
                blob->Write(bytes.data(), count, offset);
            } catch (const xException& error) {
                got = MessageOf(error);
            }
            EXPECT_EQ(got, want) << mStep;
        } else if (kind == 8) {
            const std::int64_t other = SomeRowID();
            mStep += "; move to " + std::to_string(other);
            if (sqlite3_blob_reopen(oracle, other) != SQLITE_OK) {
                want = sqlite3_errmsg(mOracle);
            }
            try {
                blob->Reopen(other);
            } catch (const xException& error) {
                got = MessageOf(error);
            }
            // SQLite sets no text of its own for a handle that a change of its row ended: the connection's
            // last one stands, which differs as the oracle's own queries ran in between.
            if (want != "not an error" || got.empty()) {
                EXPECT_EQ(got, want) << mStep;
            }
            if (!want.empty()) {
                break;  // SQLite refuses the handle until it moves again.
            }
            // Followed so that a later UPDATE aims at the row under the handle and not at the one
            // it was opened on.
            row = other;
            EXPECT_EQ(blob->get_RowID(), row) << mStep;
        } else {
            // A change of the row under the handle, which SQLite then refuses.
            const std::string update = "UPDATE t SET c = c WHERE id = " + std::to_string(row);
            mStep += "; " + update;
            mBridge->SqlExecute(String(update));
            sqlite3_exec(mOracle, update.c_str(), nullptr, nullptr, nullptr);
        }
    }
    // sqlite3_blob_close releases the handle even when it returns an error, so the oracle closes
    // once whatever the outcome.
    const std::string closing = sqlite3_blob_close(oracle) == SQLITE_OK ? "" : sqlite3_errmsg(mOracle);
    got.clear();
    try {
        mBridge->CloseBLOB(blob);
    } catch (const xException& error) {
        got = MessageOf(error);
        mStep += "; closed again";
        // When the first close reports an error, a second one has to go through: an exception from
        // this call would end the test.
        mBridge->CloseBLOB(blob);
    }
    EXPECT_EQ(got, closing) << mStep << "; close";
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteBLOB is not open", blob->get_Size());
}

// Takes a backup through the bridge while the file may be open in a second object and a cursor may
// stand amid its rows, and then reads the copy with SQLite alone. ExpectSameTable checks
// afterwards that the original is still as it was.
void GeneratedBridgeTest::BackUpInUse() {
    const bool other = mRandom.Chance(50);
    const bool reading = mRandom.Chance(50);
    Step(std::string("backup") + (other ? " beside another object on the file" : "") +
         (reading ? " amid a cursor's rows" : ""));
    smart_ptr<I_SqliteDatabase> second;
    if (other) {
        second = MakeDatabase("bridge.sqlite", false);
        second->Open();
    }
    smart_ptr<I_SqliteStatement> statement;
    smart_ptr<I_SqliteCursor> cursor;
    if (reading) {
        // The reader can be on the connection that makes the backup or, when there is one, on the
        // second.
        statement = Prepared(other && mRandom.Chance(50) ? *second : *mBridge, "SELECT id FROM t", {});
        cursor = statement->SqlSelect(2);
        cursor->NextRecord();
    }
    // Clears the backups of earlier steps, so the search below can only find the file that this
    // one makes.
    std::filesystem::remove_all(mFolder.PathOf("Backup"));
    mBridge->Backup(nullptr);
    std::filesystem::path copy;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder.PathOf("Backup"))) {
        // Searched by file name at any depth, so the test does not depend on how the folders below
        // "Backup" are named.
        if (entry.path().filename() == "bridge.sqlite") {
            copy = entry.path();
        }
    }
    ASSERT_FALSE(copy.empty()) << mStep;
    sqlite3* backup = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &backup), SQLITE_OK);
    // RunOracle reads from mOracle, so the backup takes its place for one query. The second swap
    // must follow whatever the query gives, as the copy is closed right after it and the later
    // steps need the oracle's own connection.
    std::swap(backup, mOracle);
    const Outcome copied = RunOracle("SELECT id, i, r, s, b, n, a, u, c FROM t ORDER BY id", {});
    std::swap(backup, mOracle);
    sqlite3_close(backup);
    const Outcome oracle = RunOracle("SELECT id, i, r, s, b, n, a, u, c FROM t ORDER BY id", {});
    ExpectRows(oracle, copied.mRows, 0, "the backup");
    // Let go from the inside out: the cursor, its statement, then the second database that the
    // statement may belong to.
    cursor = nullptr;
    statement = nullptr;
    second = nullptr;
}

// Closes and opens both sides in the middle of a run, so that the steps after it work on what has
// reached the files and on new connections.
void GeneratedBridgeTest::Reopen() {
    Step("reopen");
    // What the host still holds of the connection is of no use after it closes.
    const auto statement = Prepared(*mBridge, "SELECT id FROM t", {});
    const auto cursor = statement->SqlSelect(mRandom.Chance(50) ? 1 : 2);
    mBridge->Close();
    // Objects that outlive the connection have to refuse with an error of their own rather than
    // reach into a closed one. Both are kept on purpose until after the close.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteDatabase is invalid", statement->SqlSelect(1));
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteCursor is invalid", cursor->NextRecord());
    mBridge->Open();
    // A new connection starts with a change count and a last RowID of 0. The oracle is opened
    // again as well, so that the counts of both sides start afresh together.
    sqlite3_close(mOracle);
    ASSERT_EQ(sqlite3_open(mFolder.PathOf("oracle.sqlite").c_str(), &mOracle), SQLITE_OK);
}

TEST_P(GeneratedBridgeTest, EveryValueCountAndErrorIsSqlites) {
    // 15 to 39 steps for each seed.
    const auto steps = 15 + mRandom.Below(25);
    // A failed assertion leaves only the step method that it stands in, so the loop has to ask
    // whether one failed before it goes on.
    for (std::uint64_t step = 0; step < steps && !HasFatalFailure(); ++step) {
        switch (mRandom.Below(12)) {
            case 0:
            // Two of the twelve numbers lead here, so plain inserts come twice as often as each
            // other step and keep the table filled.
            case 1: InsertByPositions(); break;
            case 2: InsertByValueArrays(); break;
            case 3: RunBatch(); break;
            case 4: RunScript(); break;
            case 5: MoveClientCursor(); break;
            case 6: ReadServerCursor(); break;
            case 7: WriteText(); break;
            case 8: UseBlobCell(); break;
            case 9: BackUpInUse(); break;
            case 10: Reopen(); break;
            default: RunQueries(); break;
        }
        // After a fatal failure one side may have done more than the other, and comparing the
        // tables would only add follow-up messages.
        if (HasFatalFailure()) {
            break;
        }
        ExpectSameTable();
    }
}

std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_BRIDGE_SEEDS", 1, 6);
}

// Each seed becomes a test of its own, with its own files, and can be run and reported apart from
// the others.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedBridgeTest, testing::ValuesIn(SeedsToRun()));

}  // namespace
}  // namespace ork::test
