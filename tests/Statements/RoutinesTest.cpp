// What the SQL case files cannot reach of stored routines: lazy compilation.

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

}  // namespace
}  // namespace ork::test
