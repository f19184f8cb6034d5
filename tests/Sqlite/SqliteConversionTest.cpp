#include <sqlite3.h>

#include <filesystem>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using namespace zsql;

/// An SQLite file that holds each kind of object, and the native database test.zdb to convert it into.
class SqliteConversionTest : public SqlTest {
protected:
    SqliteConversionTest() : mSource(CreateSqliteDatabase(mFolder.LocationOf("shop.sqlite"), 10, 50)) {
        mSource->Create();
        mSource->SqlExecute(
            "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(30) NOT NULL DEFAULT 'n''a', "
            "born DATE, seen TEXT, note TEXT DEFAULT CURRENT_DATE, code TEXT UNIQUE, CHECK (length(name) < "
            "30));"
            "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER REFERENCES customer (id) ON "
            "DELETE CASCADE, "
            "amount REAL, at DATETIME, CONSTRAINT positive CHECK (amount > 0));"
            "CREATE INDEX byAmount ON orders (amount);"
            "CREATE TABLE pair (a INTEGER, b INTEGER, PRIMARY KEY (b, a));"
            "CREATE VIEW big AS SELECT id FROM orders WHERE amount > 10;"
            "INSERT INTO customer VALUES (1, 'Ann', '1990-01-02', '2021-03-04 05:06:07', 'x', 'A'),"
            " (2, 'Bob', 86400, '2021-03-05 06:07:08', NULL, 'B');"
            "INSERT INTO orders VALUES (1, 1, 12.5, '2021-03-04 05:06:07'), (2, 2, 3, '2022-01-01 00:00:00');"
            "INSERT INTO pair VALUES (1, 2), (2, 1)");
        mSource->Close();
        mDatabase->Close();
    }

    int Convert(const ComponentsConvert* inComponents = nullptr) {
        const int warnings = ConvertSQLiteToZDB(
            mSource, mFolder.LocationOf("test.zdb"), inComponents, [&](int inTable, int inTables) {
                mProgress.push_back(std::to_string(inTable) + "/" + std::to_string(inTables));
            });
        return warnings;
    }

    std::string Log() const { return mFolder.ReadFile("Log_ConvertSQLiteToZDB.txt"); }

    smart_ptr<I_SqliteDatabase> mSource;
    std::vector<std::string> mProgress;
};

ComponentsConvert NoTriggers() {
    ComponentsConvert components;
    components.mTriggers = false;
    return components;
}

