#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Sql/ORK_SqlScript.h"
#include "ZShared/Unicode/I_Converter.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using SqlLoadTest = SqlTest;

/// Statements that run, one that fails, one that cannot be parsed, separators inside literals and comments,
/// and a last statement that the end of the file cut short.
constexpr char kScript[] =
    "CREATE TABLE t (n LONG, s VARCHAR(80));\r\n"
    "-- a comment; with a separator\r\n"
    "INSERT INTO t VALUES (1, 'a;b'), (2, 'caf\xC3\xA9 \xE2\x82\xAC');\r\n"
    "INSERT INTO missing VALUES (3);\r\n"
    "INSERT INTO t VALUES (4, 'x' ;\r\n"
    "/* ; */ INSERT INTO t VALUES (5, 'it''s');\r\n"
    "DELETE FROM t";

std::string Encode(std::string_view inUtf8, const char* inEncoding, std::string_view inSignature) {
    std::string bytes(inSignature);
    CreateConverter(inEncoding)->FromUnicode(String(inUtf8).view(), bytes);
    return bytes;
}

TEST_F(SqlLoadTest, RunsEachWholeStatementOnceInAnyEncoding) {
    const struct {
        const char* encoding;
        const char* named;
        std::string_view signature;
        std::uint32_t failed = 2;
    } cases[] = {
        {"UTF-16LE", "", "\xFF\xFE"},
        {"UTF-8", "", "\xEF\xBB\xBF"},
        {"UTF-8", "", ""},
        {"UTF-16LE", "utf-16le", ""},
        {"ISO-8859-15", "ISO-8859-15", ""},
        {"UTF-16LE", "ISO-8859-1", "\xFF\xFE"},
        {"UTF-32LE", "", std::string_view("\xFF\xFE\x00\x00", 4)},
        {"UTF-32BE", "UTF-32", std::string_view("\x00\x00\xFE\xFF", 4)},
        // Read as UTF-8, which has no character for two of its bytes, the load fails.
        {"ISO-8859-15", "", "", 3},
    };
    int round = 0;
    for (const auto& test : cases) {
        const std::string name = "dump" + std::to_string(++round) + ".sql";
        mFolder.WriteFile(name, Encode(kScript, test.encoding, test.signature));
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto location = mFolder.LocationOf("loaded" + std::to_string(round) + ".zdb");
        const zsql::DumpResult result =
            target->SqlLoadDump(*mFolder.LocationOf(name), nullptr, location.get(), test.named);
        // The cut DELETE runs as the end of the file ends it.
        EXPECT_EQ(result.mSuccessfulCount, 4u) << test.encoding << " " << test.named;
        EXPECT_EQ(result.mFailedCount, test.failed) << test.encoding << " " << test.named;
        EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT COUNT(*) FROM t")), (Rows{{"0"}}));
    }
}

TEST_F(SqlLoadTest, AStatementMayCrossAnyNumberOfPieces) {
    // Long texts of characters of two and three bytes, so that pieces end inside characters and statements.
    std::string script = "CREATE TABLE t (n LONG, s TEXT);\n";
    std::vector<std::string> texts;
    for (int n = 1; n <= 5; ++n) {
        std::string text;
        for (int i = 0; i < 30'000 * n; ++i) {
            text += i % 3 ? "\xC3\xA9" : "\xE2\x82\xAC";
        }
        texts.push_back(text);
        script += "INSERT INTO t VALUES (" + std::to_string(n) + ", '" + text + "');\n";
    }
    for (const char* encoding : {"UTF-8", "UTF-16LE"}) {
        const std::string name = std::string("long-") + encoding + ".sql";
        mFolder.WriteFile(name, Encode(script, encoding, ""));
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto location = mFolder.LocationOf(name + ".zdb");
        const zsql::DumpResult result =
            target->SqlLoadDump(*mFolder.LocationOf(name), nullptr, location.get(), encoding);
        EXPECT_EQ(result.mSuccessfulCount, 6u);
        EXPECT_EQ(result.mFailedCount, 0u);
        const Rows rows = FetchRows(*target->SqlSelect("SELECT n, s FROM t"));
        ASSERT_EQ(rows.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(rows[i][1] == texts[i]) << encoding << " " << i;
        }
    }
}

