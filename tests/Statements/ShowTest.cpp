// SHOW statements where SQL case files cannot reach: the result tables' lives, the host's server, the
// notification center, the node forms and stored routines made through the object model.

#include <ctime>

#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Lists.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Schema.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Server.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Tables.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowFactories.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TempFolder.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

// The constructor makes table t before each test body runs, so the row counts below include it: a
// SHOW TABLES run alone gives two rows, one for t and one for its own result table.
class ShowTest : public SqlTest {
protected:
    ShowTest() { Execute("CREATE TABLE t (id LONG PRIMARY KEY, name VARCHAR(10))"); }

    // Reads the names through the object model, not with SHOW TABLES, because a SHOW adds a result
    // table of its own and would change the very list that the tests compare before and after.
    std::vector<std::string> TableNames() {
        std::vector<std::string> names;
        for (const auto& table : mDatabase->get_TablesEx()) {
            names.push_back(table->get_Name().toUtf8());
        }
        return names;
    }

    // Hands back the cursor itself, so that the caller decides how long the result table lives:
    // the table goes when the last holder lets the cursor go. Used as a temporary, the cursor is
    // gone at the end of the statement.
    smart_ptr<zsql::I_Cursor> Select(const String& inSql) { return mSql->SqlSelect(inSql); }

    /// DROP LOG, of one log or of all.
    template <class... Name>
    static void DropLog(Name... inName) {
        // Builds the node and runs it directly, with no SQL text in between. An empty argument
        // pack picks the constructor without a name, which drops each log the host lists.
        zsql::SqlEnvironment environment;
        zsql::Node_Drop_Log(inName...).ExecuteSql(environment, nullptr);
    }
};

TEST_F(ShowTest, EachRunHasItsOwnTableWhichGoesWithItsCursor) {
    const std::vector<std::string> before = TableNames();
    smart_ptr<zsql::I_Cursor> first = Select("SHOW TABLES");
    smart_ptr<zsql::I_Cursor> second = Select("SHOW TABLES");
    // Both cursors are still held here, so two result tables stand beside those counted in before.
    ASSERT_EQ(TableNames().size(), before.size() + 2);
    const std::string firstName = first->get_Table()->get_Name().toUtf8();
    EXPECT_TRUE(firstName.starts_with("tmp_table_"));
    EXPECT_NE(firstName, second->get_Table()->get_Name().toUtf8());

    // The second run lists both results while they live; both stay readable.
    const Rows rows = FetchRows(*second);
    // The three rows are t, the first run's result and the second run's own result, in that order,
    // which is why row 1 must carry firstName.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], firstName);
    EXPECT_EQ(rows[1][11], "INTERNAL_TMP");
    EXPECT_EQ(rows[1][12], "RAM");
    // Still two rows although a third table exists by now: the first result shows the tables as
    // they were when it ran, not when it is read.
    EXPECT_EQ(FetchRows(*first).size(), 2u);

    // Nothing else holds the two results, so releasing the cursors must bring the list back to
    // exactly what it was.
    first.reset();
    second.reset();
    EXPECT_EQ(TableNames(), before);
}

// The three statements fail for different reasons: an unknown table, an unknown database and a
// list that needs a host. None of them returns a cursor that could take a result table away, so
// the failing run itself must leave none behind.
TEST_F(ShowTest, AFailingShowLeavesNoTable) {
    const std::vector<std::string> before = TableNames();
    EXPECT_ERROR(ERR_TABLE_NOT_FOUND, Select("SHOW COLUMNS FROM nowhere"));
    EXPECT_ERROR(ERR_DB_NOT_FOUND, Select("SHOW TABLES FROM nowhere"));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Select("SHOW BACKUPS"));
    EXPECT_EQ(TableNames(), before);
}

// Each cursor dies at the end of its turn, so at most one result table exists at a time. A table
// left behind by even one of the 3000 runs would show in the final comparison. Even turns run SHOW
// TABLES and odd ones SHOW COLUMNS, so two shapes of result alternate.
TEST_F(ShowTest, ARunOfManyShowsEndsWithTheTablesItBeganWith) {
    const std::vector<std::string> before = TableNames();
    for (int run = 0; run < 3000; ++run) {
        const smart_ptr<zsql::I_Cursor> cursor = Select(run % 2 == 0 ? "SHOW TABLES" : "SHOW COLUMNS FROM t");
        ASSERT_TRUE(cursor);
    }
    EXPECT_EQ(TableNames(), before);
}