TEST_F(SqliteConversionTest, CopiesEachKindOfObjectAndLogsEachStep) {
    const ComponentsConvert components = NoTriggers();
    EXPECT_EQ(Convert(&components), 0);
    EXPECT_EQ(mProgress, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_FALSE(mSource->get_IsOpen());
    EXPECT_EQ(
        Log(),
        "Convert Sqlite database to Quillfern database\n"
        "Status:\n"
        "\nStep 1 - Copy Schema Objects. Notice that Checks, Triggers, FK - will be created after copy of "
        "records, to be faster:\n\n"
        "\tCopying tables...\n"
        "\n\t\tTable \"customer\"\n"
        "\t\t\tdefault of note not copied: CURRENT_DATE\n"
        "\t\t\tfields 6\n"
        "\t\t\tindexes 1\n"
        "\t\t\tPK (id)\n"
        "\t\tDone\n"
        "\n\t\tTable \"orders\"\n"
        "\t\t\tfields 4\n"
        "\t\t\tindexes 1\n"
        "\t\t\tPK (id)\n"
        "\t\tDone\n"
        "\n\t\tTable \"pair\"\n"
        "\t\t\tfields 2\n"
        "\t\t\tindexes 1\n"
        "\t\t\tPK (a, b)\n"
        "\t\tDone\n"
        "\n\tCopy tables completed successfully\n"
        "\n\tCopying view...\n\t\tView \"big\" copied\n\tDone\n"
        "\n\nStep 2 - Copy Data of Tables:\n"
        "\n\tCopying records...\n"
        "\t\t2 Records of table \"customer\" copied\n"
        "\t\t2 Records of table \"orders\" copied\n"
        "\t\t2 Records of table \"pair\" copied\n"
        "\tDone\n"
        "\n\nStep 3 - Copy Constraints that affect performance of copy records:\n"
        "\n\tCopying CHECK..."
        "\n\t\tCheck \"no name\" in table \"customer\" copied"
        "\n\t\tCheck \"positive\" in table \"orders\" copied"
        "\n\tDone\n"
        "\n\tCopying FK..."
        "\n\t\tLink \"fk_orders:customer_customer\" copied"
        "\n\tDone\n"
        "Conversion completed successfully");

    Reopen();
    EXPECT_EQ(Query("SELECT id, name, born, seen, note, code FROM customer ORDER BY id"),
              (Rows{{"1", "Ann", "1990-01-02", "2021-03-04 05:06:07", "x", "A"},
                    {"2", "Bob", "1970-01-02", "2021-03-05 06:07:08", "NULL", "B"}}));
    EXPECT_EQ(Query("SELECT id, customer, amount FROM orders ORDER BY id"),
              (Rows{{"1", "1", "12.5"}, {"2", "2", "3"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM big"), (Rows{{"1"}}));
    // The keys, the UNIQUE column and the checks refuse what SQLite refused.
    EXPECT_ANY_THROW(Execute("INSERT INTO customer (id, name, code) VALUES (3, 'Cy', 'A')"));
    EXPECT_ANY_THROW(Execute("INSERT INTO customer (id, name, code) VALUES (1, 'Cy', 'C')"));
    EXPECT_ANY_THROW(Execute("INSERT INTO pair VALUES (1, 2)"));
    EXPECT_ANY_THROW(Execute("INSERT INTO orders (id, customer, amount) VALUES (3, 1, -1)"));
    Execute("INSERT INTO customer (id, code) VALUES (4, 'D')");
    EXPECT_EQ(Query("SELECT name FROM customer WHERE id = 4"), (Rows{{"n'a"}}));
    Execute("DELETE FROM customer WHERE id = 1");
    EXPECT_EQ(Query("SELECT id FROM orders"), (Rows{{"2"}}));
}

TEST_F(SqliteConversionTest, SwitchesLeaveTheirKindOut) {
    const ComponentsConvert none{false, false, false, false, false};
    EXPECT_EQ(Convert(&none), 0);
    const std::string log = Log();
    EXPECT_EQ(log.find("Copying view"), std::string::npos);
    EXPECT_EQ(log.find("Copying records"), std::string::npos);
    EXPECT_EQ(log.find("Copying CHECK"), std::string::npos);
    EXPECT_TRUE(
        log.ends_with("Step 3 - Copy Constraints that affect performance of copy records:\n"
                      "Conversion completed successfully"));
    Reopen();
    EXPECT_EQ(Query("SELECT count(*) FROM customer"), (Rows{{"0"}}));
    EXPECT_ANY_THROW(Query("SELECT * FROM big"));
}

TEST_F(SqliteConversionTest, AValueThatItsFieldCannotHoldFailsTheConversion) {
    mSource->Open();
    mSource->SqlExecute("INSERT INTO orders VALUES (3, 1, 'n/a', NULL)");
    EXPECT_THROW(Convert(), String);
    EXPECT_TRUE(mSource->get_IsOpen());
    const std::string log = Log();
    EXPECT_NE(log.find("\tFail\n\nConversion not completed\nErrors:\nCopying Record in table \"orders\".\n"
                       "QuillfernDB returns: ErrCode: 401408"),
              std::string::npos)
        << log;
    // The target is closed again, and holds what was copied before.
    Reopen();
    EXPECT_EQ(Query("SELECT count(*) FROM customer"), (Rows{{"2"}}));
}

// The words that the number's parser reads as a NaN or an infinity are texts to SQLite, as 'n/a' is.
TEST_F(SqliteConversionTest, AWordForNoNumberFailsTheConversion) {
    ComponentsConvert components;
    components.mViews = false;
    for (const char* word : {"nan", "inf", "-Infinity"}) {
        mSource->Open();
        mSource->SqlExecute(std::string("INSERT OR REPLACE INTO orders VALUES (3, 1, '") + word + "', NULL)");
        EXPECT_THROW(Convert(&components), String) << word;
        EXPECT_NE(Log().find("The value is not valid: amount, row 3"), std::string::npos) << word << Log();
        mSource->Close();
        Reopen();
        while (mDatabase->get_TableCount() != 0) {
            mDatabase->DropTable(mDatabase->get_Table(1));
        }
        mDatabase->Close();
    }
}

TEST_F(SqliteConversionTest, AFileThatIsNoDatabaseFailsWithSqlitesText) {
    mFolder.WriteFile("shop.sqlite", std::string(4096, 'x'));
    EXPECT_ERROR(ERR_SQLITE_DATABASE, Convert());
    EXPECT_FALSE(mSource->get_IsOpen());
    const std::string log = Log();
    EXPECT_NE(log.find("Conversion not completed\nErrors:\nQuillfernDB returns: ErrCode: 427264"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("file is not a database"), std::string::npos) << log;
    Reopen();
    EXPECT_EQ(mDatabase->get_TableCount(), 0u);
}

TEST_F(SqliteConversionTest, ATargetThatIsOpenOrBesideAnotherDatabaseIsLeftAlone) {
    Reopen();
    EXPECT_ERROR(ERR_OS_FILE_BUSY, Convert());
    EXPECT_EQ(mDatabase->get_TableCount(), 0u);
    EXPECT_FALSE(mSource->get_IsOpen());

    // A copy of the main file of test.zdb beside it would take its data, BLOB and index files for its own.
    mDatabase->Close();
    std::filesystem::copy_file(mFolder.PathOf("test.zdb"), mFolder.PathOf("test.bak"));
    EXPECT_ERROR(ERR_DB_LOCATION, ConvertSQLiteToZDB(mSource, mFolder.LocationOf("test.bak"), nullptr, {}));
    Reopen();
    EXPECT_EQ(mDatabase->get_TableCount(), 0u);
}

TEST_F(SqliteConversionTest, ATriggerWithoutItsViewIsAWarning) {
    mSource->Open();
    mSource->SqlExecute("CREATE TRIGGER tv INSTEAD OF INSERT ON big BEGIN SELECT 1; END");
    mSource->Close();
    ComponentsConvert components;
    components.mViews = false;
    EXPECT_EQ(Convert(&components), 1);
    const std::string log = Log();
    EXPECT_NE(
        log.find("\n\tCopying trigger...\n\t\tWarning: Trigger tv has no converted table or view\n\tDone\n\n"
                 "Conversion completed successfully\n\nWARNINGS: 1"),
        std::string::npos)
        << log;
}

TEST_F(SqliteConversionTest, VirtualTablesOfTheBridgesOwnModulesAreLeftOut) {
    // Their rows are computed, not stored: a wholenumber table gives every number up to 4,294,967,295. The
    // vocabulary of a spellfix1 table is an ordinary table of its own, and is copied.
    mSource->Open();
    mSource->SqlExecute(
        "CREATE VIRTUAL TABLE nums USING wholenumber;"
        "CREATE VIRTUAL TABLE IF NOT EXISTS \"using\" USING /* USING */ WholeNumber;"
        "CREATE VIRTUAL TABLE \"\" USING \"wholenumber\";"
        "CREATE VIRTUAL TABLE [a \"b\" USING x] USING transitive_closure(tablename=customer, idcolumn=id, "
        "parentcolumn=id);"
        "CREATE VIRTUAL TABLE main.words USING spellfix1;"
        "INSERT INTO words (word) VALUES ('apple')");
    mSource->Close();
    const ComponentsConvert components = NoTriggers();
    EXPECT_EQ(Convert(&components), 5);
    const std::string log = Log();
    EXPECT_NE(log.find("\n\t\tWarning: Table \"nums\" is a virtual table of wholenumber, whose rows are "
                       "computed: not copied\n"),
              std::string::npos)
        << log;
    Reopen();
    for (const char* name : {"nums", "using", "a \"b\" USING x", "words"}) {
        EXPECT_FALSE(mDatabase->FindTable(name)) << name;
    }
    EXPECT_EQ(Query("SELECT word FROM words_vocab"), (Rows{{"apple"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM customer"), (Rows{{"2"}}));
}

TEST_F(SqliteConversionTest, GeneratedColumnsAreNotComputed) {
    // A generated column has no field, and SQLite computes it only where a query names it: read with every
    // column, one that calls a function of the program that made the file failed the conversion, and one of a
    // gigabyte took that much for each row.
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(mFolder.PathOf("made.sqlite").c_str(), &file), SQLITE_OK);
    sqlite3_create_function(
        file, "twice", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* ioContext, int, sqlite3_value** inValues) {
            sqlite3_result_int64(ioContext, 2 * sqlite3_value_int64(inValues[0]));
        },
        nullptr, nullptr);
    EXPECT_EQ(sqlite3_exec(file,
                           "CREATE TABLE t (a INTEGER, d INTEGER AS (twice(a)) VIRTUAL, b TEXT);"
                           "INSERT INTO t (a, b) VALUES (1, 'x'), (2, 'y')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    const auto source = CreateSqliteDatabase(mFolder.LocationOf("made.sqlite"), 10, 50);
    EXPECT_EQ(ConvertSQLiteToZDB(source, mFolder.LocationOf("test.zdb"), nullptr, {}), 0) << Log();
    Reopen();
    EXPECT_EQ(Query("SELECT a, b FROM t"), (Rows{{"1", "x"}, {"2", "y"}}));
}

TEST_F(SqliteConversionTest, KeysIndexesAndTypesThatSqliteAllowsAreCopiedSafely) {
    const auto other = CreateSqliteDatabase(mFolder.LocationOf("other.sqlite"), 10, 50);
    other->Create();
    other->SqlExecute(
        "CREATE TABLE p (a INTEGER, b INTEGER, PRIMARY KEY (a, b));"
        "CREATE TABLE q (a INTEGER, b INTEGER, pa INTEGER, pb INTEGER, PRIMARY KEY (a, b), "
        "FOREIGN KEY (pa, pb) REFERENCES p (a, b));"
        "CREATE TABLE r (id INTEGER PRIMARY KEY, k INTEGER REFERENCES p, d TEXT, flag INTEGER);"
        "CREATE UNIQUE INDEX onlyFlagged ON r (k) WHERE flag = 1;"
        "CREATE INDEX byLength ON r (length(d));"
        "INSERT INTO p VALUES (1, 1), (1, 2); INSERT INTO q VALUES (1, 1, 1, 2);"
        "INSERT INTO r VALUES (1, 1, '2021-03-04', 0), (2, 1, 'n/a', 0)");
    other->Close();
    const ComponentsConvert components = NoTriggers();
    const int warnings = ConvertSQLiteToZDB(other, mFolder.LocationOf("test.zdb"), &components, {});
    const std::string log = Log();
    // The key over two columns cannot be a link; the one without columns names the parent's key, which is
    // no single column either.
    EXPECT_EQ(warnings, 2) << log;
    for (const char* line :
         {"\t\t\tPK (a, b)\n", "\t\t\tindex onlyFlagged is partial: made not unique\n",
          "\t\t\tindex byLength is on expressions: not copied\n",
          "Warning: Copying Foreign Key \"fk_q:pa_p\" in table \"q\".\n\t\tQuillfernDB returns: "
          "ErrCode: 40960, ErrStr: foreign key over several columns",
          "Warning: Copying Foreign Key \"fk_r:k_p\" in table \"r\".\n\t\tQuillfernDB returns: "
          "ErrCode: 40960, ErrStr: foreign key over several columns"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    Reopen();
    // Both keys over (a, b) are unique indexes, the second named after its table.
    EXPECT_TRUE(mDatabase->FindIndex(u"idx_a_b_"));
    EXPECT_TRUE(mDatabase->FindIndex(u"idx_a_b_q"));
    EXPECT_ANY_THROW(Execute("INSERT INTO p VALUES (1, 2)"));
    // A column whose values are not all dates stays text, and keeps them.
    EXPECT_EQ(Query("SELECT d FROM r ORDER BY id"), (Rows{{"2021-03-04"}, {"n/a"}}));
    Execute("INSERT INTO r VALUES (3, 1, NULL, 1)");
}

// The field that turns into TEXT still takes NULL, and keeps its unique index and its key, which it once lost
// with its index and its flags.
TEST_F(SqliteConversionTest, LongTextsTurnTheirFieldIntoTextAndEmptyDatesIntoNone) {
    const auto other = CreateSqliteDatabase(mFolder.LocationOf("other.sqlite"), 10, 50);
    other->Create();
    other->SqlExecute(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT, d DATE); CREATE UNIQUE INDEX ts ON t (s);"
        "INSERT INTO t VALUES (1, 'short', ''), (2, printf('%.2045c', 'x'), '2020-02-29'), (3, 'a', NULL),"
        " (4, NULL, NULL);"
        "CREATE TABLE k (s TEXT PRIMARY KEY, n INTEGER); INSERT INTO k VALUES ('a', 1), (printf('%.3000c', "
        "'y'), 2)");
    other->Close();
    const ComponentsConvert components = NoTriggers();
    EXPECT_EQ(ConvertSQLiteToZDB(other, mFolder.LocationOf("test.zdb"), &components, {}), 0) << Log();
    Reopen();
    for (const char16_t* table : {u"t", u"k"}) {
        const smart_ptr<I_Field> field = mDatabase->get_Table(table)->get_Field(u"s");
        EXPECT_EQ(field->get_Type(), EValueType::kText);
        EXPECT_TRUE(field->get_Unique());
        EXPECT_TRUE(field->get_Nullable());
    }
    EXPECT_EQ(
        Query("SELECT id, length(s), d FROM t ORDER BY id"),
        (Rows{{"1", "5", "NULL"}, {"2", "2045", "2020-02-29"}, {"3", "1", "NULL"}, {"4", "NULL", "NULL"}}));
    EXPECT_ANY_THROW(Execute("INSERT INTO t VALUES (5, 'short', NULL)"));
    EXPECT_ANY_THROW(Execute("INSERT INTO k VALUES ('a', 3)"));
    EXPECT_EQ(Query("SELECT n FROM k WHERE s = 'a'"), (Rows{{"1"}}));
}

// The rows of a table are read ahead in batches, by rows and by bytes, while each date that is a number is
// asked of the same file; a step that fails amid the rows, after whole batches were copied, fails the
// conversion with SQLite's text.
TEST_F(SqliteConversionTest, RowsReadAheadKeepTheirOrderAndTheirFailure) {
    const auto other = CreateSqliteDatabase(mFolder.LocationOf("other.sqlite"), 10, 50);
    other->Create();
    other->SqlExecute(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, d DATE, n INTEGER, s VARCHAR(10));"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000) "
        "INSERT INTO t SELECT i, CASE WHEN i % 2 = 0 THEN 86400 * i ELSE '2021-03-04' END, -i, "
        "CASE WHEN i % 700 = 0 THEN printf('%.300000c', 'x') ELSE 'Straße ' || i END FROM k");
    other->Close();
    const ComponentsConvert components = NoTriggers();
    EXPECT_EQ(ConvertSQLiteToZDB(other, mFolder.LocationOf("test.zdb"), &components, {}), 0);
    Reopen();
    EXPECT_EQ(Query("SELECT count(*), sum(id), sum(n), sum(length(s)) FROM t"),
              (Rows{{"3000", "4501500", "-4501500", "1231850"}}));
    EXPECT_EQ(Query("SELECT id, d, s FROM t WHERE id IN (1, 1500, 2999, 3000) ORDER BY id"),
              (Rows{{"1", "2021-03-04", "Straße 1"},
                    {"1500", "1974-02-09", "Straße 1500"},
                    {"2999", "2021-03-04", "Straße 2999"},
                    {"3000", "1978-03-20", "Straße 3000"}}));
    mDatabase->DropTable(mDatabase->get_Table(u"t"));
    mDatabase->Close();

    // Near its end the file holds the long text of row 2800, whose pages are scribbled over.
    std::string bytes = mFolder.ReadFile("other.sqlite");
    std::fill(bytes.end() - 8 * 4096, bytes.end() - 4 * 4096, 'Z');
    mFolder.WriteFile("other.sqlite", bytes);
    try {
        ConvertSQLiteToZDB(other, mFolder.LocationOf("test.zdb"), &components, {});
        ADD_FAILURE() << "a failing step passed for the end of the rows";
    } catch (const xException& error) {
        EXPECT_EQ(error.get_ErrorCode(), ERR_SQLITE_DATABASE);
        EXPECT_EQ(String(error.get_Argument(2)).toUtf8(), "database disk image is malformed");
    }
    EXPECT_FALSE(other->get_IsOpen());
    const std::string log = Log();
    EXPECT_NE(log.find("\nConversion not completed\nErrors:\nQuillfernDB returns: ErrCode: 427264"),
              std::string::npos)
        << log;
}

// Each case is a schema that SQLite reads one way and a conversion once copied as another: a backslash before
// a quote, which the engine's dialect takes for an escape, hid both checks of b and broke the view; the
// unique index gu, whose column s has no field, was made over a alone and refused rows that SQLite holds; a
// default past 64 bits became the largest integer; a trigger that spells its table in other letters was
// left out; and a BLOB's default of two literals joined was read as one, and failed the conversion.
TEST_F(SqliteConversionTest, SchemaTextsAreCopiedAsSqliteReadsThem) {
    struct Case {
        const char* sqlite;
        const char* query;
        Rows rows;
    };
    const Case cases[] = {
        {"CREATE TABLE b (s TEXT DEFAULT 'a\\' CHECK (s <> 'x\\y'), n INT CHECK (n > 0)); INSERT INTO b "
         "VALUES "
         "('ok', 1)",
         "SELECT s, n FROM b", Rows{{"ok", "1"}}},
        {"CREATE VIEW vb AS SELECT 'a\\' AS x, 'b' AS y", "SELECT x, y FROM vb", Rows{{"a\\", "b"}}},
        {"CREATE TABLE g (a INT, b INT, s INT AS (a + b)); CREATE UNIQUE INDEX gu ON g (a, s);"
         "INSERT INTO g (a, b) VALUES (1, 1), (1, 2)",
         "SELECT a, b FROM g ORDER BY b", Rows{{"1", "1"}, {"1", "2"}}},
        {"CREATE TABLE d (id INTEGER PRIMARY KEY, r REAL DEFAULT 99999999999999999999)",
         "SELECT count(*) FROM d", Rows{{"0"}}},
        {"CREATE TABLE Tc (a INT); CREATE TRIGGER tc AFTER INSERT ON tc BEGIN SELECT 1; END",
         "SELECT count(*) FROM Tc", Rows{{"0"}}},
        {"CREATE TABLE x (a INT, b BLOB DEFAULT (x'0a' || x'0B')); INSERT INTO x VALUES (1, x'01')",
         "SELECT a, b FROM x", Rows{{"1", "01"}}},
    };
    mSource->Open();
    for (const Case& test : cases) {
        mSource->SqlExecute(test.sqlite);
    }
    mSource->Close();
    EXPECT_EQ(Convert(), 0) << Log();
    EXPECT_NE(Log().find("\t\t\tindex gu is on column s, which has no field: not copied\n"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("\t\t\tdefault of b not copied: x'0a' || x'0B'\n"), std::string::npos) << Log();
    Reopen();
    for (const Case& test : cases) {
        EXPECT_EQ(Query(test.query), test.rows) << test.sqlite;
    }
    EXPECT_ANY_THROW(Execute("INSERT INTO b VALUES ('fine', 0)"));
    EXPECT_ANY_THROW(Execute("INSERT INTO b VALUES ('x\\\\y', 1)"));
    Execute("INSERT INTO b (n) VALUES (2)");
    EXPECT_EQ(Query("SELECT s FROM b WHERE n = 2"), (Rows{{"a\\"}}));
    Execute("INSERT INTO d (id) VALUES (1)");
    EXPECT_EQ(Query("SELECT r FROM d"), (Rows{{"1e+20"}}));
    EXPECT_TRUE(mDatabase->get_Trigger(u"tc"));
}

TEST_F(SqliteConversionTest, TriggersAreMadeDisabledWithTheirTimingAndEvents) {
    mSource->Open();
    mSource->SqlExecute(
        "CREATE TRIGGER audit AFTER UPDATE OF amount ON orders BEGIN SELECT 1; END;"
        "CREATE TRIGGER guard DELETE ON customer BEGIN SELECT 1; END;"
        "CREATE TRIGGER instead INSTEAD OF INSERT ON big BEGIN SELECT 1; END");
    mSource->Close();
    EXPECT_EQ(Convert(), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("\n\tCopying trigger...\n\t\tTrigger \"audit\" copied\n\t\tTrigger \"guard\" copied"
                       "\n\t\tTrigger \"instead\" copied\n\tDone\n\nConversion completed successfully"),
              std::string::npos)
        << log;
    Reopen();
    struct Case {
        const char16_t* name;
        ETriggerTime time;
        TriggerEvents events;
    };
    for (const Case& test :
         {Case{u"audit", ETriggerTime::kAfter, kOnUpdate}, Case{u"guard", ETriggerTime::kBefore, kOnDelete},
          Case{u"instead", ETriggerTime::kInsteadOf, kOnInsert}}) {
        const smart_ptr<I_Trigger> trigger = mDatabase->get_Trigger(test.name);
        ASSERT_TRUE(trigger) << String(test.name).toUtf8();
        EXPECT_EQ(trigger->get_ActionTime(), test.time);
        EXPECT_EQ(trigger->get_Events(), test.events);
        EXPECT_FALSE(trigger->get_IsEnabled());
        EXPECT_TRUE(trigger->get_SqlText().startsWith(u"CREATE TRIGGER"));
    }
    // Disabled, the trigger lets the deletion go on as SQLite's would have been asked to.
    Execute("DELETE FROM customer WHERE id = 2");
}

}  // namespace
}  // namespace ork::test