TEST_F(SqlLoadTest, ABlockOfManyInsertsIsCutOnce) {
    // The INSERTs of the procedure's body are no statements of the script, and the rows after it still are.
    // Cut again at each of them, a body of 20,000 took the load minutes.
    constexpr int kInserts = 20'000;
    std::string script = "CREATE TABLE \"t\" (n LONG);\nCREATE PROCEDURE p() BEGIN\n";
    for (int n = 1; n <= kInserts; ++n) {
        script += "INSERT INTO \"t\" VALUES (" + std::to_string(n) + ");\n";
    }
    script += "END;\nINSERT INTO \"t\" VALUES (-1);\nINSERT INTO \"t\" VALUES (-2);\n";
    mFolder.WriteFile("block.sql", script);
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto location = mFolder.LocationOf("block.zdb");
    const zsql::DumpResult result =
        target->SqlLoadDump(*mFolder.LocationOf("block.sql"), nullptr, location.get(), "");
    EXPECT_EQ(result.mSuccessfulCount, 4u);
    EXPECT_EQ(result.mFailedCount, 0u);
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT COUNT(*), MIN(n) FROM t")), (Rows{{"2", "-2"}}));
    target->SqlExecute("CALL p()");
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT COUNT(*), MAX(n) FROM t")),
              (Rows{{std::to_string(kInserts + 2), std::to_string(kInserts)}}));
}

TEST_F(SqlLoadTest, InsertsThatRunTogetherStillSucceedOrFailEachOnItsOwn) {
    // Failures when the values are read, when a row is added, and of a row's own shape, in one run.
    std::string script = "CREATE TABLE \"r\" (n LONG NOT NULL UNIQUE, s VARCHAR(5));\r\n";
    const char* rows[] = {"1, 'a'", "2, 'b'",         "NULL, 'c'", "4, 'd', 5",
                          "2, 'e'", "6, 'f'",         "7, 'g;'",   "(SELECT MAX(n) FROM \"r\") + 1, 'h'",
                          "9",      "10, 'jjjjjjjjj'"};
    for (const char* row : rows) {
        script += std::string("INSERT INTO \"r\" (n, s) VALUES (") + row + ");\r\n";
    }
    script += "INSERT INTO \"r\" (n, s) VALUES (11, 'k')";
    mFolder.WriteFile("run.sql", script);
    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, nullptr);
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto location = mFolder.LocationOf("run.zdb");
    const zsql::DumpResult result =
        target->SqlLoadDump(*mFolder.LocationOf("run.sql"), nullptr, location.get(), "");
    InitQueryOptions(nullptr, nullptr, nullptr);
    // Each statement on its own, as the load must have run them.
    std::uint64_t succeeded = 0;
    std::vector<std::string> failed;
    const std::string ended = script + ";";
    for (const std::string_view statement : zsql::SplitSqlScript(ended)) {
        try {
            Execute(String(statement));
            ++succeeded;
        } catch (const xException&) {
            failed.emplace_back(statement.substr(std::min(statement.find("VALUES"), statement.size())));
        }
    }
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT RecID, n, s FROM r")), Query("SELECT RecID, n, s FROM r"));
    EXPECT_EQ(result.mSuccessfulCount, succeeded);
    EXPECT_EQ(result.mFailedCount, failed.size());
    EXPECT_GE(failed.size(), 3u);
    for (const std::string& failing : failed) {
        bool isNamed = false;
        for (std::uint32_t position = 1; position <= warnings->get_Count(); ++position) {
            isNamed = isNamed || warnings->get_ItemAt(position).find(String(failing)) != String::kNotFound;
        }
        EXPECT_TRUE(isNamed) << failing;
    }
}

