/*
 * Runs one seeded stream of statements through the database under test and through SQLite, and
 * fails where the two part. Apply compares success and the count of changed records,
 * CompareContents compares the results of generated reads, and IsSound has the database diagnose
 * itself. Both sides must hold the same rows before a statement for its comparison to mean
 * anything, so where they may rightly differ, TakeOurRows copies ours into SQLite and the run goes
 * on. The checks answer false once they have recorded a failure, and the test body stops there.
 */
#include <cctype>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <sstream>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Streams/TextStreams.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Queries/ChangeGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

// QUILLFERN_CHANGE_SEEDS=FIRST:COUNT runs those seeds at both scales in place of the few that run by default;
// --gtest_filter='*Small*' or '*Large*' keeps one scale. QUILLFERN_CHANGE_RAM=1 makes RAM tables, which a
// reopen would lose, so that the run has none. QUILLFERN_CHANGE_TRACE=1 writes every statement and read to
// the error stream.

namespace ork::test {
namespace {

using EScale = ChangeGenerator::EScale;
using EStep = ChangeGenerator::EStep;

struct Run {
    std::uint32_t seed;
    EScale scale;
};

// How long a run is, and the most steps that pass before the contents are compared again.
struct Shape {
    int steps;
    int stepsBetweenReads;
};

// With no step that forces a read, a small run compares after steps 5, 10 and so on up to 300, and
// a large one after steps 20 and 40.
Shape ShapeOf(EScale inScale) {
    return inScale == EScale::kSmall ? Shape{300, 5} : Shape{40, 20};
}

// Called while the tests are being registered, so the environment variable must be set before the
// program starts.
std::vector<Run> RunsToDo() {
    const std::vector<std::uint32_t> seeds = Seeds("QUILLFERN_CHANGE_SEEDS", 1, 5);
    std::vector<Run> runs;
    for (const std::uint32_t seed : seeds) {
        runs.push_back({seed, EScale::kSmall});
    }
    // The same seeds at the large scale where they are named; by default one of the quicker large runs.
    for (const std::uint32_t seed :
         std::getenv("QUILLFERN_CHANGE_SEEDS") ? seeds : std::vector<std::uint32_t>{3}) {
        runs.push_back({seed, EScale::kLarge});
    }
    return runs;
}

// The row may be missing: where one result is the beginning of the other, the first difference
// lies just past the end of the shorter. A value of 50 characters is shown as its first 20
// followed by "...(50)".
std::string Describe(const Rows& inRows, std::size_t inAt) {
    if (inAt >= inRows.size()) {
        return "no row";
    }
    std::string text;
    for (const std::string& value : inRows[inAt]) {
        text +=
            (text.empty() ? "" : " | ") +
            (value.size() > 40 ? value.substr(0, 20) + "...(" + std::to_string(value.size()) + ")" : value);
    }
    return text;
}

/// What a read gives, cheap to compare: the tests are built without optimisation, and sorting tens of
/// thousands of rows of texts for every read would take most of the run.
struct Fingerprint {
    std::size_t count = 0;
    std::uint64_t sum = 0;
    // Tells apart sets of rows whose hashes happen to add up alike. Hashes 1 and 4 have the sum 5
    // just as 2 and 3 do, but here they give 1*1 + 4*5 = 21 against 2*3 + 3*3 = 15.
    std::uint64_t squares = 0;
    bool operator==(const Fingerprint&) const = default;
};

// Without an order the hashes are merely added, so the same rows in another sequence give the same
// result. With one, the sum is multiplied before each addition, so two rows swapped give h2 *
// 1000003 + h1 in place of h1 * 1000003 + h2. Overflow wraps, as the arithmetic is unsigned.
Fingerprint FingerprintOf(const Rows& inRows, bool inIsOrdered) {
    Fingerprint fingerprint;
    std::string joined;
    for (const Row& row : inRows) {
        joined.clear();
        for (const std::string& value : row) {
            // Numbers as NormalizedRows writes them.
            const bool isNumber = !value.empty() && std::isdigit(static_cast<unsigned char>(value.back()));
            // "1" and "1.0" both become "1.000000", so a different spelling of the same number is
            // no difference.
            joined += isNumber ? std::to_string(std::stod(value)) : value;
            // Ends each value, or the rows ("a", "bc") and ("ab", "c") would join to the same
            // text.
            joined += '\x1f';
        }
        const std::uint64_t hash = std::hash<std::string>{}(joined);
        fingerprint.sum = inIsOrdered ? fingerprint.sum * 1'000'003 + hash : fingerprint.sum + hash;
        fingerprint.squares += hash * (hash | 1);
        ++fingerprint.count;
    }
    return fingerprint;
}

// Turns the literals into values in the order of their markers; a statement without binds gets a
// null pointer.
smart_ptr<zsql::BindValues> BindsOf(const ChangeGenerator::Statement& inStatement) {
    if (inStatement.binds.empty()) {
        return nullptr;
    }
    std::vector<smart_ptr<I_Value>> values;
    for (const auto& [kind, literal] : inStatement.binds) {
        // Created by kind before the literal is looked at, so that a NULL too is a value of its
        // marker's kind.
        smart_ptr<I_Value> value;
        switch (kind) {
            case ChangeGenerator::EKind::kInteger: value = CreateValueLLong(0); break;
            case ChangeGenerator::EKind::kReal: value = CreateValueDouble(0); break;
            case ChangeGenerator::EKind::kText: value = CreateValueString(u""); break;
        }
        if (literal == "NULL") {
            value->put_IsNull(true);
        } else if (kind == ChangeGenerator::EKind::kInteger) {
            value->put_LLong(std::stoll(literal));
        } else if (kind == ChangeGenerator::EKind::kReal) {
            value->put_Double(std::stod(literal));
        } else {
            // Takes off the enclosing quotes: 'abc' has 5 characters, of which the 3 from position
            // 1 are kept. Each byte then becomes one UTF-16 unit, which holds for ASCII texts.
            const std::string text = literal.substr(1, literal.size() - 2);
            value = CreateValueString(std::u16string(text.begin(), text.end()));
        }
        values.push_back(value);
    }
    return MakeRef<zsql::BindValues>(values);
}

class GeneratedChangesTest : public SqlTest, public testing::WithParamInterface<Run> {
protected:
    /// Even seeds have a small cache, so that pages of the tables and their indexes go out and come back amid
    /// a change.
    GeneratedChangesTest()
        : SqlTest(GetParam().seed % 2 == 0 ? 1024 * 1024 : StartedKernel::kDefaultCacheSize),
          mGenerator(GetParam().seed, GetParam().scale) {}