TEST_F(ShowTest, TheResultsColumnsDescribeThemselvesAsStoredFieldsWould) {
    const smart_ptr<zsql::I_Cursor> cursor = Select("SHOW TABLES");
    // This is a plain pointer into the cursor's table, so the cursor has to stay in scope for as
    // long as the fields are looked at.
    const auto* table = QueryAs<I_TableEx>(cursor->get_Table());
    ASSERT_TRUE(table);
    struct Case {
        const char* name;
        EValueType type;
        std::uint32_t maxLength;
        bool nullable;
    };
    // One column for each value type checked, with the length that the type reports: 4 for a LONG,
    // 1 for a BOOLEAN, and the highest 32-bit number for a TEXT. The nullable flags differ among
    // them, so a single default for all columns would not pass.
    const Case cases[] = {
        {"fld_name", EValueType::kVarChar, 2044, false},  {"fld_type", EValueType::kString, 20, false},
        {"fld_id", EValueType::kLong, 4, false},          {"fld_text", EValueType::kText, UINT32_MAX, true},
        {"fld_encrypted", EValueType::kBoolean, 1, true},
    };
    for (const Case& expected : cases) {
        const I_FieldEx* field = table->get_FieldPtr(String(expected.name));
        ASSERT_TRUE(field) << expected.name;
        EXPECT_EQ(field->get_Type(), expected.type) << expected.name;
        EXPECT_EQ(field->get_MaxLength(), expected.maxLength) << expected.name;
        EXPECT_EQ(field->get_Nullable(), expected.nullable) << expected.name;
        EXPECT_FALSE(field->get_IsMethod()) << expected.name;
    }
    const smart_ptr<zsql::I_Cursor> errors = Select("SHOW ZERRORS");
    // This column is computed from another one, unlike those above: code 4096 shows as 0x1000,
    // since 16 * 16 * 16 = 4096. It must therefore report itself as a method.
    const I_FieldEx* hex = QueryAs<I_TableEx>(errors->get_Table())->get_FieldPtr(String("fld_ErrorCodeHex"));
    ASSERT_TRUE(hex);
    EXPECT_TRUE(hex->get_IsMethod());
}

// Runs the same text twice while both cursors live, so the two tables exist side by side and need
// different names. SHOW COLUMNS suits this better than SHOW TABLES, whose second run would also
// list the first result and so give other rows.
TEST_F(ShowTest, APreparedShowGivesANewTableEachRun) {
    const smart_ptr<zsql::I_Cursor> first = Select("SHOW COLUMNS FROM t");
    const smart_ptr<zsql::I_Cursor> again = Select("SHOW COLUMNS FROM t");
    EXPECT_EQ(FetchRows(*first), FetchRows(*again));
    EXPECT_NE(first->get_Table()->get_Name(), again->get_Table()->get_Name());
}

TEST_F(ShowTest, AResultsColumnsServeALaterResultAsNewOnesOnceNobodyElseHoldsThem) {
    // Texts of a result compare as its database does.
    Execute("SET PROPERTY Strength, LocaleName OF DATABASE TO 'Primary', 'de_DE'");
    // The cursor is a temporary that ends with this statement, so the columns of its result are
    // already free to serve the first turn of the loop.
    const Rows expected = FetchRows(*Select("SHOW PROPERTIES OF TABLE t"));
    smart_ptr<I_FieldEx> held;
    String heldText;
    // Each turn first checks that the columns look newly made, then spoils them before its cursor
    // goes. State that leaked from one result into the next would fail the checks of the following
    // turn.
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        const smart_ptr<zsql::I_Cursor> cursor = Select("SHOW PROPERTIES OF TABLE t");
        const auto* table = QueryAs<I_TableEx>(cursor->get_Table());
        ASSERT_TRUE(table);
        I_FieldEx* name = table->get_FieldPtr(String("fld_name"));
        I_FieldEx* value = table->get_FieldPtr(String("fld_prop_value"));
        ASSERT_TRUE(name && value);
        EXPECT_EQ(name->get_Type(), EValueType::kVarChar);
        EXPECT_EQ(name->get_MaxLength(), 2044u);
        EXPECT_FALSE(name->get_Value()->get_IsNullable());
        EXPECT_EQ(value->get_Type(), EValueType::kText);
        EXPECT_TRUE(value->get_Value()->get_IsNullable());
        EXPECT_EQ(name->get_ID(), 1);
        const I_Collator* collator = QueryAs<I_Localizable>(cursor->get_Table())->get_Collator();
        // The locale and strength set on the database give it a collator other than the default. A
        // column value that kept an earlier or default collator would compare texts by other rules
        // than its table, so both must point to the same one.
        EXPECT_NE(collator, &GetDefaultCollator());
        EXPECT_EQ(name->get_Value()->get_Collator(), collator);
        EXPECT_EQ(FetchRows(*cursor), expected);

        // What a host does to a column's value while it holds it is not a later result's.
        name->GetValue()->put_IsNullable(true);
        value->GetValue()->put_String(u"changed");
        // Nor is a column that it holds for longer.
        if (run == 1) {
            // The reference taken in turn 1 outlives that turn's cursor, while turns 2 and 3 build
            // results with the same columns. Had either of them taken this column over, the
            // comparison after the loop would find its value overwritten.
            held = table->get_FieldPtr(String("fld_isSystem"));
            held->GetValue()->put_LLong(7);
            // The text is read back from the column instead of being written as a constant, so the
            // test does not depend on how the column's type shows a 7.
            heldText = held->get_Value()->get_String();
        }
    }
    EXPECT_EQ(held->get_Value()->get_String(), heldText);
}

