/*
 * Runs one seeded random sequence of steps against three things at once: the engine, a SQLite
 * database and the map mRecords, which is the model. RunSeed fills the table and then draws
 * queries, changes, cursor walks and schema changes, all of them from the one generator, so a seed
 * repeats its run. A change goes first to the engine, and if its answer fits the prediction, to
 * mRecords and from there by WriteToSqlite to SQLite; that order keeps the queries' expected
 * answers right. One cursor may stay open in mHeld while later steps run, and its CursorModel is
 * told of records that go or come meanwhile. Mismatches are counted by kind and the run goes on,
 * with CheckTable taking over what the engine stores so that later steps start from agreement.
 */
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <set>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Engine/CursorGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

// Prepared statements with bind values in every place that takes them, run many times with values of every
// type and at their edges, across changes of the schema under them, and cursors of every kind moved every
// way over their rows. Queries are compared with SQLite's answers, changes and what a cursor reads with a
// model of the table.
//
// QUILLFERN_CURSOR_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default;
// QUILLFERN_CURSOR_TRACE=1 writes every step to the error stream.

namespace ork::test {
namespace {

using namespace zsql;
using EType = BoundValue::EType;
using EKind = CursorColumn::EKind;
using EAction = CursorStatement::EAction;
using Record = std::array<Cell, std::size(kCursorColumns)>;

// Steps that RunSeed takes after the first rows are in; those rows are inserted while mStep is
// still 0.
constexpr int kSteps = 400;
// Mismatches reported as test failures in one run. Those beyond it are still counted in
// mMismatches and show in the tally at the end.
constexpr std::size_t kMostReported = 12;

// Builds a value object of the same type as the bound value, so that a kLong and a kLLong of the
// same number reach the engine as different types.
smart_ptr<I_Value> ValueOf(const BoundValue& inValue) {
    smart_ptr<I_Value> value;
    switch (inValue.type) {
        case EType::kNull:
            // A NULL needs an object of some type to carry it, so a 64-bit zero is made first and
            // then marked as NULL.
            value = CreateValueLLong(0);
            value->put_IsNull(true);
            break;
        case EType::kLong:
            value = CreateValue(EValueType::kLong);
            value->put_LLong(inValue.integer);
            break;
        case EType::kLLong: value = CreateValueLLong(inValue.integer); break;
        case EType::kULLong:
            value = CreateValue(EValueType::kULLong);
            value->put_ULLong(inValue.unsignedInteger);
            break;
        case EType::kDouble: value = CreateValueDouble(inValue.real); break;
        case EType::kString: value = CreateValueString(String(inValue.text)); break;
    }
    return value;
}

/// A cell as both dialects write it, for the messages.
std::string TextOf(const Cell& inCell) {
    // An empty cell is the model's NULL. It must be handled first, since the lines below look
    // inside the cell.
    if (!inCell) {
        return "NULL";
    }
    if (const auto* integer = std::get_if<std::int64_t>(&*inCell)) {
        return std::to_string(*integer);
    }
    if (const auto* real = std::get_if<double>(&*inCell)) {
        // The shortest exact form of a double takes at most 24 characters, so 32 are enough.
        // to_chars writes no closing zero, which is why the string is built from the start of the
        // buffer and the returned end.
        char buffer[32];
        return {buffer, std::to_chars(buffer, buffer + sizeof buffer, *real).ptr};
    }
    const std::string& text = std::get<std::string>(*inCell);
    // A text of more than 40 bytes is shown by its first 20 and its length: one of 500 bytes ends
    // in "...(500)".
    return text.size() > 40 ? text.substr(0, 20) + "...(" + std::to_string(text.size()) + ")" : text;
}

/// Numbers compare by value, as SQLite writes fifteen digits and ours a FLOAT's seven; texts exactly.
bool SameAnswer(const std::string& inOurs, const std::string& inTheirs) {
    // Settles equal texts and two NULLs, which are not numbers and would fail the parse below.
    if (inOurs == inTheirs) {
        return true;
    }
    char* oursEnd = nullptr;
    char* theirsEnd = nullptr;
    const double ours = std::strtod(inOurs.c_str(), &oursEnd);
    const double theirs = std::strtod(inTheirs.c_str(), &theirsEnd);
    // Both must be numbers to their last character, so "12a" does not equal "12". The checks for
    // empty texts are needed because strtod reads nothing from one and leaves its end on the
    // closing zero, which would make "" equal to "0".
    if (inOurs.empty() || inTheirs.empty() || *oursEnd != 0 || *theirsEnd != 0) {
        return false;
    }
    // A FLOAT is written with the digits of a float; the model checks every value exactly.
    return ours == theirs || std::fabs(ours - theirs) <= 1e-6 * std::max(std::fabs(ours), std::fabs(theirs));
}

// Rows are compared by their place, so the same rows in another order count as a difference.
bool SameRows(const Rows& inOurs, const Rows& inTheirs) {
    if (inOurs.size() != inTheirs.size()) {
        return false;
    }
    for (std::size_t row = 0; row < inOurs.size(); ++row) {
        if (inOurs[row].size() != inTheirs[row].size()) {
            return false;
        }
        for (std::size_t column = 0; column < inOurs[row].size(); ++column) {
            if (!SameAnswer(inOurs[row][column], inTheirs[row][column])) {
                return false;
            }
        }
    }
    return true;
}

std::string RowText(const Rows& inRows, std::size_t inAt) {
    // Differ asks for the row of the first difference and the one after it without looking at the
    // size, and relies on this answer past the end.
    if (inAt >= inRows.size()) {
        return "no row";
    }
    std::string text = "(";
    for (const std::string& value : inRows[inAt]) {
        text += (value.size() > 30 ? value.substr(0, 15) + "..." : value) + ",";
    }
    return text + ")";
}

/// Both answers from their first difference.
std::string Differ(const Rows& inOurs, const Rows& inTheirs) {
    // Stops at the first differing row or at the end of the shorter answer. With three rows
    // against two that agree, it stops at 2: the message says row 3 and shows our row beside "no
    // row".
    std::size_t at = 0;
    while (at < inOurs.size() && at < inTheirs.size() && SameRows({inOurs[at]}, {inTheirs[at]})) {
        ++at;
    }
    return std::to_string(inOurs.size()) + " rows where SQLite gives " + std::to_string(inTheirs.size()) +
           "; at row " + std::to_string(at + 1) + " " + RowText(inOurs, at) + " " + RowText(inOurs, at + 1) +
           " where SQLite has " + RowText(inTheirs, at) + " " + RowText(inTheirs, at + 1);
}

std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_CURSOR_SEEDS", 5, 4);
}

/// Where a cursor stands, as the interface tells it: 0 before the first row, the row's number, or one past
/// the last row after a step beyond it.
struct CursorModel {
    std::vector<std::int64_t> ids;   ///< The records that the rows show, in their order.
    std::set<std::int64_t> deleted;  ///< Of those, the ones that another statement has deleted since.
    /// Of those deleted, the ones whose RecIDs a record added since may have taken: without locks, the
    /// cursor then shows that record in their place.
    std::set<std::int64_t> retaken;
    // Counted from 1, so the row's record is ids[position - 1]. With no rows, 1 already means past
    // the end.
    std::uint32_t position = 0;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(ids.size()); }
    // False for a cursor without rows, whatever the position, as no number is at least 1 and at
    // most 0. Callers ask this before they index ids.
    bool IsOnRow() const { return position >= 1 && position <= Count(); }
};

// The fixture of one seed. Code that alters mRecords must call WriteToSqlite for the record
// afterwards, or the next query is compared with a stale answer. The schema changes reach our
// table alone: SQLite's keeps its first shape, and mIndexes, mTextWidth and mHasExtraColumn
// remember what ours now has.
class GeneratedCursorsTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    /// Odd seeds, and every other seed of many rows, have a small cache, so that the pages of the records
    /// that a cursor shows go out and come back while it is open.
    GeneratedCursorsTest()
        : SqlTest(GetParam() % 2 == 1 || GetParam() % 16 == 0 ? 1024 * 1024
                                                              : StartedKernel::kDefaultCacheSize),
          mGenerator(GetParam()),
          mIsTracing(std::getenv("QUILLFERN_CURSOR_TRACE")) {
        Execute(kCreateCursorTable);
        mOracle.Run(kCreateSqliteCursorTable);
        // Makes LeadingNumber callable from SQLite's SQL. Equals calls the same function for a
        // text compared with a number, so the model and SQLite turn texts into numbers alike.
        sqlite3_create_function(
            mOracle.get(), "leading_number", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
            [](sqlite3_context* ioContext, int, sqlite3_value** inArguments) {
                // A NULL argument has no text: sqlite3_value_text would give a null pointer, so
                // NULL is answered before LeadingNumber runs.
                if (sqlite3_value_type(inArguments[0]) == SQLITE_NULL) {
                    sqlite3_result_null(ioContext);
                    return;
                }
                const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(inArguments[0]));
                sqlite3_result_double(ioContext, LeadingNumber(text));
            },
            nullptr, nullptr);
    }

    void RunSeed();

