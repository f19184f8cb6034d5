#include <cstdlib>
#include <iostream>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Errors/Exception.h"
#include "tests/Statements/AlterGenerator.h"
#include "tests/Support/GeneratedRun.h"
#include "tests/Support/ProcessMemory.h"
#include "tests/Support/SqlTest.h"

// QUILLFERN_ALTER_SEEDS=FIRST:COUNT runs those seeds at both scales in place of the few that run by default;
// --gtest_filter='*Small*' or '*Large*' keeps one scale. QUILLFERN_ALTER_TRACE=1 writes every statement to
// the error stream.

namespace ork::test {
namespace {

using EScale = AlterGenerator::EScale;

struct Run {
    std::uint32_t seed;
    EScale scale;
};

std::vector<Run> RunsToDo() {
    std::vector<Run> runs;
    const std::vector<std::uint32_t> seeds = AlterSeeds();
    for (const std::uint32_t seed : seeds) {
        runs.push_back({seed, EScale::kSmall});
    }
    // A large run is a table of tens of thousands of records; by default one.
    for (std::size_t at = 0; at < (std::getenv("QUILLFERN_ALTER_SEEDS") ? seeds.size() : 1); ++at) {
        runs.push_back({seeds[at], EScale::kLarge});
    }
    return runs;
}

std::string Joined(const std::vector<std::string>& inRow) {
    std::string text;
    for (const std::string& value : inRow) {
        text +=
            (text.empty() ? "" : " | ") +
            (value.size() > 60 ? value.substr(0, 30) + "...(" + std::to_string(value.size()) + ")" : value);
    }
    return text;
}

class GeneratedAlterTest : public SqlTest, public testing::WithParamInterface<Run> {
protected:
    /// Even seeds have a small cache, so that pages of the tables and their indexes go out and come back amid
    /// a change.
    GeneratedAlterTest()
        : SqlTest(GetParam().seed % 2 == 0 ? 1024 * 1024 : StartedKernel::kDefaultCacheSize),
          mGenerator(GetParam().seed, GetParam().scale),
          mIsTraced(std::getenv("QUILLFERN_ALTER_TRACE") != nullptr) {}

    /// Runs the statement, and false with a failure of the test where the engine's answer is not the model's.
    bool Apply(const AlterGenerator::Statement& inStatement) {
        Remember(inStatement.isReopen ? "(reopen)" : inStatement.isFlush ? "(flush)" : inStatement.sql);
        std::string error;
        try {
            if (inStatement.isReopen) {
                Reopen();
            } else if (inStatement.isFlush) {
                mDatabase->Flush();
            } else {
                Execute(String(inStatement.sql.c_str()));
            }
        } catch (const xException& failure) {
            const ErrorCodeInfo* info = FindErrorByCode(failure.get_ErrorCode());
            error = info ? info->name : failure.what();
            mLastMessage = failure.what();
        }
        if (error.empty() && !inStatement.errors.empty()) {
            return Mismatch("succeeded, and must fail with " + *inStatement.errors.begin());
        }
        if (!error.empty() && !inStatement.errors.contains(error)) {
            return Mismatch("failed with " + error + " (" + mLastMessage + ")" +
                            (inStatement.errors.empty()
                                 ? ", and must succeed"
                                 : ", and must fail with " + *inStatement.errors.begin()));
        }
        mGenerator.put_Model(inStatement.after);
        return true;
    }

    /// Compares all that the model says of the table with what the database holds.
    bool Compare(const AlterGenerator::Table& inTable) {
        try {
            return CompareReads(inTable);
        } catch (const xException& failure) {
            return Mismatch("reading " + inTable.name + " failed: " + failure.what());
        }
    }

