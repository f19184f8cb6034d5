#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using DropTableTest = SqlTest;

TEST_F(DropTableTest, ATableInUseKeepsTheForeignKeysToIt) {
    Execute("CREATE TABLE t (id INT PRIMARY KEY); CREATE TABLE child (p INT REFERENCES t (id))");
    const auto cursor = mSql->SqlSelect("SELECT * FROM t");
    EXPECT_ERROR(ERR_TABLE_IN_USE, Execute("DROP TABLE t"));
    EXPECT_ERROR(ERR_TABLE_IN_USE, Execute("CREATE OR REPLACE TABLE t (a INT)"));
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Execute("INSERT INTO child VALUES (2)"));
}

}  // namespace
}  // namespace ork::test
