#include "ORK/publ/Dump/ORK_Dumper.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using SqlDumpTest = SqlTest;

/// Every kind of object that a dump carries, with names that need quoting and records with gaps.
constexpr const char* kSchema[] = {
    "CREATE TYPE \"Co lor\" AS ENUM8('red', 'green'), 'de_DE':('rot', 'gruen')",
    "CREATE KEYVALUE \"store\"",
    "CREATE KEYVALUE \"keyed\" WITH KEY(LONG, VARCHAR)",
    "CREATE SEQUENCE \"se q\" INCREMENT 2 MINVALUE -5 MAXVALUE 1000 START 1",
    "CREATE TABLE `or\"der` (\"id\" LONG NOT NULL PRIMARY KEY, \"select\" VARCHAR(40) DEFAULT 'x''y', "
    "\"d\" DOUBLE, \"t\" TEXT, \"c\" \"Co lor\", \"arr\" LONG[3], \"b\" BOOLEAN, \"j\" JSON, \"bl\" BLOB, "
    "\"dt\" DATE, \"tm\" TIME, \"ts\" DATETIME, \"m\" MONEY, \"v\" VARIANT, \"vb\" VARBINARY(8), "
    "\"ll\" LLONG, \"by\" BYTE, \"twice\" LONG METHOD('id * 2'), \"u\" VARCHAR(10) UNIQUE, \"ix\" LONG "
    "INDEXED)",
    "CREATE TABLE \"line\nitem\" (\"o\" OBJECTPTR, \"ref\" LONG, \"q\" SHORT NOT NULL)",
    "ALTER TABLE `or\"der` ADD CONSTRAINT \"pos\" CHECK (\"id\" > 0)",
    "ALTER TABLE `or\"der` ADD CONSTRAINT \"pair\" INDEX (\"d\", \"b\")",
    "CREATE KEYVALUE \"notes\" FOR TABLE `or\"der`",
    "CREATE BINARY LINK \"bin\" ON TABLES (`or\"der`, \"line\nitem\") AS 0 TO 0 ON DELETE NO CASCADE",
    "CREATE VIEW \"big\" AS SELECT \"id\" FROM `or\"der` WHERE \"id\" > 1",
    "CREATE FUNCTION \"twice\"(n LONG) RETURNS LONG BEGIN RETURN n * 2; END",
};

void BuildSource(SqlTest& ioTest) {
    (void)ioTest;
}

TEST_F(SqlDumpTest, ADumpLoadsBackAndASecondDumpIsTheSame) {
    for (const char* statement : kSchema) {
        Execute(statement);
    }
    Execute(
        "ALTER TABLE \"line\nitem\" MODIFY \"o\" OBJECTPTR CONSTRAINT \"ptr\" REFERENCES `or\"der` "
        "ON DELETE SET NULL");
    for (int id = 1; id <= 6; ++id) {
        Execute(
            "INSERT INTO `or\"der` (\"id\", \"select\", \"d\", \"t\", \"c\", \"arr\", \"b\", \"j\", "
            "\"bl\", \"dt\", \"tm\", \"ts\", \"m\", \"v\", \"vb\", \"ll\", \"by\", \"u\", \"ix\") VALUES (" +
            String().addLLong(id) +
            ", 'it''s\r\n;--', 1.25, 'long text', 'green', ARRAY[1, NULL, 3], true, '{\"a\": [1, \"x\"]}', "
            "x'00FF10', '2024-02-29', '13:14:15', '2024-02-29 13:14:15', 12.5, 7, x'0102', "
            "-9000000000, 3, 'u" +
            String().addLLong(id) + "', " + String().addLLong(id % 3) + ")");
    }
    Execute("INSERT INTO `or\"der` (\"id\") VALUES (7)");
    Execute("DELETE FROM `or\"der` WHERE \"id\" IN (2, 4)");
    for (int id : {1, 3, 5, 6, 7}) {
        Execute("INSERT INTO \"line\nitem\" (\"ref\", \"q\") VALUES (" + String().addLLong(id) + ", 1)");
    }
    Execute(
        "UPDATE \"line\nitem\" SET \"o\" = (SELECT RecID FROM `or\"der` WHERE \"id\" = 5) WHERE \"ref\" = 1");
    Execute("LINK RECORDS(3, 5) OF `or\"der` WITH RECORDS(1, 2) OF \"line\nitem\" USING \"bin\"");
    Execute("KEYVALUE \"store\" INSERT ('k''1': 'v')");
    Execute("SELECT nextval('se q')");
    Execute("SELECT nextval('se q')");

    mDatabase->Dump(*mFolder.LocationOf("first.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                    false, OS_Type::kWindows, "UTF-8");
    const std::string first = mFolder.ReadFile("first.sql");
    ASSERT_TRUE(first.starts_with("\xEF\xBB\xBF-- Quillfern 11 SQL dump --\r\n")) << first.substr(0, 40);

    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const zsql::DumpResult result = target->SqlLoadDump(*mFolder.LocationOf("first.sql"), nullptr,
                                                        mFolder.LocationOf("copy.zdb").get(), "");
    EXPECT_EQ(result.mFailedCount, 0u);

    const auto copy = QueryAs<I_DatabaseEx>(target->get_Database().get());
    copy->Dump(*mFolder.LocationOf("second.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords, false,
               OS_Type::kWindows, "UTF-8");
    std::string second = mFolder.ReadFile("second.sql");
    // The copy has a name of its own.
    const std::size_t name = second.find("\"copy\"");
    ASSERT_NE(name, std::string::npos);
    second.replace(name, 6, "\"test\"");
    second.replace(second.find("USE \"copy\""), 10, "USE \"test\"");
    EXPECT_EQ(second, first);

    const char* checks[] = {
        "SELECT \"id\", \"select\", \"d\", \"t\", \"c\", \"arr\", \"b\", \"j\", \"bl\", \"dt\", \"tm\", "
        "\"ts\", "
        "\"m\", \"v\", \"vb\", \"ll\", \"by\", \"twice\", \"u\", \"ix\" FROM `or\"der`",
        "SELECT \"ref\", \"q\" FROM \"line\nitem\"",
        "SELECT l.\"ref\", r.\"id\" FROM \"line\nitem\" l, `or\"der` r WHERE l.\"o\" = r.RecID",

        "SELECT \"id\" FROM \"big\"",
        "SELECT nextval('se q')",
        "SELECT twice(21)",
    };
    for (const char* check : checks) {
        EXPECT_EQ(FetchRows(*target->SqlSelect(check)), Query(check)) << check;
    }
}

}  // namespace
}  // namespace ork::test