    /// Runs the statement in both, and false with a failure of the test where they differ.
    bool Apply(const ChangeGenerator::Statement& inStatement) {
        std::string binds;
        for (const auto& [kind, literal] : inStatement.binds) {
            binds += (binds.empty() ? " with " : ", ") + literal;
        }
        // Done before the statement runs, so that the failure message lists the statement that
        // caused it.
        Remember(inStatement.ours + binds);
        std::string ourError;
        std::uint32_t ourCount = 0;
        try {
            ourCount = Execute(inStatement.ours, BindsOf(inStatement));
        } catch (const xException& error) {
            ourError = error.get_ErrorString().toUtf8();
            // An empty text stands for success below, so an error without a message needs one.
            if (ourError.empty()) {
                ourError = "failed";
            }
        }
        std::string sqliteError;
        mOracle.Try(inStatement.sqlite, sqliteError);
        // Read straight after the statement, since the next change through this connection
        // overwrites it.
        const auto sqliteCount = static_cast<std::uint32_t>(sqlite3_changes(mOracle.get()));
        // The outcome may hang on which row is changed first: adding 1 to the unique values 1 and
        // 2 collides if 1 goes first, and succeeds if 2 does. One side failing alone is therefore
        // accepted, provided our unique columns still hold. That check must come before SQLite
        // takes over our rows.
        if (ourError.empty() != sqliteError.empty() && inStatement.isOrderDependent) {
            return HasNoDuplicates(inStatement.table) && TakeOurRows(inStatement.table);
        }
        if (ourError.empty() != sqliteError.empty()) {
            return Mismatch(inStatement.kind,
                            "ours " + (ourError.empty() ? "succeeded" : "failed: " + ourError) +
                                ", SQLite's " +
                                (sqliteError.empty() ? "succeeded" : "failed: " + sqliteError));
        }
        // Here both sides refused the statement, as a refusal by one alone has returned above. The
        // flag lets the test body read the tables at once.
        if (!ourError.empty()) {
            mHasFailed = true;
            // SQLite undid the whole statement, and ours keeps what it had changed before it failed.
            if (inStatement.mayFailMidway) {
                return TakeOurRows(inStatement.table);
            }
            return true;
        }
        // SQLite leaves its count of changes untouched by statements that are no INSERT, UPDATE or
        // DELETE, so after these it would be that of an earlier statement.
        const bool changesRecords = inStatement.kind.find("index") == std::string::npos &&
                                    inStatement.kind != "create" && inStatement.sqlite != "BEGIN" &&
                                    inStatement.sqlite != "COMMIT";
        if (changesRecords && ourCount != sqliteCount) {
            return Mismatch(inStatement.kind, "ours changed " + std::to_string(ourCount) +
                                                  " records, SQLite " + std::to_string(sqliteCount));
        }
        return true;
    }

