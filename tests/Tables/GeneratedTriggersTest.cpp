#include <cstdlib>
#include <deque>
#include <iostream>
#include <set>
#include <sstream>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/Exception.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"
#include "tests/Tables/TriggerGenerator.h"

// QUILLFERN_TRIGGER_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default.
// QUILLFERN_TRIGGER_TRACE=1 writes every statement to the error stream.

namespace ork::test {
namespace {

using ERoad = TriggerGenerator::ERoad;
using EStep = TriggerGenerator::EStep;

constexpr int kSteps = 150;

std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_TRIGGER_SEEDS", 1, 6);
}

std::string Describe(const Rows& inRows, std::size_t inAt) {
    if (inAt >= inRows.size()) {
        return "no row";
    }
    std::string text;
    for (const std::string& value : inRows[inAt]) {
        text += (text.empty() ? "" : " | ") + value;
    }
    return text;
}

class GeneratedTriggersTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    GeneratedTriggersTest() : mGenerator(GetParam()) {
        mOracle.Run("PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON");
    }

    /// Runs the statement in both, and false with a failure of the test where they differ.
    bool Apply(const TriggerGenerator::Statement& inStatement) {
        Remember(inStatement.ours);
        std::string ourError;
        bool isKeyRefused = false;
        std::uint32_t ourCount = 0;
        try {
            ourCount = Execute(inStatement.ours);
        } catch (const xException& error) {
            isKeyRefused = error.get_ErrorCode() == ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION;
            ourError = error.get_ErrorString().toUtf8();
            if (ourError.empty()) {
                ourError = "failed";
            }
        }
        if (!ourError.empty()) {
            Trace("  ours failed: " + ourError);
        }
        if (inStatement.road == ERoad::kOursOnly) {
            return !ourError.empty() || Mismatch(inStatement.kind, "ours took a second trigger of one slot");
        }
        std::string sqliteError;
        const std::uint32_t sqliteCount = RunInSqlite(inStatement, sqliteError);
        // Without a record of key 0, which a DELETE of all records took, ours writes a SET DEFAULT that
        // SQLite refuses.
        if (ourError.empty() != sqliteError.empty() && (inStatement.isOrderDependent || IsKeyZeroMissing())) {
            ++mOrderDependent;
            return TakeOurRows();
        }
        if (ourError.empty() != sqliteError.empty()) {
            return Mismatch(inStatement.kind,
                            "ours " + (ourError.empty() ? "succeeded" : "failed: " + ourError) +
                                ", SQLite's " +
                                (sqliteError.empty() ? "succeeded" : "failed: " + sqliteError));
        }
        if (!ourError.empty()) {
            // SQLite's INSERT OR FAIL and UPDATE OR FAIL keep what they did before a duplicate key, as ours
            // does, also in the triggers that they fire (not so the statement triggers' bodies, which the
            // harness runs as they stand). But an UPDATE of ours that gives constants and fires
            // no BEFORE row trigger checks all its records before it writes any.
            const bool keepsEarlierRecords = inStatement.event == TriggerGenerator::EEvent::kInsert ||
                                             (inStatement.event == TriggerGenerator::EEvent::kUpdate &&
                                              mGenerator.UpdatesOneByOne(inStatement));
            if (isKeyRefused && mKeptWorkOfRefusal && keepsEarlierRecords &&
                !CompareContents("after a refused " + inStatement.kind)) {
                return false;
            }
            // SQLite undid the refused record's statement, and ours keeps what that record's triggers and
            // cascades wrote before the refusal. A cascade refused in a cycle of records that refer to each
            // other leaves the first of them, which stays, pointing at the next, which is gone.
            return TakeOurRows(inStatement.event == TriggerGenerator::EEvent::kDelete);
        }
        if (inStatement.isWhole && inStatement.event == TriggerGenerator::EEvent::kDelete) {
            // Without row triggers of its own, a DELETE of every record deletes each key's referring records
            // at once, in the order of their table, where SQLite goes record by record.
            if (!CompareContents("after " + inStatement.kind + ", in any order of the audit", false) ||
                !TakeOurRows()) {
                return false;
            }
        }
        if (inStatement.road != ERoad::kSchema && ourCount != sqliteCount) {
            return Mismatch(inStatement.kind, "ours changed " + std::to_string(ourCount) +
                                                  " records, SQLite " + std::to_string(sqliteCount));
        }
        return true;
    }

    bool IsKeyZeroMissing() {
        return std::ranges::any_of(mGenerator.get_Tables(), [&](const TriggerGenerator::Table& inTable) {
            return mOracle.Run("SELECT COUNT(*) FROM " + inTable.name + " WHERE id = 0").front()[0] == "0";
        });
    }