private:
    struct Bound {
        std::vector<BoundValue> values;  ///< One for each value that the statement binds.
    };

    // The step number in front is the one that failure messages carry, so a mismatch can be found
    // in the trace.
    void Trace(const std::string& inText) const {
        if (mIsTracing) {
            std::cerr << "[" << mStep << "] " << inText << '\n';
        }
    }
    void Mismatch(const std::string& inKind, const std::string& inText) {
        // Counted before the limit is looked at, so the tally is complete. ADD_FAILURE does not
        // end the test, and callers decide for themselves whether they can go on.
        ++mMismatches[inKind];
        if (mReported++ < kMostReported) {
            ADD_FAILURE() << "seed " << GetParam() << " step " << mStep << ": " << inKind << ": " << inText;
        }
    }

    Bound MakeBinds(const CursorStatement& inStatement);
    std::string DescribeBinds(const Bound& inBound) const;
    smart_ptr<I_SqlStatement> Prepared(std::size_t inIndex);
    void BindInto(I_SqlStatement& ioStatement, const Bound& inBound);
    smart_ptr<BindValues> BindValuesOf(const Bound& inBound) const;
    CursorOptions PickOptions();
    /// Options whose locks cannot conflict with those of an open cursor of inOpen.
    CursorOptions PickOptionsBeside(CursorOptions inOpen) {
        CursorOptions options = PickOptions();
        // If the open cursor holds locks, the new one takes none; if it holds none, the locks
        // drawn for the new one stay.
        if (inOpen.lockType != ELockType::kNoLocks) {
            options.lockType = ELockType::kNoLocks;
        }
        return options;
    }

    /// Runs the query through a prepared statement or as a text with bind values.
    smart_ptr<I_Cursor> RunOurs(std::size_t inIndex, const Bound& inBound, CursorOptions inOptions);
    Rows RunSqlite(const CursorStatement& inStatement, const Bound& inBound);

    /// A cursor being moved, and what the model says it shows.
    struct OpenWalk {
        // The place of its statement in CursorStatements(), which Move needs to run the same
        // statement again beside the cursor.
        std::size_t index = 0;
        Bound bound;
        CursorOptions options;
        std::string text;
        smart_ptr<I_Cursor> cursor;
        CursorModel model;
        std::string moves;  ///< What was done so far, for the messages.
        // Set once the cursor can no longer be followed, after a mismatch or on a deleted record.
        // Walk then does not keep it as held, and RunSeed lets a held one go.
        bool isOver = false;
    };

    void Query(std::size_t inIndex);
    void Change(std::size_t inIndex);
    void Walk();
    void Move(OpenWalk& w, int inMoves);
    // To be called after a successful insert. The model cannot tell which freed RecID a new record
    // takes, so it marks all the deleted ones: if the held cursor has lost records 5 and 9, one
    // insert puts both into retaken, and Move stops checking those rows.
    void RecordsAdded() {
        if (mHeld) {
            mHeld->model.retaken.insert(mHeld->model.deleted.begin(), mHeld->model.deleted.end());
        }
    }
    /// A record deleted: the cursors other than inBy that show it fail when they come to it.
    void Forget(std::int64_t inID, const OpenWalk* inBy) {
        // Removes the record from the model alone; the caller still has to call WriteToSqlite,
        // which then finds it gone and deletes it there too.
        mRecords.erase(inID);
        // The cursor in inBy is left out because its caller keeps its model itself: a delete
        // through the cursor takes the row out of ids, while one by another statement adds it to
        // deleted.
        if (mHeld && &*mHeld != inBy && std::ranges::find(mHeld->model.ids, inID) != mHeld->model.ids.end()) {
            mHeld->model.deleted.insert(inID);
            Trace("the held cursor's record " + std::to_string(inID) + " is deleted");
        }
    }
    void ChangeSchema();

    // The model
    std::vector<std::int64_t> Matching(int inColumn, const BoundValue& inValue) const;
    void WriteToSqlite(std::int64_t inID);
    Record ReadRecord(I_Cursor& inCursor) const;
    /// Compares what is stored with the model, and goes on from what is stored.
    void CheckTable(const std::string& inAfter, bool inIsReported = true);
    void Refill();
    /// Tries to drop the table while a cursor shows its records, which must be refused; answers whether it
    /// went.
    bool DropsUnderCursor(const std::string& inCursorText);
    /// Makes the table anew, as it was at the start, and fills it from the model.
    void MakeTableAgain();
    void CheckRow(I_Cursor& ioCursor, std::int64_t inID, const std::string& inWhere);

    /// The column as the table now has it: ALTER TABLE changes the width of s.
    CursorColumn Column(std::size_t inColumn) const {
        // A copy, since kCursorColumns keeps the width of the first table. StoredAs has to be
        // given this column, or the model would go by a width that the table no longer has.
        CursorColumn column = kCursorColumns[inColumn];
        if (column.width != 0) {
            column.width = mTextWidth;
        }
        return column;
    }
    void InsertBatch();
    /// Cuts the model's texts to the width of their column.
    void CutTexts() {
        // Column 4 is s. With the width at 20, a text of 30 bytes keeps its first 20; after a
        // widening nothing is longer than the column and nothing changes. Records that are cut are
        // written to SQLite as well.
        for (auto& [id, record] : mRecords) {
            if (record[4] && std::get<std::string>(*record[4]).size() > mTextWidth) {
                std::get<std::string>(*record[4]).resize(mTextWidth);
                WriteToSqlite(id);
            }
        }
    }

    // The source of the random choices in the steps. One more or one fewer draw shifts those that
    // follow, so an edit here gives the same seed a different run.
    CursorGenerator mGenerator;
    SqliteOracle mOracle;
    // The width of s in our table. MakeTableAgain sets it back to 20 together with the new table,
    // so this number and the one in kCreateCursorTable belong together.
    std::size_t mTextWidth = 20;
    // What the table should hold, by the record's id, which is also its first cell. The order of
    // the map is that of ORDER BY id, which CheckTable and the requery in Move rely on.
    std::map<std::int64_t, Record> mRecords;
    // By the place in CursorStatements(). They are kept when the table changes or is made again,
    // so that old statements meet a new schema, and are dropped only when the database is
    // reopened.
    std::map<std::size_t, smart_ptr<I_SqlStatement>> mPrepared;
    // Names of the indexes that the steps have created and not dropped, which decides whether the
    // next step creates or drops one. An index that the engine makes by itself is not in here.
    std::set<std::string> mIndexes;
    /// A cursor that stays open while other steps run.
    std::optional<OpenWalk> mHeld;
    // Whether the column extra exists. The model has no cell for it, and the SELECTs written here
    // name their columns, so its coming and going must not change what they read.
    bool mHasExtraColumn = false;
    // Set if the variable exists at all, whatever its value.
    bool mIsTracing;
    int mStep = 0;
    std::size_t mReported = 0;
    std::map<std::string, int> mMismatches;
};

GeneratedCursorsTest::Bound GeneratedCursorsTest::MakeBinds(const CursorStatement& inStatement) {
    Bound bound;
    // One value for each placeholder, in their order, drawn to suit the column that the
    // placeholder belongs to.
    for (const int column : inStatement.columns) {
        bound.values.push_back(mGenerator.ValueFor(column));
    }
    return bound;
}

std::string GeneratedCursorsTest::DescribeBinds(const Bound& inBound) const {
    std::string text = "[";
    for (const BoundValue& value : inBound.values) {
        text += (text.size() > 1 ? ", " : "") + value.Describe();
    }
    return text + "]";
}

smart_ptr<I_SqlStatement> GeneratedCursorsTest::Prepared(std::size_t inIndex) {
    // A reference into the map, so the statement made on first use stays there for later runs. The
    // caller gets a counted pointer of its own, which keeps the statement alive even after
    // mPrepared is cleared.
    smart_ptr<I_SqlStatement>& statement = mPrepared[inIndex];
    if (!statement) {
        statement = mSql->CreateSqlStatement(String(CursorStatements()[inIndex].ours));
    }
    return statement;
}