    /// That our unique columns hold no value twice, which SQLite cannot tell once it takes our rows.
    bool HasNoDuplicates(const std::string& inTable) {
        // A table may stand here more than once, as p does for k and u, so the loop goes on after
        // a match. A table not listed passes.
        for (const auto& [table, columns] : {std::pair{"p", "k"}, {"p", "u"}, {"w", "id"}, {"g", "x, y"}}) {
            if (inTable != table) {
                continue;
            }
            // Cuts "x, y" to "x"; in "k" no comma is found, and the whole name stays. Rows with
            // NULL there are left out, because GROUP BY would gather them into one group and they
            // would look like duplicates.
            const std::string first = std::string(columns).substr(0, std::string(columns).find(','));
            const std::string text = std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + first +
                                     " IS NOT NULL GROUP BY " + columns + " HAVING COUNT(*) > 1";
            if (const Rows twice = Query(text); !twice.empty()) {
                return Mismatch("contents", std::string(table) + " holds a value of " + columns + " " +
                                                twice.front()[0] + " times");
            }
        }
        return true;
    }

    // Replaces SQLite's rows of the table with ours, so that later comparisons start from equal
    // contents. The name must be one of the generator's tables, as the result of the search is
    // dereferenced directly.
    bool TakeOurRows(const std::string& inTable) {
        const auto& tables = mGenerator.get_Tables();
        const auto& table = *std::ranges::find(tables, inTable, &ChangeGenerator::Table::name);
        std::string names;
        for (const auto& column : table.columns) {
            // Naming the columns fixes their order to that of the table description which
            // InsertRows is given as well.
            names += (names.empty() ? "" : ", ") + column.name;
        }
        Rows rows;
        try {
            rows = Query("SELECT " + names + " FROM " + inTable);
        } catch (const xException& error) {
            return Mismatch("read", "reading " + inTable + " failed: " + error.get_ErrorString().toUtf8());
        }
        std::string error;
        mOracle.Try("DELETE FROM " + inTable + ";" + ChangeGenerator::InsertRows(table, rows), error);
        if (!error.empty()) {
            return Mismatch("read", "SQLite refused our rows of " + inTable + ": " + error);
        }
        return true;
    }

    // Compares in two stages: equal fingerprints settle a read cheaply, and different ones lead to
    // the full comparison of normalized rows, which alone decides that there is a mismatch.
    bool CompareContents(const std::string& inWhen) {
        for (const auto& [text, isOrdered] : mGenerator.MakeReads()) {
            Rows ours;
            if (std::getenv("QUILLFERN_CHANGE_TRACE")) {
                std::cerr << mStep << ": ?" << text << '\n';
            }
            try {
                ours = Query(text);
            } catch (const xException& error) {
                return Mismatch("read",
                                inWhen + ": " + text + " failed: " + error.get_ErrorString().toUtf8());
            }
            Rows theirs = mOracle.Run(text);
            if (FingerprintOf(ours, isOrdered) == FingerprintOf(theirs, isOrdered)) {
                continue;
            }
            ours = NormalizedRows(std::move(ours), isOrdered);
            theirs = NormalizedRows(std::move(theirs), isOrdered);
            if (ours != theirs) {
                std::size_t at = 0;
                // Stops at the first different row, counted from 0, or at the end of the shorter
                // result.
                while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) {
                    ++at;
                }
                return Mismatch("contents", inWhen + ": " + text + " gives " + std::to_string(ours.size()) +
                                                " rows, SQLite " + std::to_string(theirs.size()) +
                                                "; at row " + std::to_string(at) + " ours " +
                                                Describe(ours, at) + ", SQLite " + Describe(theirs, at));
            }
        }
        return true;
    }