// The statement is created once and run three times, so it has to look at its table anew on each
// run and not trust what it found when it was made.
TEST_F(ShowTest, StatisticsOfADroppedObjectAreRefused) {
    Execute("CREATE TABLE gone (x LONG)");
    const auto statement = mSql->CreateSqlStatement("SHOW STATUS FOR TABLE gone");
    EXPECT_EQ(FetchRows(*statement->SqlSelect()).size(), 15u);
    Execute("DROP TABLE gone");
    EXPECT_ERROR(ERR_TABLE_NOT_FOUND, statement->SqlSelect());
    // A table made after the drop must not be mistaken for the dropped one, even if it takes over
    // whatever place that one had.
    Execute("CREATE TABLE back (x LONG)");
    EXPECT_ERROR(ERR_TABLE_NOT_FOUND, statement->SqlSelect());
}

// Two behaviours are told apart: lists of backups and connections, and dropping a log, are refused
// without a host, while the log queries succeed with no rows.
TEST_F(ShowTest, WithoutAServerTheHostsListsAreRefusedOrEmpty) {
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Select("SHOW BACKUPS"));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Select("SHOW CONNECTIONS"));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, DropLog(String("x")));
    for (const char* sql : {"SHOW LOG 100", "SHOW SERVER LOG 10, 5 FROM START FOR 'x'", "SHOW LOGS"}) {
        const smart_ptr<zsql::I_Cursor> cursor = Select(sql);
        EXPECT_EQ(cursor->get_RecordCount(), 0u) << sql;
        // An empty answer still has its columns, so a caller can read its shape without a special
        // case.
        EXPECT_NE(cursor->get_FieldCount(), 0) << sql;
    }
}

