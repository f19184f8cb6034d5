// What the SQL case files cannot reach of procedural SQL: lazy compilation, and the report of how a block
// ran.

#include "ZShared/Objects/Scope.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using RoutinesTest = SqlTest;

// A lazy connection stores a routine whose body does not prepare, and hears of it at the first call.
TEST_F(RoutinesTest, LazyCompilationReportsTheBodyAtTheFirstCall) {
    EXPECT_ERROR(ERR_TABLE_NOT_FOUND, Execute("CREATE PROCEDURE p() BEGIN SELECT a FROM later; END"));
    {
        const StValue lazy(gLazySQLCompilation, true);
        Execute("CREATE PROCEDURE p() BEGIN SELECT a FROM later; END");
        Execute(
            "CREATE FUNCTION f() RETURNS INT BEGIN DECLARE n INT; SET n = SELECT COUNT(*) FROM later; RETURN "
            "n; END");
    }
    EXPECT_ERROR(ERR_TABLE_NOT_FOUND, Execute("CALL p()"));
    EXPECT_ERROR(ERR_TABLE_NOT_FOUND, Query("SELECT f()"));
    Execute("CREATE TABLE later (a INT); INSERT INTO later VALUES (4)");
    EXPECT_EQ(Query("CALL p()"), (Rows{{"4"}}));
    EXPECT_EQ(Query("SELECT f()"), (Rows{{"1"}}));
}

// The report names each step of a block: the block, its assignments, its cursors and its calls.
TEST_F(RoutinesTest, TheReportOfABlockNamesItsSteps) {
    Execute("CREATE TABLE t (a INT); INSERT INTO t VALUES (1); CREATE PROCEDURE p() BEGIN SET @p = 1; END");
    const auto result = mSql->SqlQueryEx(
        "BEGIN DECLARE c CURSOR FOR SELECT a FROM t; DECLARE v INT; OPEN c; FETCH NEXT FROM c INTO v; CLOSE "
        "c; "
        "IF v = 1 THEN SET @v = v; END IF CALL p(); END",
        zsql::kCollectTunes, {}, nullptr);
    const String report = result->get_Tunes()->get_Items().back();
    for (const char16_t* step : {u"Block", u"VAR", u"ASSIGN", u"CURSOR", u"Open cursor", u"Fetch cursor",
                                 u"Close cursor", u"IF", u"SP", u"CALL PROCEDURE"}) {
        EXPECT_NE(report.find(step), String::kNotFound) << String(step).toUtf8();
    }
}

// A call that gives rows where a query stands reports them beside the call's own step.
TEST_F(RoutinesTest, TheReportOfACallAsAQueryCountsItsRows) {
    Execute(
        "CREATE TABLE t (a INT); INSERT INTO t VALUES (1), (2); CREATE PROCEDURE p() BEGIN SELECT a FROM t; "
        "END");
    for (const char* sql : {"SELECT * FROM (CALL p())", "CALL p()"}) {
        const auto result = mSql->SqlQueryEx(sql, zsql::kCollectTunes, {}, nullptr);
        const String report = result->get_Tunes()->get_Items().back();
        EXPECT_NE(report.find(u"DO Select from SP : TIME = "), String::kNotFound) << report.toUtf8();
        EXPECT_NE(report.find(u"ROWS = 2"), String::kNotFound) << report.toUtf8();
        EXPECT_NE(report.find(u"CALL PROCEDURE"), String::kNotFound) << report.toUtf8();
    }
}

}  // namespace
}  // namespace ork::test