// Only an INSERT of a row alone, with at most a list of fields before its VALUES, joins a run: one whose
// VALUES ends a query of its own would have the rows of the others join that query.
TEST_F(SqlLoadTest, InsertsWhoseRowsEndAQueryRunAlone) {
    const char* heads[] = {
        "INSERT INTO \"u\" SELECT 1 UNION VALUES ",
        "INSERT INTO \"u\" SELECT 1 UNION ALL VALUES ",
        "INSERT INTO \"u\" (n) SELECT n FROM \"u\" UNION ALL VALUES ",
        "INSERT INTO \"u\" (n) VALUES ",
    };
    std::string script = "CREATE TABLE \"u\" (n LONG);\n";
    int n = 0;
    for (const char* head : heads) {
        for (int row = 0; row < 3; ++row) {
            // A row that is no plain literal is joined into the text of one INSERT, not bound.
            script += std::string(head) + "(" + std::to_string(++n) + " + 0);\n";
        }
    }
    mFolder.WriteFile("queries.sql", script);
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto location = mFolder.LocationOf("queries.zdb");
    const zsql::DumpResult result =
        target->SqlLoadDump(*mFolder.LocationOf("queries.sql"), nullptr, location.get(), "");
    for (const std::string_view statement : zsql::SplitSqlScript(script)) {
        Execute(String(statement));
    }
    EXPECT_EQ(result.mSuccessfulCount, 13u);
    EXPECT_EQ(result.mFailedCount, 0u);
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT RecID, n FROM u")), Query("SELECT RecID, n FROM u"));
}

TEST_F(SqlLoadTest, RowsOfLiteralsLoadAsTheirOwnStatementsWouldAddThem) {
    // A run of rows of constants goes through one prepared INSERT where each literal can be bound; every form
    // of literal, into fields of each type, must come out as its own statement makes it, or fail as it does.
    const struct {
        const char* type;
        std::vector<const char*> values;
    } kinds[] = {
        {"LONG",
         {"7", "NULL", "LONG'-7'", "-7", "LONG'12x'", "'12'", "2147483648", "1.5", "1e3", "INTEGER '5'",
          "BOOLEAN'true'", "long'8'", "LONG''"}},
        {"ULONG",
         {"ULONG'4000000000'", "4000000000", "ULLONG'18446744073709551615'", "18446744073709551616"}},
        {"DOUBLE",
         {"2.5", "0", "1e-3", "DOUBLE'2.5'", "LONG'3'", "18446744073709551616", ".5", "7.", "1.25"}},
        {"BOOLEAN", {"BOOLEAN'true'", "BOOLEAN'on'", "BOOLEAN'0'", "BIT'1'", "1", "0", "TRUE"}},
        {"VARCHAR(8)",
         {"'a''b'", "'c\\'d'", "'e\\\\f'", "'toolongtext'", "12", "'x' 'y'", "DATE'2001-02-03'", "''",
          "'\\n'"}},
        {"TEXT", {"'t;--x'", "''", "'caf\xC3\xA9'", "'it''s'", "NULL"}},
        {"DATE",
         {"DATE'2001-02-03'", "DATE'2001-13-45'", "'2001-02-03'", "DATETIME'2001-02-03 04:05:06'",
          "date '1999-12-31'", "DATE'03/02/2001'"}},
        {"TIME", {"TIME'01:02:03'", "TIME'25:00:00'", "TIME'01:02'"}},
        {"DATETIME", {"DATETIME'2001-02-03 04:05:06'", "TIMESTAMP'2001-02-03 04:05:06'", "DATE'2001-02-03'"}},
        {"TIMESTAMP", {"TIMESTAMP'2001-02-03 04:05:06'", "DATETIME'2001-02-03 04:05:06.5'"}},
        {"MONEY", {"3.25", "MONEY'3.25'", "3"}},
        {"BYTE", {"BYTE'300'", "300", "TINYINT'3'", "BYTE'-1'"}},
        {"LLONG",
         {"LLONG'9223372036854775808'", "LLONG'-9223372036854775809'", "LLONG'99999999999999999999'",
          "LLONG'-9223372036854775808'", "LONG'9223372036854775807'"}},
        {"ULLONG",
         {"BYTE'-1'", "ULONG'-1'", "ULLONG'-1'", "ULLONG'18446744073709551615'", "18446744073709551615",
          "USHORT'7'"}},
    };
    std::string script;
    std::vector<std::string> checks;
    for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
        const std::string table = "\"t" + std::to_string(kind) + "\"";
        script += "CREATE TABLE " + table + " (n LONG, v " + kinds[kind].type + ");\n";
        int n = 0;
        for (const char* value : kinds[kind].values) {
            script += "INSERT INTO " + table + " (\"n\", \"v\") VALUES (" + std::to_string(++n) + ", " +
                      value + ");\n";
        }
        checks.push_back("SELECT RecID, n, v FROM " + table);
    }
    mFolder.WriteFile("literals.sql", script);
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto location = mFolder.LocationOf("literals.zdb");
    const zsql::DumpResult result =
        target->SqlLoadDump(*mFolder.LocationOf("literals.sql"), nullptr, location.get(), "");
    std::uint64_t succeeded = 0;
    std::uint64_t failed = 0;
    for (const std::string_view statement : zsql::SplitSqlScript(script)) {
        try {
            Execute(String(statement));
            ++succeeded;
        } catch (const xException&) {
            ++failed;
        }
    }
    EXPECT_EQ(result.mSuccessfulCount, succeeded);
    EXPECT_EQ(result.mFailedCount, failed);
    EXPECT_GE(failed, 5u);
    for (const std::string& check : checks) {
        EXPECT_EQ(FetchRows(*target->SqlSelect(String(check))), Query(String(check))) << check;
    }
}