TEST_F(ShowTest, BackupsAndConnectionsComeFromTheHost) {
    TestClientHandler client;
    client.mBackups = {{"b1", "/srv/b1", EzObjectKind::kDatabase, 10},
                       {"b2", "/srv/b2", EzObjectKind::kProject, 20}};
    // The values sit at the edges: 65535 is the highest port and the address is an IPv4 one in its
    // long IPv6 form. The times are in milliseconds, and 1999 and 1500 both fall to second 1 when
    // the fraction is dropped; rounding would give 2 and fail the check on the seconds below.
    ConnectionRecord plain{.id = 7,
                           .login = "ann",
                           .address = "::ffff:192.168.100.200",
                           .port = 65535,
                           .lastActivity = 1'999,
                           .loginTime = 1'500,
                           .database = "sales"};
    ConnectionRecord secure = plain;
    secure.id = 8;
    secure.sslInUse = true;
    secure.sslCipherBits = 256;
    secure.sslVersion = "TLSv1.3";
    client.mConnections = {plain, secure};
    // Installs the handler for this scope and puts the previous one back at its end. It is
    // declared after client, so it is undone first and the context never points to a destroyed
    // handler.
    const StValue connection(GetClientContext()->mClientHandler, &client);

    EXPECT_EQ(FetchRows(*Select("SHOW BACKUP")),
              (Rows{{"b1", "/srv/b1", "DATABASE", "10"}, {"b2", "/srv/b2", "PROJECT", "20"}}));
    EXPECT_EQ(FetchRows(*Select("SHOW BACKUPS")).size(), 2u);

    // Without the right to administer the server nothing is listed.
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Select("SHOW CONNECTIONS"));
    // The refusal comes before the handler has recorded any call, so the rights are checked first.
    EXPECT_TRUE(client.mCalls.empty());

    client.mIsAdministrator = true;
    const Rows rows = FetchRows(*Select("SHOW CONNECTIONS"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "7");
    EXPECT_EQ(rows[0][1], "::ffff:192.168.100.200");
    EXPECT_EQ(rows[0][2], "65535");
    // Both times fall in the first second after the epoch, in local time.
    EXPECT_EQ(rows[0][5], rows[0][6]);
    const std::time_t second = 1;
    std::tm local{};
    // The expected seconds come from the local time rather than from a fixed 01, because a zone's
    // offset need not be a whole number of minutes. A single digit gets a leading zero: 1 becomes
    // 01.
    localtime_r(&second, &local);
    EXPECT_TRUE(rows[0][5].ends_with(std::to_string(local.tm_sec).insert(0, local.tm_sec < 10 ? "0" : "")))
        << rows[0][5];
    EXPECT_EQ(rows[0][10], "0");
    // Column 10 says whether the connection uses SSL. Where it does not, columns 11 to 16 are
    // NULL; in the secured row below, a text that the host left unset is empty instead.
    for (std::size_t column = 11; column < 17; ++column) {
        EXPECT_EQ(rows[0][column], "NULL") << column;
    }
    EXPECT_EQ(rows[1][10], "1");
    EXPECT_EQ(rows[1][11], "256");
    EXPECT_EQ(rows[1][13], "TLSv1.3");
    EXPECT_EQ(rows[1][14], "");
}

TEST_F(ShowTest, TheLogStatementsPassTheirNumbersAndShowTheHostsAnswer) {
    TestClientHandler client;
    client.mLogs = {"server", "access"};
    client.mLogSizes = {11, 22};
    const StValue connection(GetClientContext()->mClientHandler, &client);
    // Without the administrator's right the list of logs is merely empty, though the handler has
    // two, while dropping logs is refused.
    EXPECT_EQ(FetchRows(*Select("SHOW LOGS")).size(), 0u);
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, DropLog());

    client.mIsAdministrator = true;
    // Each statement is paired with the call that the host must receive. A missing direction means
    // from the end, a missing second number is 0 and a missing FOR gives an empty name. The large
    // numbers guard against narrowing: 4294967296 is 2^32, which 32 bits would cut to 0, and
    // 18446744073709551615 is the highest unsigned 64-bit value.
    const std::pair<const char*, const char*> cases[] = {
        {"SHOW LOG 100", "get_LogTextFromEnd '' 100 0"},
        {"SHOW SERVER LOG 100 FROM END", "get_LogTextFromEnd '' 100 0"},
        {"SHOW LOG 100, 18446744073709551615 FROM START FOR 'access'",
         "get_LogTextFromStart 'access' 100 18446744073709551615"},
        {"SHOW LOG 4294967296", "get_LogTextFromEnd '' 4294967296 0"},
    };
    for (const auto& [sql, call] : cases) {
        client.mCalls.clear();
        // The handler's answer is the same row whatever it was asked, so this shows that the
        // answer is passed on; the recorded call below is what proves the numbers.
        EXPECT_EQ(FetchRows(*Select(sql)), (Rows{{"text", "3", "7", "100"}})) << sql;
        EXPECT_EQ(client.mCalls, std::vector<std::string>{call}) << sql;
    }
    EXPECT_EQ(FetchRows(*Select("SHOW LOGS")), (Rows{{"server", "11"}, {"access", "22"}}));

    // The named drop makes one call and the nameless one a call for each listed log, in the list's
    // order. The handler's list is fixed, so server is dropped a second time.
    client.mCalls.clear();
    DropLog(String("server"));
    DropLog();
    EXPECT_EQ(client.mCalls,
              (std::vector<std::string>{"DropLog server", "DropLog server", "DropLog access"}));
}