    bool CompareReads(const AlterGenerator::Table& inTable) {
        const std::string& name = inTable.name;
        const Rows count = Query(String(("SELECT COUNT(*) FROM " + name).c_str()));
        if (count.size() != 1 || count[0][0] != std::to_string(inTable.records.size())) {
            return Mismatch(name + " counts " + (count.empty() ? "nothing" : count[0][0]) +
                            " records, and must " + std::to_string(inTable.records.size()));
        }
        Rows rows =
            Query(String(("SELECT " + AlterGenerator::ReadColumns(inTable) + " FROM " + name).c_str()));
        std::sort(rows.begin(), rows.end());
        const auto expected = AlterGenerator::RowsOf(inTable);
        if (rows != expected) {
            std::size_t at = 0;
            while (at < rows.size() && at < expected.size() && rows[at] == expected[at]) {
                ++at;
            }
            std::string where;
            if (at < rows.size() && at < expected.size()) {
                for (std::size_t column = 0; column < rows[at].size() && column < expected[at].size();
                     ++column) {
                    if (rows[at][column] != expected[at][column]) {
                        where = ", column " + inTable.columns[column].name + ": " +
                                rows[at][column].substr(0, 80) + ", must be " +
                                expected[at][column].substr(0, 80);
                        break;
                    }
                }
            }
            return Mismatch(name + " holds " + std::to_string(rows.size()) + " rows, must hold " +
                            std::to_string(expected.size()) + "; row " + std::to_string(at) + where +
                            "\n  ours " + (at < rows.size() ? Joined(rows[at]) : "(none)") + "\n  must " +
                            (at < expected.size() ? Joined(expected[at]) : "(none)"));
        }
        for (const auto& [where, must] : mGenerator.IndexReads(inTable)) {
            const Rows found = Query(String(("SELECT COUNT(*) FROM " + name + " WHERE " + where).c_str()));
            if (found.size() != 1 || found[0][0] != std::to_string(must)) {
                return Mismatch(name + " WHERE " + where + " counts " +
                                (found.empty() ? "nothing" : found[0][0]) + ", must count " +
                                std::to_string(must));
            }
        }
        if (const auto shown =
                Listed("SHOW COLUMNS FROM " + name,
                       {"fld_name", "fld_type", "fld_nullable", "fld_indexed", "fld_unique"}, false);
            shown != AlterGenerator::ColumnsOf(inTable)) {
            return Mismatch(name + " lists its columns otherwise, " +
                            Differences(shown, AlterGenerator::ColumnsOf(inTable)));
        }
        if (const auto shown =
                Listed("SHOW INDEXES FROM " + name, {"fld_field_name", "fld_unique", "fld_name"}, true);
            shown != AlterGenerator::IndexesOf(inTable)) {
            return Mismatch(name + " lists its indexes otherwise, " +
                            Differences(shown, AlterGenerator::IndexesOf(inTable)));
        }
        return true;
    }

    /// The columns of the SHOW, in its order or sorted; a compound index keeps its name, a single one is
    /// named by the engine.
    Rows Listed(const std::string& inShow, const std::vector<std::string>& inColumns, bool inIsIndexes) {
        const auto cursor = mSql->SqlSelect(String(inShow.c_str()));
        Rows rows = cursor ? FetchColumns(*cursor, inColumns) : Rows();
        if (inIsIndexes) {
            for (Row& row : rows) {
                if (row[0].find(',') == std::string::npos) {
                    row[2].clear();
                }
            }
            std::sort(rows.begin(), rows.end());
        }
        return rows;
    }

    /// The first row where the two lists part.
    static std::string Differences(const Rows& inOurs, const Rows& inMust) {
        std::size_t at = 0;
        while (at < inOurs.size() && at < inMust.size() && inOurs[at] == inMust[at]) {
            ++at;
        }
        return "row " + std::to_string(at) + ":\n    ours " +
               (at < inOurs.size() ? Joined(inOurs[at]) : "(none)") + "\n    must " +
               (at < inMust.size() ? Joined(inMust[at]) : "(none)");
    }

    /// A cursor opened before an ALTER TABLE reads the rows that it selected, or is told that a column that
    /// it reads was made anew or dropped; it reads nothing that the change freed.
    bool CompareOpenedCursor(zsql::I_Cursor& ioCursor, const Rows& inSelected, const std::string& inTable) {
        Rows rows;
        try {
            rows = FetchRows(ioCursor);
        } catch (const xException& failure) {
            const ErrorCodeInfo* info = FindErrorByCode(failure.get_ErrorCode());
            if (info && std::string_view(info->name) == "ERR_FIELD_NOT_FOUND") {
                return true;
            }
            return Mismatch("a cursor over " + inTable + " opened before the statement failed with " +
                            (info ? info->name : "") + " (" + failure.what() + ")");
        }
        std::sort(rows.begin(), rows.end());
        if (rows != inSelected) {
            return Mismatch("a cursor over " + inTable + " opened before the statement reads otherwise, " +
                            Differences(rows, inSelected));
        }
        return true;
    }

    void Remember(const std::string& inSql) {
        if (mIsTraced) {
            std::cerr << inSql.substr(0, 2000) << "\n";
        }
        mRecent.Add(inSql.size() > 600 ? inSql.substr(0, 600) + "..." : inSql);
    }

