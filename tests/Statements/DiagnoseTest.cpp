/*
 * Runs the maintenance statements through SQL and checks what they tell the user. The first two
 * tests compare the text that DIAGNOSE returns, with its file and with itself before and after a
 * repair. The last one reads the steps that the engine adds to a list given to InitQueryOptions,
 * which is emptied before each case.
 */
#include <fstream>
#include <regex>

#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using DiagnoseTest = SqlTest;

// A file that can't be opened reads as an empty string, so a missing report shows up as a
// mismatch.
std::string ReadReport(const TempFolder& inFolder) {
    std::ifstream file(inFolder.PathOf("Diagnose_report.txt"));
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(DiagnoseTest, TheResultIsTheReportFile) {
    Execute("CREATE TABLE a (n INT); CREATE TABLE b (n INT)");
    const std::string report = Query("DIAGNOSE TABLE b, a HIGH").at(0).at(0);
    EXPECT_EQ(report, ReadReport(mFolder));
    // Must come first: npos is the largest value, so the order check below would pass with "Table:
    // a" missing.
    ASSERT_NE(report.find("Table: a"), std::string::npos);
    EXPECT_LT(report.find("Table: b"), report.find("Table: a"));

    const TempFolder other;
    const Rows rows = Query("DIAGNOSE DATABASE LOW '" + other.PathOf("") + "'");
    EXPECT_EQ(rows, (Rows{{ReadReport(other)}}));
    EXPECT_EQ(report, ReadReport(mFolder));
}

TEST_F(DiagnoseTest, RepairMendsWhatDiagnoseReports) {
    Execute("CREATE TABLE t (n INT); INSERT INTO t VALUES (1), (2)");
    const Rows sound = Query("DIAGNOSE TABLE t NORMAL");
    // Two records were inserted, so a count of 1 contradicts the table's contents.
    mDatabase->FindTable("t")->get_Storage()->SetRecCount(1);
    EXPECT_NE(Query("DIAGNOSE TABLE t NORMAL"), sound);
    Execute("REPAIR TABLE t");
    EXPECT_EQ(Query("DIAGNOSE TABLE t NORMAL"), sound);
}

TEST_F(DiagnoseTest, RecordsAStepForEachObjectInTheStatementsOrder) {
    Execute("CREATE TABLE a (n INT INDEXED, m VARCHAR(9)); CREATE TABLE b (n INT)");
    const auto tunes = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(nullptr, tunes, nullptr);
    // The steps right under the statement; what an object checks for itself lies deeper.
    const std::regex step(R"(\n    FOR (\w+) \[([^\]]*)\]  DO (\w+) : TIME = \d+ : )");
    // A table named twice gives two steps, and B is reported under its created name, b.
    for (const auto& [sql, expected] : std::initializer_list<std::pair<const char*, const char*>>{
             {"REINDEX TABLE a, b, a", "Table a Reindex, Table b Reindex, Table a Reindex"},
             {"REPAIR TABLE B; REPAIR FIELD a.m, b.n", "Table B Repair, Field m Repair, Field n Repair"},
             {"REINDEX DATABASE", "Database test.zdb Reindex"},
             {"COMPACT", "Database test.zdb Compact"},
             {"DEFRAGMENT", "Database test.zdb Defragment"},
             {"DIAGNOSE TABLE b, a", "Table b Diagnose, Table a Diagnose"},
             {"DIAGNOSE FIELD a.n, a.m", "Field n Diagnose, Field m Diagnose"},
         }) {
        tunes->Clear();
        Execute(sql);
        std::string report;
        for (const String& item : tunes->get_Items()) {
            report += item.toUtf8();
        }
        std::string steps;
        // "\n    FOR Table [a]  DO Reindex : TIME = 5 : " gives "Table a Reindex"; a fifth leading
        // space prevents a match.
        for (auto found = std::sregex_iterator(report.begin(), report.end(), step);
             found != std::sregex_iterator(); ++found) {
            steps += (steps.empty() ? "" : ", ") + (*found)[1].str() + " " + (*found)[2].str() + " " +
                     (*found)[3].str();
        }
        EXPECT_EQ(steps, expected) << sql << "\n" << report;
    }
}

}  // namespace
}  // namespace ork::test