void GeneratedCursorsTest::BindInto(I_SqlStatement& ioStatement, const Bound& inBound) {
    // Some runs bind the whole row at once, the others value by value, in the value's own type or through
    // a value object.
    if (mGenerator.OneIn(5)) {
        // The values go in as one list in placeholder order. Either way the whole set of
        // placeholders is bound anew, so a reused statement does not run with values of its last
        // run.
        ioStatement.BindRow(BindValuesOf(inBound));
        return;
    }
    // Our positions count from 0, while SQLite's parameters in RunSqlite count from 1.
    for (std::uint32_t position = 0; position < inBound.values.size(); ++position) {
        const BoundValue& value = inBound.values[position];
        if (mGenerator.OneIn(4)) {
            ioStatement.BindValue(position, ValueOf(value));
            continue;
        }
        switch (value.type) {
            case EType::kNull: ioStatement.BindNull(position); break;
            case EType::kLong:
                // A value of type kLong must fit in 32 bits: the model and SQLite work with the
                // full integer, so a number cut here would reach the engine as another one.
                ioStatement.BindLong(position, static_cast<std::int32_t>(value.integer));
                break;
            case EType::kLLong: ioStatement.BindLLong(position, value.integer); break;
            case EType::kULLong: ioStatement.BindULLong(position, value.unsignedInteger); break;
            case EType::kDouble: ioStatement.BindDouble(position, value.real); break;
            case EType::kString: ioStatement.BindString(position, String(value.text)); break;
        }
    }
}

smart_ptr<BindValues> GeneratedCursorsTest::BindValuesOf(const Bound& inBound) const {
    auto values = MakeRef<BindValues>();
    for (const BoundValue& value : inBound.values) {
        values->AddItem(ValueOf(value));
    }
    return values;
}

CursorOptions GeneratedCursorsTest::PickOptions() {
    CursorOptions options;
    options.location = mGenerator.OneIn(2) ? ECursorLocation::kClientSide : ECursorLocation::kServerSide;
    // The third choice, kReadWrite, exists for server-side cursors alone; a client-side one draws
    // between no locks and kReadOnly.
    const int lock = mGenerator.Below(options.location == ECursorLocation::kServerSide ? 3 : 2);
    options.lockType = lock == 0   ? ELockType::kNoLocks
                       : lock == 1 ? ELockType::kReadOnly
                                   : ELockType::kReadWrite;
    options.direction = mGenerator.OneIn(2) ? ECursorDirection::kRandom : ECursorDirection::kForwardOnly;
    return options;
}

smart_ptr<I_Cursor> GeneratedCursorsTest::RunOurs(std::size_t inIndex, const Bound& inBound,
                                                  CursorOptions inOptions) {
    // One run in three passes the text with its values, the others use the kept statement. Either
    // way may throw an xException, which the callers turn into a mismatch or leave to RunSeed.
    if (mGenerator.OneIn(3)) {
        return mSql->SqlSelect(String(CursorStatements()[inIndex].ours), inOptions, BindValuesOf(inBound));
    }
    const auto statement = Prepared(inIndex);
    BindInto(*statement, inBound);
    return statement->SqlSelect(inOptions);
}

Rows GeneratedCursorsTest::RunSqlite(const CursorStatement& inStatement, const Bound& inBound) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(mOracle.get(), inStatement.sqlite.c_str(), -1, &statement, nullptr),
              SQLITE_OK)
        << inStatement.sqlite << ": " << sqlite3_errmsg(mOracle.get());
    for (std::size_t at = 0; at < inBound.values.size(); ++at) {
        // The column that the placeholder is compared with or written to. Where it is negative
        // there is none, and the value is bound as it was drawn; otherwise ComparedAs first brings
        // it into the form in which our comparison sees it.
        const int column = inStatement.columns[at];
        const BoundValue value =
            column >= 0 ? ComparedAs(inBound.values[at], kCursorColumns[column]) : inBound.values[at];
        const int parameter = static_cast<int>(at) + 1;
        switch (value.type) {
            case EType::kNull: sqlite3_bind_null(statement, parameter); break;
            case EType::kLong:
            case EType::kLLong: sqlite3_bind_int64(statement, parameter, value.integer); break;
            case EType::kULLong:
                // For example 9223372036854775808, which is 2^63, is one more than the largest
                // integer that SQLite holds.
                if (value.unsignedInteger > static_cast<std::uint64_t>(INT64_MAX)) {
                    // Beyond SQLite's integers: its decimal text, which SQLite shows and compares as such.
                    const std::string text = std::to_string(value.unsignedInteger);
                    // SQLITE_TRANSIENT makes SQLite copy the text at once. It has to, since this
                    // string is gone before the statement is stepped.
                    sqlite3_bind_text(statement, parameter, text.c_str(), -1, SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(statement, parameter,
                                       static_cast<std::int64_t>(value.unsignedInteger));
                }
                break;
            case EType::kDouble:
                // SQLite finds no key by the real number -2^63.
                if (value.real == -0x1p63) {
                    // The number -2^63 is exactly INT64_MIN, so binding the integer loses nothing.
                    sqlite3_bind_int64(statement, parameter, INT64_MIN);
                } else {
                    sqlite3_bind_double(statement, parameter, value.real);
                }
                break;
            case EType::kString:
                sqlite3_bind_text(statement, parameter, value.text.c_str(), -1, SQLITE_TRANSIENT);
                break;
        }
    }
    Rows rows;
    int result = SQLITE_OK;
    // The loop ends on success as well as on an error, so the last result is kept and checked
    // below. If the preparation failed, the statement is null, the first step gives an error and
    // no row is read.
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        Row& row = rows.emplace_back();
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            switch (sqlite3_column_type(statement, column)) {
                case SQLITE_NULL: row.emplace_back("NULL"); break;
                case SQLITE_INTEGER:
                    row.push_back(std::to_string(sqlite3_column_int64(statement, column)));
                    break;
                case SQLITE_FLOAT: {
                    char buffer[32];
                    const double number = sqlite3_column_double(statement, column);
                    // The shortest digits that give back the same double. The engine may write the
                    // same number otherwise, which SameAnswer allows for.
                    row.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
                    break;
                }
                default:
                    row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
            }
        }
    }
    // The message is read before sqlite3_finalize. The check does not leave the function, so the
    // statement is freed after an error too.
    EXPECT_EQ(result, SQLITE_DONE) << inStatement.sqlite << ": " << sqlite3_errmsg(mOracle.get());
    sqlite3_finalize(statement);
    return rows;
}

// The model

/// Whether the column's value is what ours finds for "column = value": a NULL value finds the NULLs.
bool Equals(const Cell& inCell, const BoundValue& inValue, const CursorColumn& inColumn) {
    // The value is first brought to what the column compares with, as RunSqlite does for SQLite,
    // so both sides judge the same value.
    const BoundValue compared = ComparedAs(inValue, inColumn);
    // If either side is NULL, the answer is yes only when both are.
    if (compared.type == EType::kNull || !inCell) {
        return compared.type == EType::kNull && !inCell;
    }
    if (inColumn.kind == EKind::kText && compared.type == EType::kString) {
        return std::get<std::string>(*inCell) == compared.text;
    }
    // Numbers meet as long double. Where that type has 64 bits of precision, it holds the whole
    // range of signed and unsigned 64-bit integers exactly: 2^53 + 1 stays apart from 2^53, which
    // a double would not manage. A text cell counts as the number at its start.
    const long double cell = std::holds_alternative<std::int64_t>(*inCell)
                                 ? static_cast<long double>(std::get<std::int64_t>(*inCell))
                             : std::holds_alternative<double>(*inCell)
                                 ? static_cast<long double>(std::get<double>(*inCell))
                                 : static_cast<long double>(LeadingNumber(std::get<std::string>(*inCell)));
    switch (compared.type) {
        case EType::kLong:
        case EType::kLLong: return cell == static_cast<long double>(compared.integer);
        case EType::kULLong: return cell == static_cast<long double>(compared.unsignedInteger);
        default: return cell == static_cast<long double>(compared.real);
    }
}

std::vector<std::int64_t> GeneratedCursorsTest::Matching(int inColumn, const BoundValue& inValue) const {
    std::vector<std::int64_t> ids;
    // The ids come out in ascending order, as the map holds them.
    for (const auto& [id, record] : mRecords) {
        if (Equals(record[inColumn], inValue, kCursorColumns[inColumn])) {
            ids.push_back(id);
        }
    }
    return ids;
}