TEST_F(SqlLoadTest, TheDatabasesOwnLoadTakesTheScriptAndRefusesWhatItCannotRead) {
    mFolder.WriteFile("script.sql", "CREATE TABLE u (n LONG); INSERT INTO u VALUES (7);");
    mDatabase->LoadDump(*mFolder.LocationOf("script.sql"), nullptr, EDumpFormat::kSql, "");
    EXPECT_EQ(Query("SELECT n FROM u"), (Rows{{"7"}}));
    // A table's script, which LoadTableDump loads answering nothing, tells what failed through its own call.
    mFolder.WriteFile("partial.sql", "INSERT INTO u VALUES (8); INSERT INTO missing VALUES (9);");
    const zsql::DumpResult partial = mSql->SqlLoadTableDump(*mFolder.LocationOf("partial.sql"), "");
    EXPECT_EQ(partial.mSuccessfulCount, 1u);
    EXPECT_EQ(partial.mFailedCount, 1u);
    EXPECT_EQ(Query("SELECT n FROM u"), (Rows{{"7"}, {"8"}}));
    EXPECT_ERROR(ERR_INVALID_CHARACTER_SET,
                 mSql->SqlLoadDump(*mFolder.LocationOf("script.sql"), nullptr, nullptr, "no-such-encoding"));
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND,
                 mSql->SqlLoadDump(*mFolder.LocationOf("missing.sql"), nullptr, nullptr, ""));

    // "test.bak" names the data, BLOB and index files of this database, which a new one would write over.
    const auto beside = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto besideLocation = mFolder.LocationOf("test.bak");
    EXPECT_ERROR(ERR_DB_LOCATION,
                 beside->SqlLoadDump(*mFolder.LocationOf("script.sql"), nullptr, besideLocation.get(), ""));
    EXPECT_ERROR(ERR_DB_LOCATION,
                 QueryAs<I_DatabaseEx>(beside)->LoadDump(*mFolder.LocationOf("script.sql"),
                                                         besideLocation.get(), EDumpFormat::kSql, ""));
    EXPECT_EQ(Query("SELECT n FROM u"), (Rows{{"7"}, {"8"}}));
}

}  // namespace
}  // namespace ork::test