    bool Mismatch(const std::string& inWhat) {
        ADD_FAILURE() << "seed " << GetParam().seed << ", step " << mStep << ": " << inWhat
                      << "\nthe last statements:" << mRecent.Lines();
        return false;
    }

    AlterGenerator mGenerator;
    bool mIsTraced;
    RecentStatements mRecent{8};
    std::string mLastMessage;
    int mStep = 0;
};

/// A large run holds its tables' records in the model, and in the rows read to compare with it: some
/// kilobytes a record beside what the process held before. A copy of the model kept for each statement that
/// filled the tables took ten times as much, and more the larger they were.
constexpr std::uint64_t kLargeRunBytes = std::uint64_t{32} << 20;
constexpr std::uint64_t kLargeRunBytesPerRecord = std::uint64_t{16} << 10;

/// The sanitizers keep freed memory for a while, and the peak shows it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kIsPeakTelling = false;
#else
constexpr bool kIsPeakTelling = true;
#endif

/// Holds the peak of the process's memory over a large run, beside what it held before, against the records
/// of the model at the end; nothing where the system does not let the peak be set back.
class StLargeRunPeak {
public:
    /// inGenerator outlives the scope.
    StLargeRunPeak(const AlterGenerator& inGenerator, EScale inScale)
        : mGenerator(inGenerator),
          mIsMeasured(kIsPeakTelling && inScale == EScale::kLarge && ResetMemoryPeak()),
          mBefore(mIsMeasured ? MemoryFigure("VmRSS") : 0) {}
    ~StLargeRunPeak() {
        if (!mIsMeasured) {
            return;
        }
        std::uint64_t records = 0;
        for (const AlterGenerator::Table& table : mGenerator.get_Model().tables) {
            records += table.records.size();
        }
        // What the process had in use when the peak was set back may have been less than mBefore.
        const std::uint64_t highest = MemoryFigure("VmHWM");
        const std::uint64_t peak = highest > mBefore ? highest - mBefore : 0;
        std::cout << "peak of memory beside what was in use: " << (peak >> 20) << " MiB for " << records
                  << " records\n";
        EXPECT_LT(peak, kLargeRunBytes + records * kLargeRunBytesPerRecord);
    }

private:
    const AlterGenerator& mGenerator;
    bool mIsMeasured;
    std::uint64_t mBefore;
};

TEST_P(GeneratedAlterTest, KeepsTheModelsRecords) {
    const StLargeRunPeak peak(mGenerator, GetParam().scale);
    while (const std::optional<AlterGenerator::Statement> statement = mGenerator.NextSetup()) {
        ASSERT_TRUE(Apply(*statement));
    }
    for (const auto& table : mGenerator.get_Model().tables) {
        ASSERT_TRUE(Compare(table));
    }
    for (mStep = 1; mStep <= mGenerator.get_Steps(); ++mStep) {
        const AlterGenerator::Statement statement = mGenerator.Next();
        // Every fourth change of a small table's structure has a cursor opened before it over that table.
        smart_ptr<zsql::I_Cursor> opened;
        Rows selected;
        if (statement.kind == "alter" && GetParam().scale == EScale::kSmall && mStep % 4 == 0) {
            const AlterGenerator::Table& table = mGenerator.get_Model().tables[statement.table];
            opened = mSql->SqlSelect(
                String(("SELECT " + AlterGenerator::ReadColumns(table) + " FROM " + table.name).c_str()));
            selected = AlterGenerator::RowsOf(table);
        }
        ASSERT_TRUE(Apply(statement));
        if (opened) {
            ASSERT_TRUE(
                CompareOpenedCursor(*opened, selected, mGenerator.get_Model().tables[statement.table].name));
            opened = nullptr;
        }
        const bool isEveryTable = statement.table < 0 || mStep % 20 == 0;
        if (!isEveryTable && mStep % mGenerator.get_StepsBetweenReads() != 0) {
            continue;
        }
        const auto& tables = mGenerator.get_Model().tables;
        for (std::size_t table = 0; table < tables.size(); ++table) {
            if (isEveryTable || static_cast<int>(table) == statement.table) {
                ASSERT_TRUE(Compare(tables[table]));
            }
        }
    }
    EXPECT_TRUE(mDatabase->Diagnose());
}

std::string NameOf(const testing::TestParamInfo<Run>& inInfo) {
    return std::string(inInfo.param.scale == EScale::kSmall ? "Small" : "Large") +
           std::to_string(inInfo.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedAlterTest, testing::ValuesIn(RunsToDo()), NameOf);

}  // namespace
}  // namespace ork::test