void GeneratedCursorsTest::WriteToSqlite(std::int64_t inID) {
    sqlite3_stmt* statement = nullptr;
    const std::string forget = "DELETE FROM t WHERE id = " + std::to_string(inID);
    // The old row goes first, so this one function serves for a new, a changed and a deleted
    // record, and calling it twice does no harm. What it writes is what mRecords holds now, so the
    // model has to be changed before the call.
    mOracle.Run(forget);
    const auto found = mRecords.find(inID);
    // The record is no longer in the model, so the delete was the whole work.
    if (found == mRecords.end()) {
        return;
    }
    std::string insert = "INSERT INTO t VALUES (?";
    // The text already has the first question mark, so the loop starts at 1 and ends with one
    // placeholder for each cell.
    for (std::size_t column = 1; column < found->second.size(); ++column) {
        insert += ", ?";
    }
    sqlite3_prepare_v2(mOracle.get(), (insert + ")").c_str(), -1, &statement, nullptr);
    for (std::size_t column = 0; column < found->second.size(); ++column) {
        const Cell& cell = found->second[column];
        const int parameter = static_cast<int>(column) + 1;
        if (!cell) {
            sqlite3_bind_null(statement, parameter);
        } else if (const auto* integer = std::get_if<std::int64_t>(&*cell)) {
            sqlite3_bind_int64(statement, parameter, *integer);
        } else if (const auto* real = std::get_if<double>(&*cell)) {
            sqlite3_bind_double(statement, parameter, *real);
        } else {
            const std::string& text = std::get<std::string>(*cell);
            sqlite3_bind_text(statement, parameter, text.c_str(), -1, SQLITE_TRANSIENT);
        }
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(mOracle.get());
    sqlite3_finalize(statement);
}

/// The current row of a cursor over all the columns, each read in the type of its column.
Record GeneratedCursorsTest::ReadRecord(I_Cursor& inCursor) const {
    // The cells start out empty, which is NULL, so a field that is NULL is simply passed over
    // below.
    Record record;
    for (std::size_t column = 0; column < record.size(); ++column) {
        // Fields count from 1 and cells from 0. The cursor's columns must stand in the order of
        // kCursorColumns, since they are found by number and not by name.
        const auto value = ReadFieldContent(*inCursor.get_Field(static_cast<std::uint16_t>(column + 1)));
        if (value->get_IsNull()) {
            continue;
        }
        // The kind decides which type the cell holds. It has to be the type that the model uses,
        // as cells with different types in them are unequal even when their numbers are the same.
        switch (kCursorColumns[column].kind) {
            case EKind::kInteger: record[column] = value->get_LLong(); break;
            case EKind::kReal: record[column] = value->get_Double(); break;
            case EKind::kText: record[column] = value->get_String().toUtf8(); break;
        }
    }
    return record;
}

void GeneratedCursorsTest::CheckTable(const std::string& inAfter, bool inIsReported) {
    // The columns are named in the order of kCursorColumns, which ReadRecord needs, and this also
    // leaves out the column extra when the table has it.
    const auto cursor = mSql->SqlSelect("SELECT id, i, n, r, s, x, u, h, f, b FROM t ORDER BY id");
    std::map<std::int64_t, Record> stored;
    while (cursor->NextRecord()) {
        Record record = ReadRecord(*cursor);
        // The key is read before the record moves: std::move is just a cast, and the cells leave
        // the record in the assignment, after the key has been looked up.
        stored[std::get<std::int64_t>(*record[0])] = std::move(record);
    }
    // In agreement there is nothing to take over, so the rest runs only after a difference.
    if (stored == mRecords) {
        return;
    }
    std::string difference;
    // Goes through both maps side by side, always looking at the smaller id, until a difference is
    // found. With 1 and 3 stored and 1 and 2 in the model, record 1 agrees, then 3 stands against
    // 2 and record 2 is told as missing.
    for (auto ours = stored.begin(), model = mRecords.begin();
         difference.empty() && (ours != stored.end() || model != mRecords.end());) {
        if (model == mRecords.end() || (ours != stored.end() && ours->first < model->first)) {
            difference = "record " + std::to_string(ours->first) + " should not be there";
        } else if (ours == stored.end() || model->first < ours->first) {
            difference = "record " + std::to_string(model->first) + " is missing";
        } else {
            // The loop runs to the last column, so of several that differ, the message names the
            // last.
            for (std::size_t column = 0; column < ours->second.size(); ++column) {
                if (ours->second[column] != model->second[column]) {
                    difference = "record " + std::to_string(ours->first) + " holds " +
                                 kCursorColumns[column].name + " = " + TextOf(ours->second[column]) +
                                 " for " + TextOf(model->second[column]);
                }
            }
            ++ours;
            ++model;
        }
    }
    // Callers that have already reported the failed statement pass false and use this just to
    // bring model and SQLite back in line.
    if (inIsReported) {
        Mismatch("stored", difference + " after " + inAfter);
    }
    // What is stored goes on from here, so that one fault is told once.
    std::set<std::int64_t> ids;
    for (const auto& [id, record] : stored) {
        ids.insert(id);
    }
    // The ids of the model are needed too: a record that the engine does not have must also leave
    // SQLite, and it is no longer in mRecords after the next step.
    for (const auto& [id, record] : mRecords) {
        ids.insert(id);
    }
    // Must come before the writes below, as WriteToSqlite copies from mRecords.
    mRecords = std::move(stored);
    for (const std::int64_t id : ids) {
        WriteToSqlite(id);
    }
}

/// Puts the model's records into a new table of ours, through a statement that outlives the table.
void GeneratedCursorsTest::Refill() {
    for (const auto& [id, record] : mRecords) {
        // Number 12 in CursorStatements() is the insert of a whole row; InsertBatch, Change and
        // RunSeed count on that place as well. It does not go through Change here, since the model
        // holds these records already and would expect them to be refused.
        const auto insert = Prepared(12);
        for (std::uint32_t column = 0; column < record.size(); ++column) {
            const Cell& cell = record[column];
            if (!cell) {
                insert->BindNull(column);
            } else if (const auto* integer = std::get_if<std::int64_t>(&*cell)) {
                insert->BindLLong(column, *integer);
            } else if (const auto* real = std::get_if<double>(&*cell)) {
                insert->BindDouble(column, *real);
            } else {
                insert->BindString(column, String(std::get<std::string>(*cell)));
            }
        }
        insert->SqlExecute();
    }
}

void GeneratedCursorsTest::CheckRow(I_Cursor& ioCursor, std::int64_t inID, const std::string& inWhere) {
    // Throws if the model has no such record, so callers must sort out deleted rows first.
    const Record& expected = mRecords.at(inID);
    // Each column in a type picked at random: its own, or another that holds it exactly.
    for (std::size_t column = 0; column < expected.size(); ++column) {
        const auto field = ioCursor.get_Field(static_cast<std::uint16_t>(column + 1));
        const auto value = field->GetValue();
        const Cell& cell = expected[column];
        std::string ours;
        std::string model = TextOf(cell);
        // With a NULL on either side, only whether both are NULL is compared, and no value is read
        // from it.
        if (value->get_IsNull() || !cell) {
            ours = value->get_IsNull() ? "NULL" : "not NULL";
            model = cell ? "not NULL" : "NULL";
        } else if (const auto* integer = std::get_if<std::int64_t>(&*cell)) {
            switch (mGenerator.Below(5)) {
                case 0: ours = std::to_string(value->get_LLong()); break;
                case 4:
                    // A boolean keeps just whether the number is zero, so the model's side is cut
                    // down likewise: 7 reads as 1 on both sides.
                    ours = std::to_string(value->get_Boolean());
                    model = std::to_string(*integer != 0);
                    break;
                case 1:
                    ours = TextOf(value->get_Double());
                    // The model's integer is turned into a double as well, so a large one that a
                    // double cannot hold rounds alike on both sides.
                    model = TextOf(static_cast<double>(*integer));
                    break;
                case 2: ours = ReadFieldContent(*field)->get_String().toUtf8(); break;
                default:
                    // A negative number has no unsigned form, so it is read as a signed one
                    // instead.
                    if (*integer >= 0) {
                        ours = std::to_string(value->get_ULLong());
                    } else {
                        ours = std::to_string(value->get_LLong());
                    }
            }
        } else if (const auto* real = std::get_if<double>(&*cell)) {
            // By value: a zero may lose its sign.
            ours = TextOf(value->get_Double());
            // With equal values the texts are made equal too, so that "0" read for "-0" is no
            // mismatch.
            if (value->get_Double() == *real) {
                ours = model;
            }
        } else {
            ours = TextOf(ReadFieldContent(*field)->get_String().toUtf8());
        }
        if (ours != model) {
            Mismatch("cursor value", std::string(kCursorColumns[column].name) + " of record " +
                                         std::to_string(inID) + " reads " + ours + " for " + model + " " +
                                         inWhere);
        }
    }
}

// Steps

void GeneratedCursorsTest::Query(std::size_t inIndex) {
    const CursorStatement& statement = CursorStatements()[inIndex];
    const Bound bound = MakeBinds(statement);
    Trace(statement.ours + " " + DescribeBinds(bound));
    // SQLite holds what the model holds, so its answer to the same values is the expected one.
    const Rows expected = RunSqlite(statement, bound);
    Rows ours;
    try {
        const auto cursor = RunOurs(inIndex, bound, PickOptions());
        // Inside the try, since reading the rows may throw as well as opening the cursor. A query
        // is expected to be answered, so a refusal is a mismatch in itself.
        ours = FetchRows(*cursor);
    } catch (const xException& error) {
        Mismatch("query refused", statement.ours + " " + DescribeBinds(bound) + ": " + error.what());
        return;
    }
    if (!SameRows(ours, expected)) {
        Mismatch("query rows", statement.ours + " " + DescribeBinds(bound) + ": " + Differ(ours, expected));
    }
}

/// Inserts a batch of rows, which runs the statement once for each: a row that is refused ends it, and
/// keeps the rows before it.
void GeneratedCursorsTest::InsertBatch() {
    const CursorStatement& statement = CursorStatements()[12];
    auto rows = MakeRef<BindRows>();
    std::vector<Bound> bounds;
    std::size_t taken = 0;
    bool isRefused = false;
    // Rows that the batch should add. They are kept apart from mRecords until the engine has
    // answered, yet a later row of the batch must already count them as present.
    std::map<std::int64_t, Record> added;
    for (int row = 0, count = 2 + mGenerator.Below(5); row < count; ++row) {
        const Bound& bound = bounds.emplace_back(MakeBinds(statement));
        rows->AddItem(BindValuesOf(bound));
        Record record;
        bool isRowRefused = false;
        for (std::size_t column = 0; column < record.size(); ++column) {
            // An empty result means that the column refuses the value, while a result that holds
            // an empty cell is a NULL that was stored.
            const auto stored = StoredAs(bound.values[column], Column(column));
            isRowRefused |= !stored;
            if (stored) {
                record[column] = *stored;
            }
        }
        // A row without a key, with a key in the table, or with the key of an earlier row of this
        // batch is refused. The test for a missing key comes first, because the two others read
        // it.
        isRowRefused |= !record[0] || mRecords.contains(std::get<std::int64_t>(*record[0])) ||
                        added.contains(std::get<std::int64_t>(*record[0]));
        // Rows after the first refused one are still made and sent, but are not expected in the
        // table. If the third of four repeats a key, taken is 2 and the fourth does not count,
        // however good it is.
        if (!isRefused && !isRowRefused) {
            added[std::get<std::int64_t>(*record[0])] = record;
            ++taken;
        }
        isRefused |= isRowRefused;
    }
    std::string text = "batch " + statement.ours;
    for (const Bound& bound : bounds) {
        text += " " + DescribeBinds(bound);
    }
    Trace(text);
    std::string refusal;
    std::uint32_t count = 0;
    try {
        if (mGenerator.OneIn(3)) {
            count = mSql->SqlExecute(String(statement.ours), *rows);
        } else {
            const auto prepared = Prepared(12);
            prepared->put_Bindings(rows);
            // The rows are taken off again even when the run throws. The statement stays in
            // mPrepared, and later runs bind single values to it.
            StOnExit clear([&] { prepared->ClearBindings(); });
            count = prepared->SqlExecute();
        }
    } catch (const xException& error) {
        refusal = error.what();
    }
    // Wrong if one side refuses and the other does not, or if a batch that ran gives another
    // count. After a refusal count is still 0, as the call did not return, so it is not compared.
    if (isRefused != !refusal.empty() || (refusal.empty() && count != taken)) {
        Mismatch(
            isRefused != !refusal.empty() ? (isRefused ? "change taken" : "change refused") : "change count",
            text + ": " + std::to_string(count) + " records for " + std::to_string(taken) +
                (refusal.empty() ? "" : ": " + refusal));
        CheckTable(text, false);
        return;
    }
    // Done after a refusal as well, since the rows before the refused one stay in the table.
    for (auto& [id, record] : added) {
        mRecords[id] = std::move(record);
        WriteToSqlite(id);
    }
    if (!added.empty()) {
        RecordsAdded();
    }
    CheckTable(text);
}

void GeneratedCursorsTest::Change(std::size_t inIndex) {
    if (inIndex == 12 && mGenerator.OneIn(5)) {
        InsertBatch();
        return;
    }
    const CursorStatement& statement = CursorStatements()[inIndex];
    const Bound bound = MakeBinds(statement);
    const std::vector<BoundValue>& values = bound.values;
    const std::string text = statement.ours + " " + DescribeBinds(bound);
    Trace(text);

    // What the model says the statement does: the records it changes, or that it is refused.
    std::map<std::int64_t, Record> changed;
    std::vector<std::int64_t> deleted;
    bool isRefused = false;
    switch (statement.action) {
        case EAction::kInsert: {
            Record record;
            for (std::size_t column = 0; column < record.size(); ++column) {
                const auto stored = StoredAs(values[column], Column(column));
                // A value that its column does not take refuses the whole insert, and so do a NULL
                // key and a key that is already there.
                isRefused |= !stored;
                if (stored) {
                    record[column] = *stored;
                }
            }
            isRefused |= !record[0] || mRecords.contains(std::get<std::int64_t>(*record[0]));
            if (!isRefused) {
                changed[std::get<std::int64_t>(*record[0])] = record;
            }
            break;
        }
        case EAction::kUpdate:
            // The one update that calculates is told by its text, so a change to the start of that
            // statement has to be made here too. The others set columns to values: of three
            // values, the first two go to the columns that statement.columns names and the third
            // is the key.
            if (!statement.ours.starts_with("UPDATE t SET n = n + ?")) {
                // The values of the columns set, and last the key.
                const std::size_t set = values.size() - 1;
                // A value that does not fit is refused only where a record takes it.
                const std::vector<std::int64_t> ids = Matching(0, values[set]);
                std::vector<Cell> cells;
                for (std::size_t at = 0; at < set; ++at) {
                    const auto stored = StoredAs(values[at], Column(statement.columns[at]));
                    isRefused |= !stored && !ids.empty();
                    // A refused value leaves an empty cell in its place, so that cells keeps the
                    // same numbering as the values.
                    cells.push_back(stored.value_or(Cell()));
                }
                // A refused update changes no record, so the loop then gets an empty list.
                for (const std::int64_t id : isRefused ? std::vector<std::int64_t>() : ids) {
                    Record record = mRecords.at(id);
                    for (std::size_t at = 0; at < set; ++at) {
                        record[statement.columns[at]] = cells[at];
                    }
                    changed[id] = record;
                }
            } else {
                // Here the second value picks the records by column 1, which is i, and there may
                // be several. The first is added to n.
                for (const std::int64_t id : Matching(1, values[1])) {
                    Record record = mRecords.at(id);
                    // A NULL on either side makes the sum NULL. Otherwise the sum is formed in
                    // unsigned numbers, since an overflow of signed ones is undefined: the largest
                    // integer plus 1 becomes the smallest.
                    if (record[2] && values[0].type != EType::kNull) {
                        // Integer arithmetic wraps round.
                        record[2] = static_cast<std::int64_t>(
                            static_cast<std::uint64_t>(std::get<std::int64_t>(*record[2])) +
                            static_cast<std::uint64_t>(values[0].integer));
                    } else {
                        record[2] = Cell();
                    }
                    changed[id] = record;
                }
            }
            break;
        case EAction::kDelete: deleted = Matching(0, values[0]); break;
        case EAction::kQuery: break;
    }

    std::uint32_t count = 0;
    std::string refusal;
    try {
        if (mGenerator.OneIn(3)) {
            count = mSql->SqlExecute(String(statement.ours), BindValuesOf(bound));
        } else {
            const auto prepared = Prepared(inIndex);
            BindInto(*prepared, bound);
            count = prepared->SqlExecute();
        }
    } catch (const xException& error) {
        refusal = error.what();
    }
    if (isRefused != !refusal.empty()) {
        Mismatch(isRefused ? "change taken" : "change refused",
                 text + (refusal.empty() ? "" : ": " + refusal));
        CheckTable(text, false);
        return;
    }
    // The count is that of the records matched, not of values that differ: an update that writes
    // the value already there still counts its record.
    if (refusal.empty() && count != changed.size() + deleted.size()) {
        Mismatch("change count", text + ": " + std::to_string(count) + " records for " +
                                     std::to_string(changed.size() + deleted.size()));
        CheckTable(text, false);
        return;
    }
    if (refusal.empty()) {
        // A new record may take the RecID of a deleted one that the held cursor still lists, so
        // its model has to hear of it.
        if (statement.action == EAction::kInsert && !changed.empty()) {
            RecordsAdded();
        }
        for (auto& [id, record] : changed) {
            mRecords[id] = std::move(record);
            WriteToSqlite(id);
        }
        for (const std::int64_t id : deleted) {
            // No cursor made this delete, so the held one is told whenever it shows the record.
            // WriteToSqlite must follow, as it deletes only what the model no longer has.
            Forget(id, nullptr);
            WriteToSqlite(id);
        }
    }
    // Reading the whole table costs time, so it is done after one change in four, but after each
    // expected refusal, to see that the refused statement left nothing behind.
    if (mGenerator.OneIn(4) || !refusal.empty()) {
        CheckTable(text);
    }
}

void GeneratedCursorsTest::Walk() {
    std::vector<std::size_t> walkable;
    for (std::size_t index = 0; index < CursorStatements().size(); ++index) {
        // A walkable statement must give the id first, as the ids below are read from there, and
        // all the columns in the order of kCursorColumns, as CheckRow reads them by number.
        if (CursorStatements()[index].isWalkable) {
            walkable.push_back(index);
        }
    }
    OpenWalk w;
    w.index = walkable[mGenerator.Below(static_cast<int>(walkable.size()))];
    const CursorStatement& statement = CursorStatements()[w.index];
    w.bound = MakeBinds(statement);
    // A cursor that stays open across the steps that follow takes no locks, which would refuse them.
    const bool isHeld = !mHeld && mGenerator.OneIn(4);
    w.options = PickOptions();
    if (isHeld) {
        w.options.lockType = ELockType::kNoLocks;
    }
    w.text = statement.ours + " " + DescribeBinds(w.bound) + " lock " +
             std::to_string(static_cast<int>(w.options.lockType)) + " location " +
             std::to_string(static_cast<int>(w.options.location)) + (isHeld ? " held" : "");
    Trace("walk " + w.text);

    // SQLite's answer gives both which records the cursor shows and their order. Their values are
    // not kept, since CheckRow takes them from mRecords, where later changes show up.
    for (const Row& row : RunSqlite(statement, w.bound)) {
        w.model.ids.push_back(std::stoll(row[0]));
    }
    try {
        w.cursor = RunOurs(w.index, w.bound, w.options);
    } catch (const xException& error) {
        Mismatch("query refused", w.text + ": " + error.what());
        return;
    }
    if (w.cursor->get_RecordCount() != w.model.Count()) {
        Mismatch("cursor count", w.text + ": " + std::to_string(w.cursor->get_RecordCount()) + " rows for " +
                                     std::to_string(w.model.Count()));
        return;
    }
    Move(w, 10 + mGenerator.Below(50));
    // A cursor whose walk is over is not kept, as its position is no longer known. Otherwise
    // everything moves into mHeld, and the next steps run beside it.
    if (isHeld && !w.isOver) {
        mHeld = std::move(w);
        return;
    }
    const std::string& text = w.text;
    // Its table cannot be dropped while the cursor lives.
    if (mGenerator.OneIn(10) && DropsUnderCursor(text)) {
        MakeTableAgain();
    }
}

// True means that the table is gone and the caller must call MakeTableAgain before anything else
// uses it. A refusal with another error than ERR_TABLE_IN_USE is a mismatch too, but leaves the
// table in place.
bool GeneratedCursorsTest::DropsUnderCursor(const std::string& inCursorText) {
    try {
        Execute("DROP TABLE t");
        Mismatch("table dropped under a cursor", inCursorText);
        return true;
    } catch (const xException& error) {
        if (error.get_ErrorCode() != ERR_TABLE_IN_USE) {
            Mismatch("drop refused", std::string("DROP TABLE t under a cursor: ") + error.what());
        }
        return false;
    }
}

void GeneratedCursorsTest::MakeTableAgain() {
    Execute(kCreateCursorTable);
    mIndexes.clear();
    mHasExtraColumn = false;
    // The new table has the narrow column, so the width is set first, then the model's texts are
    // cut to it, and only then are the records inserted. SQLite's table was not dropped and needs
    // only the texts that were cut.
    mTextWidth = 20;
    CutTexts();
    Refill();
}

void GeneratedCursorsTest::Move(OpenWalk& w, int inMoves) {
    // A cursor without locks can write as well; kReadOnly alone rules it out.
    const bool isWritable = w.options.lockType != ELockType::kReadOnly;
    const bool locks = w.options.lockType != ELockType::kNoLocks;
    for (int move = 0; move < inMoves; ++move) {
        // The cases that move the cursor set both and end with break, which leads to the
        // comparison after the try. Those that do something else end with continue and skip it.
        bool moved = false;
        bool expectedMove = false;
        const std::uint32_t count = w.model.Count();
        // Each moving case sets the model's new position before it calls the cursor. The catch
        // below depends on this: if the call throws, the model already stands on the row that the
        // cursor was going to.
        const std::uint32_t from = w.model.position;
        std::string name;
        try {
            // Of fifteen draws, three step back and three step on, the latter being 9 to 11, which
            // fall to the default. Two set an absolute position, and the remaining kinds have one
            // each.
            switch (mGenerator.Below(15)) {
                case 14: {
                    // Another query through the same cursor, with its locks: it stands before its first row.
                    const std::int64_t least = mGenerator.Key();
                    name = "requery from " + std::to_string(least);
                    Trace(name);
                    const ErrorCode parsed = w.cursor->Requery(
                        "SELECT id, i, n, r, s, x, u, h, f, b FROM t WHERE id >= " + ToString(least) +
                        " ORDER BY id");
                    // Requery and Execute tell failure by their result. A query that was not
                    // parsed is not run, and its error is the one reported.
                    const ErrorCode ran = parsed == 0 ? w.cursor->Execute() : parsed;
                    w.moves += name + ", ";
                    if (ran != 0) {
                        Mismatch("requery refused",
                                 std::to_string(ran) + " after " + w.moves + "in " + w.text);
                        w.isOver = true;
                        return;
                    }
                    // The rows now come from the table as it is, so the earlier deleted and
                    // retaken records are forgotten together with the position.
                    w.model = {};
                    // The records with an id of at least least, in ascending order, just as the
                    // query asks for them.
                    for (auto at = mRecords.lower_bound(least); at != mRecords.end(); ++at) {
                        w.model.ids.push_back(at->first);
                    }
                    if (w.cursor->get_RecordCount() != w.model.Count()) {
                        Mismatch("cursor count", std::to_string(w.cursor->get_RecordCount()) + " rows for " +
                                                     std::to_string(w.model.Count()) + " after " + w.moves +
                                                     "in " + w.text);
                        w.isOver = true;
                        return;
                    }
                    continue;
                }
                case 13: {
                    // The same statement runs again while this run's cursor lives, which keeps its rows.
                    const Bound other = MakeBinds(CursorStatements()[w.index]);
                    name = "the statement again with " + DescribeBinds(other);
                    const Rows expected = RunSqlite(CursorStatements()[w.index], other);
                    // This may be the very statement that opened the cursor. The model of the
                    // cursor is left alone, so its next move shows whether it kept its rows.
                    const auto again = Prepared(w.index);
                    BindInto(*again, other);
                    const Rows rows = FetchRows(*again->SqlSelect(PickOptionsBeside(w.options)));
                    if (!SameRows(rows, expected)) {
                        Mismatch("query rows",
                                 name + " while " + w.text + " is open: " + Differ(rows, expected));
                    }
                    w.moves += name + ", ";
                    continue;
                }
                case 12: {
                    // The schema changes under the open cursor: the change may be refused, and the cursor
                    // reads on if it is not.
                    const std::string change =
                        mGenerator.OneIn(2)
                            ? (mIndexes.erase("t_i") ? "DROP INDEX t_i ON t" : "CREATE INDEX t_i ON t (i)")
                            : (mHasExtraColumn ? "ALTER TABLE t DROP extra"
                                               : "ALTER TABLE t ADD extra INTEGER");
                    name = change;
                    try {
                        Execute(String(change));
                        // The name is recorded only once the index exists. In the other direction
                        // it was already taken out when the text was chosen.
                        if (change.starts_with("CREATE")) {
                            mIndexes.insert("t_i");
                        }
                        if (change.starts_with("ALTER")) {
                            mHasExtraColumn = !mHasExtraColumn;
                        }
                    } catch (const xException& error) {
                        // The index is still there after a refused drop, so its name goes back.
                        // Dropping the column extra is not meant here, as that text starts with
                        // ALTER, and mHasExtraColumn is changed only after success.
                        if (change.starts_with("DROP")) {
                            mIndexes.insert("t_i");
                        }
                        w.moves += name + " refused (" + error.what() + "), ";
                        continue;
                    }
                    w.moves += name + ", ";
                    continue;
                }
                case 0:
                    name = "first";
                    // Without rows the cursor stays where it is and the call answers false.
                    expectedMove = count != 0;
                    w.model.position = expectedMove ? 1 : from;
                    moved = w.cursor->FirstRecord();
                    break;
                case 1:
                    name = "last";
                    expectedMove = count != 0;
                    w.model.position = expectedMove ? count : from;
                    moved = w.cursor->LastRecord();
                    break;
                case 2:
                case 3:
                case 4: {
                    name = "prior";
                    // Before the first row there is nothing to step back to. From past the end the
                    // step leads to the last row, or to 0 if there are no rows. From row 1 it
                    // leads to 0, which changes the position but counts as no move.
                    if (from == 0) {
                        expectedMove = false;
                    } else if (from > count) {
                        expectedMove = count != 0;
                        w.model.position = count;
                    } else {
                        w.model.position = from - 1;
                        expectedMove = w.model.position != 0;
                    }
                    moved = w.cursor->PrevRecord();
                    break;
                }
                case 5:
                case 6: {
                    // Reaches from 0 to two past the last row. With five rows, 1 to 5 land on
                    // their row, while 0, 6 and 7 all leave the cursor before the first.
                    const auto to = static_cast<std::uint32_t>(mGenerator.Below(static_cast<int>(count) + 3));
                    name = "absolute " + std::to_string(to);
                    w.model.position = to >= 1 && to <= count ? to : 0;
                    w.cursor->put_Position(to);
                    // Setting a position gives no answer to compare, so both are made equal and
                    // the test rests on the position, BOF and EOF that the cursor then shows.
                    moved = expectedMove = w.model.IsOnRow();
                    break;
                }
                case 7: {
                    const int by = mGenerator.Below(7) - 3;
                    // The cursor's own position is the same as the model's here, since a walk ends
                    // as soon as the two differ.
                    const std::int64_t to = static_cast<std::int64_t>(w.cursor->get_Position()) + by;
                    name = "relative " + std::to_string(by);
                    w.model.position = to >= 1 && to <= count ? static_cast<std::uint32_t>(to) : 0;
                    // A target below 0 becomes 0 before the cast, which would otherwise wrap it to
                    // a huge number: from row 1 by -3 gives -2, and so 0.
                    w.cursor->put_Position(static_cast<std::uint32_t>(std::max<std::int64_t>(to, 0)));
                    moved = expectedMove = w.model.IsOnRow();
                    break;
                }
                case 8: {
                    // A change through the cursor, or from another statement while it is open.
                    if (!w.model.IsOnRow() || w.model.deleted.contains(w.model.ids[w.model.position - 1])) {
                        continue;
                    }
                    const std::int64_t id = w.model.ids[w.model.position - 1];
                    // 0 sets r and 1 sets s through the cursor, and 2 deletes through it, if it
                    // can write. The rest, and all five on a read-only cursor, go through another
                    // statement.
                    const int kind = mGenerator.Below(5);
                    if (kind <= 1 && isWritable) {
                        const BoundValue value = mGenerator.PlainValueFor(kind == 0 ? 3 : 4);
                        const int column = kind == 0 ? 3 : 4;
                        name = std::string("set ") + kCursorColumns[column].name + " to " + value.Describe();
                        w.cursor->get_Field(kCursorColumns[column].name)->put_Value(*ValueOf(value));
                        w.cursor->UpdateRecord();
                        // The result is used without a test, so PlainValueFor has to give values
                        // that the column takes.
                        mRecords.at(id)[column] = *StoredAs(value, Column(column));
                        WriteToSqlite(id);
                        w.moves += name + ", ";
                        // The cursor must show the new value at once, without being moved.
                        CheckRow(*w.cursor, id, "after " + w.moves + "in " + w.text);
                        continue;
                    }
                    if (kind == 2 && isWritable) {
                        name = "delete through the cursor";
                        w.cursor->DeleteRecord();
                        Forget(id, &w);
                        WriteToSqlite(id);
                        // The row leaves the list and those after it move up. Of three rows, a
                        // delete at row 2 leaves the cursor on 2, now the former third, while a
                        // delete at row 3 takes it to 2; after the last remaining row it stands at
                        // 0.
                        w.model.ids.erase(w.model.ids.begin() + w.model.position - 1);
                        w.model.position = std::min(w.model.position, w.model.Count());
                        w.moves += name + ", ";
                        continue;
                    }
                    // Another statement changes a record: the cursor shows its values when it w.moves to it.
                    const std::int64_t other = w.model.ids[mGenerator.Below(static_cast<int>(count))];
                    if (w.model.deleted.contains(other)) {
                        continue;
                    }
                    // A delete by another statement is tried only beside a cursor without locks;
                    // with locks the same draw becomes an update.
                    const bool isDelete = kind == 4 && !locks;
                    const BoundValue value = mGenerator.PlainValueFor(3);
                    name = (isDelete ? "delete " : "update r to " + value.Describe() + " of ") +
                           std::to_string(other);
                    try {
                        if (isDelete) {
                            Execute("DELETE FROM t WHERE id = " + ToString(other));
                            Forget(other, &w);
                            // Forget passes over the cursor it is given, so this one's model is
                            // marked here. Another cursor that is held has been marked by Forget.
                            w.model.deleted.insert(other);
                        } else {
                            Execute("UPDATE t SET r = ? WHERE id = " + ToString(other),
                                    BindValuesOf({{value}}));
                            // Reached only if the update ran, so a refused one leaves the model
                            // and SQLite as they were.
                            mRecords.at(other)[3] = *StoredAs(value, Column(3));
                        }
                        WriteToSqlite(other);
                    } catch (const xException& error) {
                        // The cursor's locks keep its records from other statements.
                        if (!locks || error.get_ErrorCode() != ERR_TABLE_RECORD_LOCKED) {
                            Mismatch("change refused",
                                     name + " while " + w.text + " is open: " + error.what());
                        }
                    }
                    w.moves += name + ", ";
                    continue;
                }
                default: {
                    name = "next";
                    // Without rows the cursor stays at 0, where it is at the beginning and at the
                    // end at once. From the last row, or from beyond it, it comes to one past the
                    // end and stays there however often it steps.
                    if (from == 0) {
                        expectedMove = count != 0;
                        w.model.position = expectedMove ? 1 : 0;
                    } else if (from >= count) {
                        expectedMove = false;
                        w.model.position = count + 1;
                    } else {
                        expectedMove = true;
                        w.model.position = from + 1;
                    }
                    moved = w.cursor->NextRecord();
                }
            }
        } catch (const xException& error) {
            w.moves += name + ", ";
            if (w.model.IsOnRow() && w.model.deleted.contains(w.model.ids[w.model.position - 1]) &&
                error.get_ErrorCode() == ERR_TABLE_RECORD_NOT_FOUND) {
                // A record that another statement deleted ends the walk where it comes.
                w.isOver = true;
                // Leaves the loop over the moves, as the switch ended with the try.
                break;
            }
            Mismatch("cursor refused", "after " + w.moves + "in " + w.text + ": " + error.what());
            w.isOver = true;
            break;
        }
        w.moves += name + ", ";
        const std::string where = "after " + w.moves + "in " + w.text;
        // BOF means position 0. EOF means past the last row, or no rows at all, so a cursor
        // without rows must show both.
        if (moved != expectedMove || w.cursor->get_Position() != w.model.position ||
            w.cursor->get_BOF() != (w.model.position == 0) ||
            w.cursor->get_EOF() != (w.model.Count() == 0 || w.model.position > w.model.Count())) {
            Mismatch("cursor move", std::string(moved ? "moved" : "did not move") + " to " +
                                        std::to_string(w.cursor->get_Position()) +
                                        (w.cursor->get_BOF() ? " BOF" : "") +
                                        (w.cursor->get_EOF() ? " EOF" : "") + " for " +
                                        std::to_string(w.model.position) + " " + where);
            // A cursor that is once out of step with its model would fail on move after move, so
            // the walk ends at the first difference.
            w.isOver = true;
            break;
        }
        if (w.model.IsOnRow()) {
            const std::int64_t id = w.model.ids[w.model.position - 1];
            // Asked before the test for deleted records, because those in retaken are in deleted
            // as well and would be told as a mismatch.
            if (w.model.retaken.contains(id)) {
                continue;
            }
            // Reading a record that is gone should have thrown in the move itself, so coming here
            // with one is a mismatch.
            if (w.model.deleted.contains(id)) {
                const auto shown = w.cursor->get_Field(1)->GetValue();
                Mismatch(
                    "cursor shows a deleted record",
                    std::to_string(id) + " as " +
                        (shown->get_IsNull() ? std::string("NULL") : std::to_string(shown->get_LLong())) +
                        " " + where);
                w.isOver = true;
                break;
            }
            CheckRow(*w.cursor, id, where);
        }
    }
}

void GeneratedCursorsTest::ChangeSchema() {
    static constexpr const char* kIndexed[] = {"i", "n", "r", "s"};
    // Of nine draws, 0 and 1 go to the indexes, 5 and 8 fall to the default and reopen the
    // database, and the others have one each.
    switch (mGenerator.Below(9)) {
        case 6: {
            if (mHeld) {
                break;
            }
            // Its index goes with the column's old type.
            mTextWidth = mTextWidth == 20 ? 40 : 20;
            const std::string text = "ALTER TABLE t MODIFY s VARCHAR(" + std::to_string(mTextWidth) + ")";
            Trace(text);
            Execute(String(text));
            mIndexes.erase("t_s");
            // When the column goes from 40 back to 20, the engine is expected to cut the stored
            // texts, and the model follows before the two are compared.
            CutTexts();
            CheckTable(text);
            break;
        }
        case 7:
            Trace("the query pool on or off");
            mSql->put_QueryPoolEnabled(!mSql->get_QueryPoolEnabled());
            break;
        case 0:
        case 1: {
            const std::string column = kIndexed[mGenerator.Below(4)];
            const std::string name = "t_" + column;
            // The erase both asks whether the index is there and forgets it, so the drop that
            // follows needs no more than to run.
            const std::string text = mIndexes.erase(name) ? "DROP INDEX " + name + " ON t"
                                                          : "CREATE INDEX " + name + " ON t (" + column + ")";
            Trace(text);
            try {
                Execute(String(text));
                if (text.starts_with("CREATE")) {
                    mIndexes.insert(name);
                }
            } catch (const xException& error) {
                // A sort indexes a column of wide values by itself, and keeps the index.
                if (error.get_ErrorCode() != ERR_CONSTRAINT_FIELD_ALREADY_INDEXED || column == "i") {
                    // RunSeed tells it as a failure. In the one case that is let pass, the name
                    // stays out of mIndexes, so a later step tries to create the index again.
                    throw;
                }
            }
            break;
        }
        case 2: {
            const std::string text =
                mHasExtraColumn ? "ALTER TABLE t DROP extra" : "ALTER TABLE t ADD extra INTEGER";
            Trace(text);
            Execute(String(text));
            mHasExtraColumn = !mHasExtraColumn;
            break;
        }
        case 3:
            Trace("DROP TABLE t and CREATE it again");
            if (mHeld) {
                // Not while a cursor shows its records.
                if (!DropsUnderCursor(mHeld->text)) {
                    break;
                }
                // Reached only if the table went in spite of the cursor. The cursor is let go
                // before the table is made again, as its rows belong to the old one.
                mHeld.reset();
            } else {
                Execute("DROP TABLE t");
            }
            MakeTableAgain();
            break;
        case 4:
            Trace("Flush");
            mDatabase->Flush();
            break;
        default: {
            Trace("Reopen");
            // A statement and a cursor of the database that closes outlive it.
            const auto statement = Prepared(0);
            // Statement 0 must take a single integer for this to be enough.
            statement->BindLLong(0, 0);
            const auto cursor = statement->SqlSelect();
            Reopen();
            // These statements belong to the database that was closed, so later steps must prepare
            // new ones. The one in the local variable lives on through its own pointer and is
            // tested below. The schema fields are left as they are, since the table comes back
            // with the database.
            mPrepared.clear();
            if (statement->get_SqlDatabase()) {
                Mismatch("statement outlives", "a statement keeps its database after a reopen");
            }
            try {
                statement->SqlSelect();
                Mismatch("statement outlives", "a statement of the closed database runs");
            } catch (const xException& error) {
                if (error.get_ErrorCode() != ERR_FEATURE_NOT_SUPPORTED) {
                    Mismatch("statement outlives", std::string("refused with ") + error.what());
                }
            }
            for (I_Cursor* closed : {cursor.get(), mHeld ? mHeld->cursor.get() : nullptr}) {
                // A cursor of a closed database must answer as one without rows and not throw. The
                // held cursor is tested in the same way and then let go.
                if (closed && (closed->NextRecord() || closed->get_RecordCount() != 0)) {
                    Mismatch("cursor outlives", "a cursor of the closed database shows rows");
                }
            }
            mHeld.reset();
        }
    }
}

void GeneratedCursorsTest::RunSeed() {
    // The first rows, inserted through the statement that the run goes on with. One seed in eight adds
    // thousands more in one batch, so that the results are large enough for the roads of many rows.
    for (int row = 0; row < 120; ++row) {
        // Some of these are refused, by a key that repeats for example, so there may be fewer than
        // 120 records afterwards.
        Change(12);
    }
    if (GetParam() % 8 == 0) {
        auto rows = MakeRef<BindRows>();
        for (std::int64_t id = 1000; id < 4000; ++id) {
            Bound bound;
            // The keys run from 1000 to 3999 without a gap or a repeat, and the other values are
            // plain ones, so no row of the 3000 should be refused and the count below is exact.
            bound.values.push_back({.type = EType::kLLong, .integer = id});
            for (std::size_t column = 1; column < std::size(kCursorColumns); ++column) {
                bound.values.push_back(mGenerator.PlainValueFor(static_cast<int>(column)));
            }
            Record& record = mRecords[id];
            for (std::size_t column = 0; column < record.size(); ++column) {
                record[column] = *StoredAs(bound.values[column], Column(column));
            }
            WriteToSqlite(id);
            rows->AddItem(BindValuesOf(bound));
        }
        EXPECT_EQ(mSql->SqlExecute(CursorStatements()[12].ours, *rows), 3000U);
    }
    CheckTable("the first rows");
    std::vector<std::size_t> queries;
    std::vector<std::size_t> changes;
    for (std::size_t index = 0; index < CursorStatements().size(); ++index) {
        (CursorStatements()[index].action == EAction::kQuery ? queries : changes).push_back(index);
    }
    // The member itself counts the steps, so that Trace and Mismatch name the right one.
    for (mStep = 1; mStep <= kSteps; ++mStep) {
        const int pick = mGenerator.Below(100);
        try {
            // In a hundred draws, 40 are queries, 25 changes, 25 walks and 10 schema changes.
            if (pick < 40) {
                Query(queries[mGenerator.Below(static_cast<int>(queries.size()))]);
            } else if (pick < 65) {
                Change(changes[mGenerator.Below(static_cast<int>(changes.size()))]);
            } else if (pick < 90) {
                Walk();
            } else {
                ChangeSchema();
            }
            // After one step in four the held cursor goes on by one to eight moves, so that
            // several changes can come between. It is let go when its walk is over, and otherwise
            // one time in five, which lets a later walk be held.
            if (mHeld && mGenerator.OneIn(4)) {
                Trace("on with " + mHeld->text);
                Move(*mHeld, 1 + mGenerator.Below(8));
                if (mHeld->isOver || mGenerator.OneIn(5)) {
                    mHeld.reset();
                }
            }
        } catch (const xException& error) {
            // An error that no step expected ends that step alone, and the run goes on with the
            // next.
            Mismatch("failure", error.what());
        }
    }
    CheckTable("the last step");
    std::string tally;
    for (const auto& [kind, count] : mMismatches) {
        tally += " " + kind + ": " + std::to_string(count);
    }
    // Written to the error stream because the reported failures stop at kMostReported, while these
    // counts include the rest.
    if (!tally.empty()) {
        std::cerr << "seed " << GetParam() << " mismatches:" << tally << '\n';
    }
}

TEST_P(GeneratedCursorsTest, AnswersAsTheModel) {
    RunSeed();
}

// The seeds are read when the tests are registered, so the variable has to be set before the
// program starts.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedCursorsTest, testing::ValuesIn(SeedsToRun()));

}  // namespace
}  // namespace ork::test