    /// The statement as ours runs it: statement triggers around one statement for each record.
    std::uint32_t RunInSqlite(const TriggerGenerator::Statement& inStatement, std::string& outError) {
        std::uint32_t count = 0;
        const auto run = [&](const std::string& inText) {
            Trace("  sqlite: " + inText);
            mOracle.Try(inText, outError);
            count += static_cast<std::uint32_t>(sqlite3_changes(mOracle.get()));
            mKeptWorkOfRefusal =
                inText.find(" OR FAIL ") != std::string::npos &&
                outError.find("UNIQUE constraint failed: " + inStatement.table + ".") != std::string::npos;
            return outError.empty();
        };
        if (inStatement.road == ERoad::kSchema) {
            for (const std::string& text : inStatement.sqlite) {
                if (!run(text)) {
                    return 0;
                }
            }
            return 0;
        }
        // Ours chooses the records before it fires anything.
        Rows records;
        if (inStatement.road == ERoad::kEach || inStatement.road == ERoad::kSelected) {
            records = mOracle.Run(inStatement.select);
        }
        // A DELETE or INSERT ... SELECT that finds no record fires no statement trigger, and an UPDATE fires
        // only its BEFORE one, unless it gives every column a constant and so goes through the table's road
        // for many records.
        const bool isEmpty = records.empty() && !inStatement.isWhole &&
                             (inStatement.road == ERoad::kEach || inStatement.road == ERoad::kSelected);
        const bool firesBefore = !isEmpty || inStatement.event == TriggerGenerator::EEvent::kUpdate;
        const bool firesAfter = !isEmpty || (firesBefore && inStatement.isBulk);
        for (const std::string& text : mGenerator.StatementBodies(inStatement, true)) {
            if (firesBefore && !run(text)) {
                return 0;
            }
        }
        count = 0;
        if (inStatement.road == ERoad::kRows) {
            for (const std::string& text : inStatement.sqlite) {
                if (!run(text)) {
                    return 0;
                }
            }
        } else {
            for (const Row& row : records) {
                std::string values;
                for (const std::string& value : row) {
                    values += (values.empty() ? "" : ", ") + value;
                }
                std::string text = inStatement.each;
                text.replace(text.find('?'), 1, values);
                if (!run(text)) {
                    return 0;
                }
            }
        }
        // Ours counts the records that a DELETE chose, also those that a cascade took before their turn.
        const auto changed = inStatement.event == TriggerGenerator::EEvent::kDelete
                                 ? static_cast<std::uint32_t>(records.size())
                                 : count;
        for (const std::string& text : mGenerator.StatementBodies(inStatement, false)) {
            if (firesAfter && !run(text)) {
                return 0;
            }
        }
        return changed;
    }

    std::string Columns(const TriggerGenerator::Table& inTable) const {
        std::string columns;
        for (const std::string& column : inTable.Columns()) {
            columns += ", " + column;
        }
        return columns;
    }

    /// SQLite takes our rows, with our record numbers, and then must find every reference whole.
    bool TakeOurRows(bool inMayBreakCycles = false) {
        ++mTaken;
        std::string load = "INSERT INTO quiet VALUES (1); PRAGMA foreign_keys = OFF; DELETE FROM audit;";
        for (const auto& table : mGenerator.get_Tables()) {
            load += "DELETE FROM " + table.name + ";";
        }
        const auto insert = [&](const std::string& inTable, const std::string& inColumns,
                                const Rows& inRows) {
            for (const Row& row : inRows) {
                std::string values;
                for (const std::string& value : row) {
                    const bool isText = !value.empty() && value != "NULL" &&
                                        !std::isdigit(static_cast<unsigned char>(value.back()));
                    values += (values.empty() ? "" : ", ") + (isText ? "'" + value + "'" : value);
                }
                load += "INSERT INTO " + inTable + " (" + inColumns + ") VALUES (" + values + ");";
            }
        };
        try {
            for (const auto& table : mGenerator.get_Tables()) {
                insert(table.name, "rid" + Columns(table),
                       Query("SELECT RecID" + Columns(table) + " FROM " + table.name + " ORDER BY RecID"));
            }
            insert("audit", "tag, a, b, c, d", Query("SELECT tag, a, b, c, d FROM audit ORDER BY RecID"));
        } catch (const xException& error) {
            return Mismatch("read", "reading ours failed: " + error.get_ErrorString().toUtf8());
        }
        load += "PRAGMA foreign_keys = ON; DELETE FROM quiet";
        std::string error;
        mOracle.Try(load, error);
        if (!error.empty()) {
            return Mismatch("read", "SQLite refused our rows: " + error);
        }
        for (const Row& broken : mOracle.Run("PRAGMA foreign_key_check")) {
            const std::string record = broken[0] + " " + broken[1];
            // Without its record of key 0, which a DELETE of all records took, a SET DEFAULT of ours points
            // at nothing, as the guide says.
            const bool isDefaultMissing =
                mOracle.Run("SELECT COUNT(*) FROM " + broken[2] + " WHERE id = 0").front()[0] == "0";
            if (mBrokenCycles.contains(record) || isDefaultMissing ||
                (inMayBreakCycles && broken[0] == broken[2])) {
                mBrokenCycles.insert(record);
                continue;
            }
            return Mismatch("contents", "ours keeps a reference of " + broken[0] + " record " + broken[1] +
                                            " to a missing record of " + broken[2]);
        }
        return true;
    }