TEST_F(ShowTest, DatabasesListTheOpenThenTheRegisteredThenTheUnregistered) {
    const Rows local = FetchRows(*Select("SHOW DATABASES"));
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0][3], "1");
    EXPECT_EQ(local[0][6], "1");
    EXPECT_EQ(local[0][8], "");
    EXPECT_TRUE(FetchRows(*Select("SHOW PROJECTS")).empty());

    TestClientHandler client;
    // The open database is registered too, yet must be listed once: one open, two registered and
    // one unregistered name give three rows, not four.
    client.mRegistered = {mDatabase->get_Name(), "far"};
    client.mUnregistered = {"loose"};
    client.mExists = false;
    const StValue connection(GetClientContext()->mClientHandler, &client);
    const Rows rows = FetchRows(*Select("SHOW DATABASES"));
    const String own = mDatabase->get_Name().toLower();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], own.toUtf8());
    EXPECT_EQ(rows[0][7], "0");
    EXPECT_EQ(rows[0][8], "acl");
    // For a database that is not open only the name and the flags are filled, and columns 1 to 5
    // are NULL. Columns 6 and 7 swap between this row and the next: registered is 1, 0 and
    // unregistered 0, 1.
    EXPECT_EQ(rows[1], (Row{"far", "NULL", "NULL", "NULL", "NULL", "NULL", "1", "0", "acl"}));
    EXPECT_EQ(rows[2], (Row{"loose", "NULL", "NULL", "NULL", "NULL", "NULL", "0", "1", ""}));
    // The host is asked about the open and the registered database but not about the unregistered
    // one, whose last column is empty for that reason. The open one is asked for by its lower-case
    // name.
    EXPECT_EQ(client.mShown, (std::vector<String>{own, "far"}));
}

TEST_F(ShowTest, AnotherDatabaseIsListedOnlyWhereTheHostAllowsIt) {
    Execute("CREATE DATABASE other");
    // Declared before the handler is installed, so it runs after the handler is gone again: the
    // drop does not meet the refusal that this test sets up.
    const StOnExit drop([&] { Execute("DROP DATABASE other"); });
    TestClientHandler client;
    client.mAllowed = false;
    const StValue connection(GetClientContext()->mClientHandler, &client);
    for (const char* sql : {"SHOW TABLES FROM other", "SHOW ZIDENTS FROM other", "SHOW LINKS FROM other",
                            "SHOW TRIGGERS FROM other", "SHOW PROCEDURES FROM other", "SHOW TYPES OF other",
                            "SHOW SEQUENCES FROM other", "SHOW KEYVALUES FROM other",
                            "SHOW COLUMNS FROM t FROM other", "SHOW STATUS FOR DATABASE other"}) {
        // Table t does not exist in other, so the form with SHOW COLUMNS also shows the order of
        // checks: the host's refusal must come before the search for the table.
        EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED_ACL, Select(sql)) << sql;
    }
    // Its own database needs no leave.
    EXPECT_EQ(FetchRows(*Select("SHOW TABLES")).size(), 2u);
    client.mAllowed = true;
    EXPECT_NO_THROW(Select("SHOW TABLES FROM other"));
}

TEST_F(ShowTest, ChannelsAreThoseThisProcessSubscribesTo) {
    const smart_ptr<I_NotificationCenter> center = GetNotificationCenterRef();
    center->Subscribe("prices");
    center->Subscribe("stock");
    // The subscriptions belong to the whole process, not to this test's database. They are taken
    // back even when a check fails, or a later test would find these channels.
    const StOnExit leave([&] { center->UnsubscribeAll(); });
    EXPECT_EQ(FetchRows(*Select("SHOW CHANNELS")), (Rows{{"prices", "1"}, {"stock", "1"}}));
}

TEST_F(ShowTest, RoutinesMadeThroughTheObjectModelAreListed) {
    mDatabase->CreateStoredProcedure("tidy", "CREATE PROCEDURE tidy() BEGIN END", {});
    EXPECT_EQ(FetchRows(*Select("SHOW PROCEDURES")), (Rows{{"tidy", "CREATE PROCEDURE tidy() BEGIN END"}}));
    // A function whose text does not compile is listed without its type and arguments.
    mDatabase->CreateStoredProcedure("broken", "not a routine", {})->put_IsUDF(true);
    const Rows all = FetchRows(*Select("SHOW PROCEDURES ALL"));
    // The rows come in groups: 0 to 196 are built-in functions, 197 to 212 the 16 aggregations,
    // then 213 is tidy and 214 broken. The checks at 196 and 197 pin the border between the first
    // groups; a new built-in function or aggregation shifts all these positions.
    ASSERT_EQ(all.size(), 197u + 16u + 2u);
    EXPECT_EQ(all[213][2], "User Stored Procedures");
    EXPECT_EQ(all[213][3], "0");
    EXPECT_EQ(all.back(), (std::vector<std::string>{"broken", "not a routine", "User Defined Functions", "0",
                                                    "", "0", "0", "", "", "0", "2"}));
    EXPECT_EQ(all[196][2], "DateTime functions");
    EXPECT_EQ(all[197][2], "Aggregation functions");
}

