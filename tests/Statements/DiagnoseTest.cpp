#include <fstream>

#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using DiagnoseTest = SqlTest;

std::string ReadReport(const TempFolder& inFolder) {
    std::ifstream file(inFolder.PathOf("Diagnose_report.txt"));
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(DiagnoseTest, TheResultIsTheReportFile) {
    Execute("CREATE TABLE a (n INT); CREATE TABLE b (n INT)");
    const std::string report = Query("DIAGNOSE TABLE b, a HIGH").at(0).at(0);
    EXPECT_EQ(report, ReadReport(mFolder));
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
    mDatabase->FindTable("t")->get_Storage()->SetRecCount(1);
    EXPECT_NE(Query("DIAGNOSE TABLE t NORMAL"), sound);
    Execute("REPAIR TABLE t");
    EXPECT_EQ(Query("DIAGNOSE TABLE t NORMAL"), sound);
}

}  // namespace
}  // namespace ork::test