    bool CompareContents(const std::string& inWhen, bool inIsAuditOrdered = true) {
        std::vector<std::pair<std::string, std::string>> reads;
        for (const auto& table : mGenerator.get_Tables()) {
            reads.emplace_back("SELECT RecID" + Columns(table) + " FROM " + table.name + " ORDER BY RecID",
                               "SELECT rid" + Columns(table) + " FROM " + table.name + " ORDER BY rid");
        }
        // The order of the audit's rows is the order in which the triggers fired.
        reads.emplace_back("SELECT tag, a, b, c, d FROM audit ORDER BY RecID",
                           "SELECT tag, a, b, c, d FROM audit ORDER BY rowid");
        for (const auto& [oursText, sqliteText] : reads) {
            const bool isOrdered = inIsAuditOrdered || &oursText != &reads.back().first;
            // Out of order, a trigger's OLD may show a pointer that an earlier deletion released or not: then
            // only which trigger fired for which record is compared.
            const auto firings = [&](Rows inRows) {
                for (Row& row : inRows) {
                    row.resize(isOrdered ? row.size() : 2);
                }
                return NormalizedRows(std::move(inRows), isOrdered);
            };
            Rows ours;
            try {
                ours = firings(Query(oursText));
            } catch (const xException& error) {
                return Mismatch("read",
                                inWhen + ": " + oursText + " failed: " + error.get_ErrorString().toUtf8());
            }
            const Rows theirs = firings(mOracle.Run(sqliteText));
            if (ours != theirs) {
                std::size_t at = 0;
                while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) {
                    ++at;
                }
                for (std::size_t row = at; row < std::max(ours.size(), theirs.size()); ++row) {
                    Trace("  ours " + Describe(ours, row) + "   SQLite " + Describe(theirs, row));
                }
                return Mismatch("contents", inWhen + ": " + oursText + " gives " +
                                                std::to_string(ours.size()) + " rows, SQLite " +
                                                std::to_string(theirs.size()) + "; at row " +
                                                std::to_string(at) + " ours " + Describe(ours, at) +
                                                ", SQLite " + Describe(theirs, at));
            }
        }
        return true;
    }

    bool Mismatch(const std::string& inKind, const std::string& inWhat) {
        std::ostringstream message;
        message << "MISMATCH seed " << GetParam() << " step " << mStep << " [" << inKind << "] " << inWhat
                << "\nlast statements:";
        for (const std::string& statement : mRecent) {
            message << "\n  " << statement;
        }
        ADD_FAILURE() << message.str();
        return false;
    }

    void Trace(const std::string& inText) const {
        if (std::getenv("QUILLFERN_TRIGGER_TRACE")) {
            std::cerr << mStep << ": " << inText << '\n';
        }
    }

    void Remember(const std::string& inStatement) {
        Trace(inStatement);
        mRecent.push_back(inStatement);
        if (mRecent.size() > 12) {
            mRecent.pop_front();
        }
    }

    TriggerGenerator mGenerator;
    SqliteOracle mOracle;
    /// Whether SQLite's last statement was refused for a duplicate key of its own table by OR FAIL, which
    /// then keeps what it did; a refusal in a trigger that it fires undoes more.
    bool mKeptWorkOfRefusal = false;
    int mStep = 0;
    int mTaken = 0;
    int mOrderDependent = 0;
    /// The records left pointing at a record gone, by a refused cascade or a SET DEFAULT, as "table rid".
    std::set<std::string> mBrokenCycles;
    std::deque<std::string> mRecent;
};

TEST_P(GeneratedTriggersTest, WriteWhatSqliteWrites) {
    for (const auto& statement : mGenerator.MakeSchema()) {
        ASSERT_TRUE(Apply(statement));
    }
    for (const auto& statement : mGenerator.MakeRows()) {
        ASSERT_TRUE(Apply(statement));
    }
    for (const auto& statement : mGenerator.MakeTriggers()) {
        ASSERT_TRUE(Apply(statement));
    }
    ASSERT_TRUE(CompareContents("after the first rows"));
    for (mStep = 1; mStep <= kSteps; ++mStep) {
        const TriggerGenerator::Step step = mGenerator.MakeStep();
        switch (step.kind) {
            case EStep::kFlush:
                Remember("(flush)");
                mDatabase->Flush();
                break;
            case EStep::kReopen:
                Remember("(reopen)");
                Reopen();
                break;
            case EStep::kStatement: ASSERT_TRUE(Apply(step.statement));
        }
        ASSERT_TRUE(CompareContents("after " + step.statement.kind));
    }
    Reopen();
    ASSERT_TRUE(CompareContents("at the end, reopened"));
    if (std::getenv("QUILLFERN_TRIGGER_TRACE")) {
        std::cerr << "seed " << GetParam() << ": " << mTaken << " refusals, " << mOrderDependent
                  << " of them where the order decided, " << mBrokenCycles.size()
                  << " references left broken in cycles\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedTriggersTest, testing::ValuesIn(SeedsToRun()), SeedName);

}  // namespace
}  // namespace ork::test