TEST_F(ShowTest, TheLanguageFormsListTheMessageFilesThatAreThere) {
    const TempFolder folder;
    // The folder holds no message file, yet en is expected among the languages: the folder itself
    // is what counts.
    folder.WriteFile("zresources/en/.keep", "");
    folder.WriteFile("zresources/tt/kernel_errors.xml",
                     "<ERRORS><SQLCLASS code=\"01\"><SQLSTATE code=\"01001\"><MESSAGE>Tt text.</MESSAGE>"
                     "</SQLSTATE></SQLCLASS></ERRORS>");
    folder.WriteFile("zresources/tt/sql_errors.xml", "<ERRORS></ERRORS>");
    const auto run = [&](const smart_ptr<zsql::Node_QueryExpr>& inNode) {
        // The environment owns the result cursor and ends with this call, so the rows are copied
        // out before it returns.
        zsql::SqlEnvironment environment(*QueryAs<zsql::I_SqlDatabaseEx>(mSql), String());
        inNode->ExecuteSql(environment, nullptr);
        return FetchRows(*environment.mResultCursor);
    };
    // The connection's language is read before the resources move.
    EXPECT_EQ(run(zsql::MakeNodeShowZErrors())[0][3], "Warning: %S.");
    const StValue resources(gComponentsPath, smart_ptr<I_Location>(folder.LocationOf()));

    Rows languages = run(zsql::MakeNodeShowZLanguages());
    // The order in which a file system lists folders is not fixed, so the rows are sorted before
    // they are compared.
    std::ranges::sort(languages);
    EXPECT_EQ(languages, (Rows{{"en"}, {"tt"}}));

    // A code without a text in the language named has none, whatever the connection's language has.
    const std::vector<String> lines = {"Query", "Show zErrors", "tt"};
    const smart_ptr<zsql::Node_QueryExpr> errors = zsql::MakeNodeShowZErrorsForLanguage(String("tt"));
    EXPECT_EQ(dynamic_cast<zsql::Node_Show&>(*errors).Print(), lines);
    const Rows rows = run(errors);
    ASSERT_EQ(rows.size(), 450u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"4096", "0x1000", "ERR_WARNING", "NULL"}));
    EXPECT_EQ(rows[1][3], "Tt text.");
    // The only message in the tt files fills row 1, which leaves 450 - 1 = 449 rows without a
    // text.
    EXPECT_EQ(std::ranges::count(rows, "NULL", [](const auto& inRow) { return inRow[3]; }), 449);
}

TEST_F(ShowTest, NodesPrintAsTheStatementsAreWritten) {
    // Names print on lines of their own, indented by two spaces, and an empty database name prints
    // no line at all. The link and log nodes print their heading alone, whatever arguments they
    // were given.
    const std::pair<smart_ptr<zsql::Node_Show>, std::vector<String>> cases[] = {
        {MakeRef<zsql::Node_Show_Tables>(String("db")), {"Query", "Show tables", "  db"}},
        {MakeRef<zsql::Node_Show_Tables>(String()), {"Query", "Show tables"}},
        {MakeRef<zsql::Node_Show_KeyValues>(String("t"), String("db")),
         {"Query", "Show KeyValues", "  t", "  db"}},
        {MakeRef<zsql::Node_Show_Links>(String("t"), String("db")), {"Query", "Links Show"}},
        {MakeRef<zsql::Node_Show_Log>(String("x"), 1, 2, true), {"Query", "Show log"}},
        {MakeRef<zsql::Node_Show_Variables>(), {"Query", "Node_Show_Variables"}},
        {MakeRef<zsql::Node_Show_Sequences>(String("db")), {"Query", "Show Sequences", "  db"}},
        {MakeRef<zsql::Node_Show_Types>(String()), {"Query", "Show tables"}},
    };
    for (const auto& [node, lines] : cases) {
        EXPECT_EQ(node->Print(), lines);
    }
    // Dropping a log gives no rows, and its print starts without the Query line that the SHOW
    // nodes have.
    EXPECT_EQ(zsql::Node_Drop_Log().Print(), std::vector<String>{"Drop log"});
    EXPECT_EQ(zsql::Node_Drop_Log(String("x")).Print(), (std::vector<String>{"Drop log", "  x"}));
}

}  // namespace
}  // namespace ork::test