    /// The diagnosis reads every index against its field, as no query can.
    bool IsSound(const std::string& inWhen) {
        // For RAM tables the diagnosis is skipped altogether. Otherwise a first pass without a
        // report decides, and a second one is made after a failure to collect the details.
        if (std::getenv("QUILLFERN_CHANGE_RAM") || mDatabase->Diagnose()) {
            return true;
        }
        String report;
        mDatabase->Diagnose(MakeRef<String_Stream>(report).get(), EVerboseLevel::kHigh);
        return Mismatch("diagnosis", inWhen + ": " + report.toUtf8().substr(0, 2000));
    }

    // The answer is false in every case, so that a check can record its failure and return in one
    // statement.
    bool Mismatch(const std::string& inKind, const std::string& inWhat) {
        std::ostringstream message;
        message << "MISMATCH seed " << GetParam().seed
                << (GetParam().scale == EScale::kSmall ? " small" : " large") << " step " << mStep << " ["
                << inKind << "] " << inWhat << "\nlast statements:";
        for (const std::string& statement : mRecent) {
            message << "\n  " << (statement.size() > 300 ? statement.substr(0, 300) + "..." : statement);
        }
        ADD_FAILURE() << message.str();
        return false;
    }

    // Keeps the last 8 entries for the failure message. The trace goes to the unbuffered error
    // stream, so it still shows the last statement if the process dies in it.
    void Remember(const std::string& inStatement) {
        if (std::getenv("QUILLFERN_CHANGE_TRACE")) {
            std::cerr << mStep << ": " << inStatement << '\n';
        }
        mRecent.push_back(inStatement);
        if (mRecent.size() > 8) {
            mRecent.pop_front();
        }
    }

    ChangeGenerator mGenerator;
    SqliteOracle mOracle;
    // Stays 0 for the schema and the first rows; the loop of the test counts it from 1.
    int mStep = 0;
    // Set by Apply when both sides refuse a statement, and cleared by the test before each step
    // that it applies.
    bool mHasFailed = false;
    std::deque<std::string> mRecent;
};

TEST_P(GeneratedChangesTest, LeaveTheRowsOfSqlite) {
    for (const auto& statement : mGenerator.MakeSchema()) {
        ASSERT_TRUE(Apply(statement));
    }
    for (const auto& statement : mGenerator.MakeRows()) {
        ASSERT_TRUE(Apply(statement));
    }
    ASSERT_TRUE(CompareContents("after the first rows"));
    const Shape shape = ShapeOf(GetParam().scale);
    int changesSinceRead = 0;
    for (mStep = 1; mStep <= shape.steps; ++mStep) {
        const ChangeGenerator::Step step = mGenerator.MakeStep();
        bool mustRead = false;
        switch (step.kind) {
            case EStep::kFlush:
                Remember("(flush)");
                mDatabase->Flush();
                break;
            case EStep::kReopen:
                Remember("(reopen)");
                // Checked before closing, so that damage already there is not put down to the
                // reopening.
                ASSERT_TRUE(IsSound("before a reopen"));
                Reopen();
                mustRead = true;
                break;
            // A rollback is applied like other statements, but its effect is compared at once
            // rather than with that of later changes.
            case EStep::kRollback: mustRead = true; [[fallthrough]];
            default:
                mHasFailed = false;
                ASSERT_TRUE(Apply(step.statement));
                // A refused change must have left the table as it was, in small tables at once.
                mustRead |= mHasFailed && GetParam().scale == EScale::kSmall;
        }
        // A forced read also restarts the count. Flushes count as steps here, though they change
        // no rows.
        if (mustRead || ++changesSinceRead >= shape.stepsBetweenReads) {
            changesSinceRead = 0;
            ASSERT_TRUE(CompareContents("after " + step.statement.kind));
        }
    }
    ASSERT_TRUE(IsSound("at the end"));
    if (std::getenv("QUILLFERN_CHANGE_RAM")) {
        return;
    }
    // The last comparison reads what was stored, not what the running database still had in its
    // cache.
    Reopen();
    ASSERT_TRUE(CompareContents("at the end, reopened"));
    ASSERT_TRUE(IsSound("at the end, reopened"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedChangesTest, testing::ValuesIn(RunsToDo()),
                         [](const testing::TestParamInfo<Run>& inInfo) {
                             // Gives names such as Small1 and Large3, on which the filters by
                             // scale rely. The scale must be part of the name, as one seed can run
                             // at both.
                             return std::string(inInfo.param.scale == EScale::kSmall ? "Small" : "Large") +
                                    std::to_string(inInfo.param.seed);
                         });

}  // namespace
}  // namespace ork::test
