#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>

#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/FailingDisk.h"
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

TEST_F(SqlDumpTest, RanksNameTheRecordsAndSettingsAndSilencedTriggersComeBack) {
    Execute("CREATE TABLE p (id LONG, n VARCHAR(20))");
    Execute("INSERT INTO p VALUES (1, '10'), (2, '20'), (3, '30')");
    Execute("DELETE FROM p WHERE n = '10'");
    Execute("CREATE KEYVALUE kt FOR TABLE p");
    Execute("KEYVALUE kt OF TABLE p INSERT ('3.note': 'on the third')");
    // A link's store names both records of a pair.
    Execute("CREATE TABLE q (n LONG)");
    Execute("INSERT INTO q VALUES (1), (2), (3), (4)");
    Execute("DELETE FROM q WHERE n < 3");
    Execute("CREATE BINARY LINK pq ON TABLES (p, q) AS 0 TO 0");
    Execute("LINK RECORDS(3) OF p WITH RECORDS(4) OF q USING pq");
    Execute("CREATE KEYVALUE kl FOR LINK pq");
    Execute("KEYVALUE kl OF LINK pq INSERT ('3.4.w': 'on the pair')");
    // A foreign key to an identity field holds RecIDs too.
    Execute("CREATE TABLE k (id LONG IDENTITY PRIMARY KEY, w VARCHAR(5))");
    Execute("INSERT INTO k (w) VALUES ('one'), ('two'), ('three')");
    Execute("DELETE FROM k WHERE w = 'one'");
    Execute("CREATE TABLE f (r LONG REFERENCES k(id) ON DELETE CASCADE)");
    Execute("INSERT INTO f VALUES (3), (2), (3)");
    Execute("SET PROPERTY LocaleName OF TABLE p TO 'de_DE'");
    Execute("SET PROPERTY Strength OF FIELD p.n TO 'Primary'");
    // Stored properties of every object that keeps them.
    Execute(
        "CREATE SEQUENCE s; SET PROPERTY tag OF SEQUENCE s TO 'x'; SET PROPERTY tint OF FIELD p.n TO 'y'");
    Execute("CREATE TRIGGER tr AFTER INSERT ON p FOR EACH ROW BEGIN INSERT INTO p (n) VALUES ('99'); END");
    Execute("ALTER TRIGGER tr DISABLE");
    Execute("CREATE VIEW pv AS SELECT n FROM p");
    Execute("CREATE TYPE ty AS ENUM ('a', 'b')");
    Execute("CREATE PROCEDURE pr() BEGIN END");
    Execute("SET PROPERTY note OF TRIGGER tr TO 't'; SET PROPERTY note OF TABLE pv TO 'v'");
    Execute(
        "SET PROPERTY note OF TYPE ty TO 'e'; SET PROPERTY note, \"two words\" OF PROCEDURE pr TO 'r', ';'");
    // UTF-16 with its mark unless another encoding is named.
    mDatabase->Dump(*mFolder.LocationOf("p.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords, false,
                    OS_Type::kUnix, "");
    EXPECT_TRUE(mFolder.ReadFile("p.sql").starts_with("\xFF\xFE-\0-\0 \0Q\0"));

    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto location = mFolder.LocationOf("p-copy.zdb");
    const zsql::DumpResult result =
        target->LoadDump(0, *mFolder.LocationOf("p.sql"), location.get(), EDumpFormat::kSql, "");
    EXPECT_EQ(result.mFailedCount, 0u);
    EXPECT_GT(result.mSuccessfulCount, 10u);
    // The record that had RecID 3 is the second one now, and the store's pair is on it.
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT RecID, id, n FROM p")),
              (Rows{{"1", "2", "20"}, {"2", "3", "30"}}));
    EXPECT_EQ(FetchRows(*target->SqlSelect("KEYVALUE kt OF TABLE p GET ('2.note')")),
              (Rows{{"2.note", "on the third"}}));
    EXPECT_EQ(FetchRows(*target->SqlSelect("KEYVALUE kl OF LINK pq GET ('2.2.w')")),
              (Rows{{"2.2.w", "on the pair"}}));
    const char* byKey = "SELECT f.RecID, k.w FROM f, k WHERE f.r = k.id ORDER BY 1";
    EXPECT_EQ(FetchRows(*target->SqlSelect(byKey)), (Rows{{"1", "three"}, {"2", "two"}, {"3", "three"}}));
    target->SqlExecute("DELETE FROM k WHERE w = 'three'");
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT COUNT(*) FROM f")), (Rows{{"1"}}));
    const auto copy = QueryAs<I_DatabaseEx>(target->get_Database().get());
    const auto* table = QueryAs<I_Localizable>(copy->get_Table("p").get());
    ASSERT_TRUE(table);
    EXPECT_STREQ(table->get_LocaleName(), "de_DE");
    const auto* field = QueryAs<I_Localizable>(copy->get_TableEx("p")->get_Field("n").get());
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->get_HasOwnCollationAttribute(EColAttribute::kStrength));
    EXPECT_FALSE(copy->get_Trigger("tr")->get_IsEnabled());
    // A script's ';' ends a statement and stays out of the texts that a trigger and a view keep.
    EXPECT_EQ(copy->get_Trigger("tr")->get_SqlText(), mDatabase->get_Trigger("tr")->get_SqlText());
    EXPECT_EQ(copy->get_View("pv")->get_SqlText(), mDatabase->get_View("pv")->get_SqlText());
    for (const char* property :
         {"tint OF FIELD p.n", "tag OF SEQUENCE s", "note OF TRIGGER tr", "note OF TABLE pv",
          "note OF TYPE ty", "note, \"two words\" OF PROCEDURE pr"}) {
        const String get = String("GET PROPERTY ") + property;
        EXPECT_EQ(FetchRows(*target->SqlSelect(get)), Query(get)) << property;
    }

    // A table's own script, its structure and its records apart, into the database that has it already.
    mDatabase->DumpTable(*mDatabase->get_Table("p"), *mFolder.LocationOf("t1.sql"), EDumpFormat::kSql,
                         EDumpData::kStructure, false, OS_Type::kWindows, "UTF-8");
    mDatabase->DumpTable(*mDatabase->get_Table("p"), *mFolder.LocationOf("t3.sql"), EDumpFormat::kSql,
                         EDumpData::kRecords, false, OS_Type::kWindows, "utf-16le");
    EXPECT_EQ(mFolder.ReadFile("t1.sql").find("INSERT"), std::string::npos);
    EXPECT_TRUE(mFolder.ReadFile("t3.sql").starts_with(std::string("-\0-\0", 4)));
    const auto other = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto otherLocation = mFolder.LocationOf("other.zdb");
    other->SqlLoadDump(*mFolder.LocationOf("t1.sql"), nullptr, otherLocation.get(), "");
    const zsql::DumpResult records =
        other->SqlLoadDump(*mFolder.LocationOf("t3.sql"), nullptr, nullptr, "utf-16le");
    EXPECT_EQ(records.mFailedCount, 0u);
    EXPECT_EQ(FetchRows(*other->SqlSelect("SELECT id, n FROM p")), (Rows{{"2", "20"}, {"3", "30"}}));
}

/// The text with each mark in it replaced by what follows the mark.
String Marked(std::string inText, std::initializer_list<std::pair<std::string_view, std::string>> inMarks) {
    for (const auto& [mark, by] : inMarks) {
        for (std::size_t at; (at = inText.find(mark)) != std::string::npos;) {
            inText.replace(at, mark.size(), by);
        }
    }
    return String(inText);
}

/// A new database in the folder, in which the statements make the tables that a script loads into.
smart_ptr<zsql::I_SqlDatabase> MakeDatabase(const TempFolder& inFolder, const std::string& inName,
                                            const std::vector<String>& inCreates) {
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto copy = QueryAs<I_DatabaseEx>(target->get_Database().get());
    copy->put_Location(inFolder.LocationOf(inName + ".zdb").get());
    copy->Create();
    for (const String& create : inCreates) {
        target->SqlExecute(create);
    }
    return target;
}

TEST_F(SqlDumpTest, AScriptOfRecordsBringsBackRecordsThatLeadToRecordsOfTheirTableWrittenAfterThem) {
    // Each table leads its records to others of its own, by a pointer, a foreign key to a field of values
    // and one to an identity field, whose values are RecIDs; the n of each record and the n it leads to.
    struct Kind {
        const char* create;
        const char* lead;
        const char* read;
    };
    const Kind kinds[] = {
        {"CREATE TABLE {t} (n LONG, p OBJECTPTR CONSTRAINT {t}_p REFERENCES {t} ON DELETE SET NULL)",
         "UPDATE {t} SET p = (SELECT RecID FROM {t} WHERE n = {to}) WHERE n = {from}",
         "SELECT a.n, b.n FROM {t} a LEFT OUTER JOIN {t} b ON b.RecID = a.p"},
        {"CREATE TABLE {t} (n LONG UNIQUE, par LONG REFERENCES {t}(n))",
         "UPDATE {t} SET par = {to} WHERE n = {from}", "SELECT n, par FROM {t}"},
        {"CREATE TABLE {t} (id LONG IDENTITY UNIQUE, n LONG, par LONG REFERENCES {t}(id))",
         "UPDATE {t} SET par = (SELECT id FROM {t} WHERE n = {to}) WHERE n = {from}",
         "SELECT a.n, b.n FROM {t} a LEFT OUTER JOIN {t} b ON b.id = a.par"},
    };
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> leads;
    } cases[] = {
        {"forward", {{1, 2}}},
        {"itself", {{1, 1}, {2, 1}}},
        {"two in a cycle", {{1, 2}, {2, 1}}},
        {"a chain written in reverse", {{1, 2}, {2, 3}, {3, 0}}},
        {"backward and forward", {{2, 1}, {1, 3}, {3, 3}}},
    };
    std::vector<String> creates;
    std::vector<std::pair<String, Rows>> reads;
    int made = 0;
    for (const auto& test : cases) {
        for (const Kind& kind : kinds) {
            const std::string table = "t" + std::to_string(++made);
            const auto named = [&](const std::string& inText, const std::string& inFrom = "",
                                   const std::string& inTo = "") {
                return Marked(inText, {{"{t}", table}, {"{from}", inFrom}, {"{to}", inTo}});
            };
            SCOPED_TRACE(std::string(test.name) + ": " + kind.create);
            Execute(named(kind.create));
            // A gap, so that ranks are not RecIDs.
            Execute(named("INSERT INTO {t} (n) VALUES (99)"));
            for (std::size_t n = 1; n <= 3; ++n) {
                Execute(named("INSERT INTO {t} (n) VALUES (" + std::to_string(n) + ")"));
            }
            Execute(named("DELETE FROM {t} WHERE n = 99"));
            for (const auto& [from, to] : test.leads) {
                if (to != 0) {
                    Execute(named(kind.lead, std::to_string(from), std::to_string(to)));
                }
            }
            creates.push_back(named(kind.create));
            reads.emplace_back(named(kind.read), Query(named(kind.read)));
            const Rows& source = reads.back().second;
            for (const EDumpData data : {EDumpData::kRecords, EDumpData::kStructureAndRecords}) {
                const std::string script = table + "-" + std::to_string(static_cast<int>(data)) + ".sql";
                mDatabase->DumpTable(*mDatabase->get_Table(String(table)), *mFolder.LocationOf(script),
                                     EDumpFormat::kSql, data, false, OS_Type::kWindows, "UTF-8");
                // The records go into the table as the same statements make it, with its link, and the whole
                // script into a database without it.
                const auto target = MakeDatabase(
                    mFolder, script,
                    data == EDumpData::kRecords ? std::vector{creates.back()} : std::vector<String>{});
                EXPECT_EQ(target->SqlLoadDump(*mFolder.LocationOf(script), nullptr, nullptr, "").mFailedCount,
                          0u);
                EXPECT_EQ(FetchRows(*target->SqlSelect(named(kind.read))), source) << script;
            }
        }
    }
    // A database's records alone go into tables that have their links too, those of a table to one whose
    // records come after its own among them, and before them.
    for (const char* create :
         {"CREATE TABLE early (n LONG, p ULONG, k LONG)",
          "CREATE TABLE late (n LONG UNIQUE, id LONG IDENTITY UNIQUE)",
          "CREATE TABLE post (n LONG, q ULONG, r LONG)",
          "ALTER TABLE early MODIFY p OBJECTPTR CONSTRAINT early_p REFERENCES late ON DELETE SET NULL",
          "ALTER TABLE early ADD CONSTRAINT early_k FOREIGN KEY (k) REFERENCES late(n)",
          "ALTER TABLE post MODIFY q OBJECTPTR CONSTRAINT post_q REFERENCES late ON DELETE SET NULL",
          "ALTER TABLE post ADD CONSTRAINT post_r FOREIGN KEY (r) REFERENCES late(id)",
          "CREATE BINARY LINK lp ON TABLES (late, post) AS ONE TO ONE",
          "CREATE KEYVALUE ln FOR TABLE late"}) {
        Execute(create);
        creates.emplace_back(create);
    }
    Execute("INSERT INTO late (n) VALUES (1), (2)");
    Execute("INSERT INTO early VALUES (1, 2, 1), (2, NULL, 2), (3, 1, NULL)");
    Execute("INSERT INTO post VALUES (1, 2, 2), (2, 1, NULL), (3, NULL, 1)");
    // A link's pairs and a table's store name records by their ranks too.
    Execute("LINK RECORDS(1, 2) OF late WITH RECORDS(2, 3) OF post USING lp");
    Execute("KEYVALUE ln OF TABLE late INSERT ('2.w': 'two')");
    const char* pairs = "SELECT n, lp->n FROM late";
    const char* notes = "KEYVALUE ln OF TABLE late GET (ALL)";
    const char* early = "SELECT e.n, l.n, e.k FROM early e LEFT OUTER JOIN late l ON l.RecID = e.p";
    const char* post =
        "SELECT p.n, l.n, m.n FROM post p LEFT OUTER JOIN late l ON l.RecID = p.q "
        "LEFT OUTER JOIN late m ON m.id = p.r";
    reads.emplace_back(early, Query(early));
    reads.emplace_back(post, Query(post));
    reads.emplace_back(pairs, Query(pairs));
    reads.emplace_back(notes, Query(notes));
    mDatabase->Dump(*mFolder.LocationOf("records.sql"), EDumpFormat::kSql, EDumpData::kRecords, false,
                    OS_Type::kWindows, "UTF-8");
    const auto target = MakeDatabase(mFolder, "records", creates);
    EXPECT_EQ(target->SqlLoadDump(*mFolder.LocationOf("records.sql"), nullptr, nullptr, "").mFailedCount, 0u);
    for (const auto& [read, rows] : reads) {
        EXPECT_EQ(FetchRows(*target->SqlSelect(read)), rows) << read;
    }
    // Where the tables hold records, it names its own from the last RecID of each, and changes none of
    // those; where deleted records have left gaps, which its records fill, it says so.
    const auto held = MakeDatabase(mFolder, "held", creates);
    held->SqlExecute("INSERT INTO t1 (n) VALUES (7), (8)");
    held->SqlExecute("INSERT INTO early (n) VALUES (7), (8)");
    held->SqlExecute("INSERT INTO late (n) VALUES (7), (8)");
    held->SqlExecute("INSERT INTO t2 (n) VALUES (7), (8), (9)");
    held->SqlExecute("DELETE FROM t2 WHERE n = 8");
    const char* kept[] = {"SELECT RecID, n, p FROM t1 WHERE n >= 7",
                          "SELECT RecID, n, p, k FROM early WHERE n >= 7",
                          "SELECT RecID, n, par FROM t2 WHERE n >= 7"};
    std::vector<Rows> before;
    for (const char* read : kept) {
        before.push_back(FetchRows(*held->SqlSelect(read)));
    }
    std::vector<std::pair<String, Rows>> written;
    for (const auto& [read, rows] : reads) {
        if (read == early || read == post || read == reads.front().first) {
            written.emplace_back(read, FetchRows(*held->SqlSelect(read)));
            written.back().second.insert(written.back().second.end(), rows.begin(), rows.end());
            std::ranges::sort(written.back().second);
        }
    }
    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, nullptr);
    {
        const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
        held->SqlLoadDump(*mFolder.LocationOf("records.sql"), nullptr, nullptr, "");
    }
    for (std::size_t read = 0; read < std::size(kept); ++read) {
        EXPECT_EQ(FetchRows(*held->SqlSelect(kept[read])), before[read]) << kept[read];
    }
    for (const auto& [read, rows] : written) {
        Rows loaded = FetchRows(*held->SqlSelect(read));
        std::ranges::sort(loaded);
        EXPECT_EQ(loaded, rows) << read;
    }
    // Where a link's or a store's table held records, its pairs, which can name records only by their
    // ranks, are not written, and it says so.
    EXPECT_EQ(FetchRows(*held->SqlSelect(pairs)),
              (Rows{{"7", "NULL"}, {"8", "NULL"}, {"1", "NULL"}, {"2", "NULL"}}));
    EXPECT_EQ(FetchRows(*held->SqlSelect(notes)), Rows{});
    for (const char16_t* said : {u"gaps among the RecIDs of \"t2\"", u"the pairs of the link \"lp\"",
                                 u"the pairs of the store \"ln\""}) {
        EXPECT_TRUE(std::ranges::any_of(*warnings, [&](const String& inWarning) {
            return inWarning.find(said) != String::kNotFound;
        })) << String(said).toUtf8();
    }
}

TEST_F(SqlDumpTest, ATablesOwnScriptLeadsToTheRecordsItWritesAndLeavesTheOthersAlone) {
    // Columns that lead to records of their own table, some of which may not be NULL: each record is made
    // leading to itself or to none and then to another; the n of each record and the n it leads to.
    struct Kind {
        const char* create;
        const char* insert;
        const char* lead;
        const char* read;
    };
    constexpr const char* kToPointer =
        "UPDATE {t} SET p = (SELECT RecID FROM {t} WHERE n = {to}) WHERE n = {from}";
    constexpr const char* kReadPointer = "SELECT a.n, b.n FROM {t} a LEFT OUTER JOIN {t} b ON b.RecID = a.p";
    const Kind kinds[] = {
        {"CREATE TABLE {t} (n LONG, p OBJECTPTR CONSTRAINT {t}_p REFERENCES {t} ON DELETE SET NULL)",
         "INSERT INTO {t} (n) VALUES ({n})", kToPointer, kReadPointer},
        {"CREATE TABLE {t} (n LONG, p OBJECTPTR NOT NULL CONSTRAINT {t}_p REFERENCES {t} ON DELETE CASCADE)",
         "INSERT INTO {t} VALUES ({n}, 0)", kToPointer, kReadPointer},
        {"CREATE TABLE {t} (n LONG UNIQUE, par LONG NOT NULL REFERENCES {t}(n))",
         "INSERT INTO {t} VALUES ({n}, {n})", "UPDATE {t} SET par = {to} WHERE n = {from}",
         "SELECT n, par FROM {t}"},
        {"CREATE TABLE {t} (id LONG IDENTITY UNIQUE, n LONG, par LONG NOT NULL REFERENCES {t}(id))",
         "INSERT INTO {t} (n, par) VALUES ({n}, (SELECT COALESCE(MAX(RecID), 0) + 1 FROM {t}))",
         "UPDATE {t} SET par = (SELECT id FROM {t} WHERE n = {to}) WHERE n = {from}",
         "SELECT a.n, b.n FROM {t} a LEFT OUTER JOIN {t} b ON b.id = a.par"},
    };
    // What the table holds before the script's records go in; 7 and up are records that it did not write,
    // and 50 and 51 the records that INSERT triggers add amid the script's.
    const struct {
        const char* name;
        std::vector<const char*> before;
        std::vector<const char*> triggers = {};
        const char16_t* said = u"as a trigger adds";
        const char* thenRefuses = "";
    } targets[] = {
        {"an empty table", {}},
        {"a table that holds records", {"7", "8"}},
        {"a table with a gap among its RecIDs", {"7", "8", "9", "-8"}},
        {"a table whose INSERT trigger adds a record to it after the script's", {}, {"AFTER"}},
        {"a table whose INSERT trigger adds a record to it before the script's", {}, {"BEFORE"}},
        {"a table whose INSERT trigger adds a record to it in place of the script's",
         {},
         {"BEFORE"},
         u"did not go in",
         "; RAISE 50001, 'refused'"},
        {"a table whose INSERT triggers add records to it before and after the script's",
         {},
         {"BEFORE", "AFTER"}},
    };
    int made = 0;
    int copies = 0;
    for (const Kind& kind : kinds) {
        const std::string table = "t" + std::to_string(++made);
        const auto named = [&](const char* inText, const std::string& inN = "",
                               const std::string& inFrom = "", const std::string& inTo = "") {
            return Marked(inText, {{"{t}", table}, {"{n}", inN}, {"{from}", inFrom}, {"{to}", inTo}});
        };
        SCOPED_TRACE(kind.create);
        Execute(named(kind.create));
        // A gap, so that ranks are not RecIDs; then a record that leads forward, one back and one to itself.
        for (const std::string n : {"99", "1", "2", "3"}) {
            Execute(named(kind.insert, n));
        }
        Execute(named("DELETE FROM {t} WHERE n = 99"));
        for (const auto& [from, to] : {std::pair{"1", "2"}, {"2", "1"}, {"3", "3"}}) {
            Execute(named(kind.lead, "", from, to));
        }
        const Rows source = Query(named(kind.read));
        for (const EDumpData data : {EDumpData::kRecords, EDumpData::kStructureAndRecords}) {
            const std::string script = table + "-" + std::to_string(static_cast<int>(data)) + ".sql";
            mDatabase->DumpTable(*mDatabase->get_Table(String(table)), *mFolder.LocationOf(script),
                                 EDumpFormat::kSql, data, false, OS_Type::kUnix, "");
            for (const auto& target : targets) {
                SCOPED_TRACE(script + " into " + target.name);
                // A whole script makes its table where it is not there yet.
                const bool isMade = data == EDumpData::kStructureAndRecords && target.before.empty() &&
                                    target.triggers.empty();
                const auto copy =
                    MakeDatabase(mFolder, "copy" + std::to_string(++copies),
                                 isMade ? std::vector<String>{} : std::vector{named(kind.create)});
                for (const char* n : target.before) {
                    copy->SqlExecute(n[0] == '-' ? named("DELETE FROM {t} WHERE n = {n}", n + 1)
                                                 : named(kind.insert, n));
                }
                const Rows before = isMade ? Rows{} : FetchRows(*copy->SqlSelect(named(kind.read)));
                int added = 50;
                for (const std::string time : target.triggers) {
                    copy->SqlExecute(named("CREATE TRIGGER {t}_adds_") + time + " " + time +
                                     named(" INSERT ON {t} FOR EACH ROW WHEN NEW.n = 1 BEGIN ") +
                                     named(kind.insert, std::to_string(added++)) + target.thenRefuses +
                                     "; END");
                }
                copy->SqlExecute("CREATE TABLE runs (what VARCHAR(10))");
                // A variable of the caller's that the script names its records from is the caller's again.
                copy->SqlExecute("SET @__RecIDBase = 'mine'");
                if (!isMade) {
                    copy->SqlExecute(
                        named("CREATE TRIGGER {t}_updated AFTER UPDATE ON {t} FOR EACH ROW BEGIN "
                              "INSERT INTO runs VALUES ('update'); END"));
                }
                const auto warnings = MakeRef<ArrayOfClasses<String>>();
                InitQueryOptions(warnings, nullptr, nullptr);
                {
                    const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
                    auto& database = *QueryAs<I_DatabaseEx>(copy->get_Database().get());
                    // A script names its own table, which a whole one makes: the table given is not used.
                    database.LoadTableDump(*database.get_Table("runs"), *mFolder.LocationOf(script),
                                           EDumpFormat::kSql, "");
                }
                const auto says = [&](const char16_t* inText) {
                    return std::ranges::any_of(*warnings, [&](const String& inWarning) {
                        return inWarning.find(inText) != String::kNotFound;
                    });
                };
                EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT * FROM runs")), Rows{});
                EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT @__RecIDBase")), Rows{{"mine"}});
                // The records that were there are as they were, and the script's lead to each other.
                Rows older;
                Rows written;
                for (Row& row : FetchRows(*copy->SqlSelect(named(kind.read)))) {
                    (row.front() >= "7" ? older : written).push_back(std::move(row));
                }
                EXPECT_EQ(older, before);
                if (!target.triggers.empty()) {
                    // The records after the trigger's take other RecIDs than the script names them by: a
                    // value that leads to one is not written, and none leads to another record.
                    EXPECT_TRUE(says(target.said)) << String(target.said).toUtf8();
                    for (const Row& row : written) {
                        EXPECT_TRUE(row[1] == "NULL" || row[1] == row[0] ||
                                    std::ranges::count(source, row) == 1)
                            << row[0] << " leads to " << row[1];
                    }
                } else if (data == EDumpData::kStructureAndRecords && !isMade) {
                    // A whole script makes its table, without links, and says so where it is there already.
                    EXPECT_TRUE(says(u"already exists"));
                } else if (target.before.size() > 2) {
                    // Where the script's records fill gaps, their ranks no longer tell them apart.
                    EXPECT_TRUE(says(u"Deleted records have left gaps among the RecIDs"));
                } else {
                    EXPECT_EQ(written, source);
                }
            }
        }
    }
}

TEST_F(SqlDumpTest, ATablesOwnScriptLeadsToAnotherTablesRecordsOnlyWhereItsRanksNameThem) {
    // A pointer and a foreign key to an identity field lead to the records of another table, which has a gap.
    const std::vector<String> creates = {
        "CREATE TABLE b (n LONG, id LONG IDENTITY UNIQUE)", "CREATE TABLE a (n LONG, q ULONG, r LONG)",
        "ALTER TABLE a MODIFY q OBJECTPTR CONSTRAINT a_q REFERENCES b ON DELETE SET NULL",
        "ALTER TABLE a ADD CONSTRAINT a_r FOREIGN KEY (r) REFERENCES b(id)"};
    for (const String& create : creates) {
        Execute(create);
    }
    Execute("INSERT INTO b (n) VALUES (1), (2), (3)");
    Execute("DELETE FROM b WHERE n = 1");
    Execute("INSERT INTO a VALUES (10, 3, 3), (20, 2, NULL)");
    const char* read =
        "SELECT a.n, b.n, c.n FROM a a LEFT OUTER JOIN b b ON b.RecID = a.q LEFT OUTER JOIN b c ON c.id = "
        "a.r ORDER BY 1";
    const Rows source = Query(read);
    ASSERT_EQ(source, (Rows{{"10", "3", "3"}, {"20", "2", "NULL"}}));
    for (const char* table : {"a", "b"}) {
        mDatabase->DumpTable(*mDatabase->get_Table(table), *mFolder.LocationOf(std::string(table) + ".sql"),
                             EDumpFormat::kSql, EDumpData::kRecords, false, OS_Type::kUnix, "");
    }
    // The ranks name the records that the other table held, in RecID order, only where it has no gaps and
    // holds as many or more; elsewhere the values are not written, and the script says so.
    const struct {
        const char* name;
        std::vector<const char*> before;
        Rows rows;
    } targets[] = {
        {"the database that it came from, whose table has a gap",
         {},
         {{"10", "NULL", "NULL"}, {"20", "NULL", "NULL"}}},
        {"a database that the other table's script filled", {"b.sql"}, source},
        {"a database whose other table holds more records",
         {"b.sql", "INSERT INTO b (n) VALUES (4)"},
         source},
        {"a database whose other table holds fewer records",
         {"INSERT INTO b (n) VALUES (5)"},
         {{"10", "NULL", "NULL"}, {"20", "NULL", "NULL"}}},
    };
    int made = 0;
    for (const auto& target : targets) {
        SCOPED_TRACE(target.name);
        const bool isSource = &target == &targets[0];
        const auto copy = isSource ? mSql : MakeDatabase(mFolder, "other" + std::to_string(++made), creates);
        if (isSource) {
            copy->SqlExecute("DELETE FROM a");
        }
        for (const std::string before : target.before) {
            if (before.ends_with(".sql")) {
                copy->SqlLoadDump(*mFolder.LocationOf(before), nullptr, nullptr, "");
            } else {
                copy->SqlExecute(String(before));
            }
        }
        // The caller's variable that the script names the other table's records from is the caller's again.
        copy->SqlExecute("SET @__RecIDBase1 = 'mine'");
        const auto warnings = MakeRef<ArrayOfClasses<String>>();
        InitQueryOptions(warnings, nullptr, nullptr);
        {
            const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
            copy->SqlLoadDump(*mFolder.LocationOf("a.sql"), nullptr, nullptr, "");
        }
        EXPECT_EQ(FetchRows(*copy->SqlSelect(read)), target.rows);
        EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT @__RecIDBase1")), Rows{{"mine"}});
        EXPECT_EQ(std::ranges::any_of(*warnings,
                                      [](const String& inWarning) {
                                          return inWarning.find(u"The records of \"b\" are fewer") !=
                                                 String::kNotFound;
                                      }),
                  target.rows != source);
    }
}

TEST_F(SqlDumpTest, ATablesStoreKeysAreRefusedSayingWhyWhereATriggerAddsRecordsAmongTheScripts) {
    const std::vector<String> creates = {"CREATE TABLE t (n LONG)", "CREATE KEYVALUE kt FOR TABLE t"};
    for (const String& create : creates) {
        Execute(create);
    }
    Execute("INSERT INTO t (n) VALUES (1), (2)");
    Execute("KEYVALUE kt OF TABLE t INSERT ('2.note': 'on the second')");
    mDatabase->DumpTable(*mDatabase->get_Table("t"), *mFolder.LocationOf("t.sql"), EDumpFormat::kSql,
                         EDumpData::kRecords, false, OS_Type::kUnix, "");
    const auto copy = MakeDatabase(mFolder, "copy", creates);
    copy->SqlExecute(
        "CREATE TRIGGER t_adds AFTER INSERT ON t FOR EACH ROW WHEN NEW.n = 1 BEGIN INSERT INTO t (n) "
        "VALUES (50); END");
    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, nullptr);
    {
        const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
        auto& database = *QueryAs<I_DatabaseEx>(copy->get_Database().get());
        database.LoadTableDump(*database.get_Table("t"), *mFolder.LocationOf("t.sql"), EDumpFormat::kSql, "");
    }
    // The key would name the trigger's record: it is not written, and the script says why.
    EXPECT_EQ(FetchRows(*copy->SqlSelect("KEYVALUE kt OF TABLE t GET (ALL)")), Rows{});
    EXPECT_TRUE(std::ranges::any_of(*warnings, [](const String& inWarning) {
        return inWarning.find(u"or others came in among them: the pairs of the store \"kt\"") !=
               String::kNotFound;
    }));
}

TEST_F(SqlDumpTest, AScriptWhoseRecordFailsToGoInLeadsNoLaterRecordToAnother) {
    // Each record leads to the next one, written after it, the fourth back to the second and the fifth back
    // to the first. The reals of the second and the third are no literals that the load binds as they are, so
    // that the fourth is bound before the second fails.
    const char* create =
        "CREATE TABLE t (n LONG UNIQUE, d DOUBLE, p OBJECTPTR CONSTRAINT t_p REFERENCES t ON "
        "DELETE SET NULL)";
    Execute(create);
    Execute("INSERT INTO t (n, d) VALUES (1, 0), (2, 1e300), (3, 1e300), (4, 0), (5, 0)");
    Execute(
        "UPDATE t SET p = (SELECT b.RecID FROM t b WHERE b.n = CASE WHEN t.n = 4 THEN 2 WHEN t.n = 5 THEN 1 "
        "ELSE t.n + 1 END)");
    mDatabase->DumpTable(*mDatabase->get_Table("t"), *mFolder.LocationOf("t.sql"), EDumpFormat::kSql,
                         EDumpData::kRecords, false, OS_Type::kUnix, "");
    mDatabase->Dump(*mFolder.LocationOf("all.sql"), EDumpFormat::kSql, EDumpData::kRecords, false,
                    OS_Type::kUnix, "");
    // The script's record of n 2 fails, for a key that the table holds or a check that the copy has: those
    // after it take RecIDs one lower than the script names them by. A value that the script could not place
    // is not written, and none leads to another record than it did: from then on, not even one that leads to
    // a record already in.
    const struct {
        const char* script;
        const char* refusal;
        Rows rows;
    } loads[] = {
        {"t.sql",
         "INSERT INTO t (n) VALUES (2)",
         {{"2", "NULL"}, {"1", "NULL"}, {"3", "NULL"}, {"4", "NULL"}, {"5", "NULL"}}},
        // A database's script names the records of its tables by their ranks from the first.
        {"all.sql",
         "ALTER TABLE t ADD CONSTRAINT not2 CHECK (n <> 2)",
         {{"1", "NULL"}, {"3", "NULL"}, {"4", "NULL"}, {"5", "NULL"}}},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.script);
        const auto copy = MakeDatabase(mFolder, std::string("copy-") + load.script, {create, load.refusal});
        const auto warnings = MakeRef<ArrayOfClasses<String>>();
        InitQueryOptions(warnings, nullptr, nullptr);
        {
            const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
            auto& database = *QueryAs<I_DatabaseEx>(copy->get_Database().get());
            database.LoadTableDump(*database.get_Table("t"), *mFolder.LocationOf(load.script),
                                   EDumpFormat::kSql, "");
        }
        EXPECT_EQ(
            FetchRows(*copy->SqlSelect("SELECT a.n, b.n FROM t a LEFT OUTER JOIN t b ON b.RecID = a.p")),
            load.rows);
        EXPECT_TRUE(std::ranges::any_of(*warnings, [](const String& inWarning) {
            return inWarning.find(u"from then on, the values that lead to its records are not written") !=
                   String::kNotFound;
        }));
    }
}

TEST_F(SqlDumpTest, ADumpThatTheEndOfItsFileCutsShortRunsNoneOfItsCutStatement) {
    // Each record leads to the next one, written after it, so that UPDATEs set them once all are in.
    const char* create =
        "CREATE TABLE t (n LONG, p OBJECTPTR CONSTRAINT t_p REFERENCES t ON DELETE SET NULL)";
    Execute(create);
    Execute("INSERT INTO t (n) VALUES (1), (2), (3)");
    Execute("UPDATE t SET p = RecID + 1 WHERE n < 3");
    mDatabase->DumpTable(*mDatabase->get_Table("t"), *mFolder.LocationOf("t.sql"), EDumpFormat::kSql,
                         EDumpData::kRecords, false, OS_Type::kUnix, "UTF-8");
    const std::string whole = mFolder.ReadFile("t.sql");
    const std::size_t updates = whole.find("UPDATE ");
    ASSERT_NE(updates, std::string::npos);
    // Cut after any word of its UPDATEs, the script changes no record that it did not write, leads none of
    // its own to a record that it did not lead to, and counts the statement cut short among those that
    // failed. Cut between two statements, or in its last line, it runs all it holds and warns that it may
    // have lost what came after them.
    const Rows source = Query("SELECT a.n, b.n FROM t a LEFT OUTER JOIN t b ON b.RecID = a.p");
    const std::size_t lastLine = whole.rfind("\n--");
    ASSERT_NE(lastLine, std::string::npos);
    for (std::size_t cut = updates; cut <= whole.size(); ++cut) {
        if (cut < whole.size() && whole[cut] != ' ' && whole[cut - 1] != ';') {
            continue;
        }
        const std::string text = whole.substr(0, cut);
        SCOPED_TRACE(text.substr(text.rfind('\n', cut - 1) + 1));
        mFolder.WriteFile("cut.sql", text);
        const auto copy =
            MakeDatabase(mFolder, "cut" + std::to_string(cut), {create, "INSERT INTO t (n) VALUES (7)"});
        const auto warnings = MakeRef<ArrayOfClasses<String>>();
        InitQueryOptions(warnings, nullptr, nullptr);
        const zsql::DumpResult result = [&] {
            const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
            return copy->SqlLoadDump(*mFolder.LocationOf("cut.sql"), nullptr, nullptr, "");
        }();
        for (const Row& row : FetchRows(*copy->SqlSelect(
                 "SELECT a.n, b.n FROM t a LEFT OUTER JOIN t b ON b.RecID = a.p WHERE a.n <> 7"))) {
            EXPECT_TRUE(row[1] == "NULL" || std::ranges::count(source, row) == 1)
                << row[0] << " leads to " << row[1];
        }
        EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT p FROM t WHERE n = 7")), Rows{{"NULL"}});
        const std::string tail = text.substr(text.rfind(';') + 1);
        const bool isCutInAStatement = cut < lastLine && tail.find_first_not_of(" \r\n") != std::string::npos;
        EXPECT_EQ(result.mFailedCount, isCutInAStatement ? 1u : 0u);
        bool saysSo = false;
        for (std::uint32_t position = 1; position <= warnings->get_Count(); ++position) {
            saysSo = saysSo || warnings->get_ItemAt(position).toUtf8().find(
                                   "lacks the last line of a dump") != std::string::npos;
        }
        EXPECT_EQ(saysSo, cut != whole.size());
    }
    // A script that does not begin as a dump needs no last line.
    mFolder.WriteFile("script.sql", "INSERT INTO t (n) VALUES (8);\n");
    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, nullptr);
    const zsql::DumpResult result = [&] {
        const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
        return mSql->SqlLoadDump(*mFolder.LocationOf("script.sql"), nullptr, nullptr, "");
    }();
    EXPECT_EQ(result.mFailedCount, 0u);
    EXPECT_EQ(warnings->get_Count(), 0u);
}

/// The bytes of each value of the query, which tell the type of a variant's value and the bits of a real.
std::vector<std::vector<std::uint8_t>> ImagesOf(zsql::I_SqlDatabase& ioSql, const char* inQuery) {
    std::vector<std::vector<std::uint8_t>> images;
    const auto cursor = ioSql.SqlSelect(inQuery);
    while (cursor->NextRecord()) {
        for (std::uint16_t index = 1; index <= cursor->get_FieldCount(); ++index) {
            const auto value = ReadFieldContent(*cursor->get_Field(index));
            const auto bytes = value->get_Data();
            images.emplace_back(bytes.begin(), bytes.end());
            images.back().push_back(value->get_IsNull() ? 1 : 0);
        }
    }
    return images;
}

TEST_F(SqlDumpTest, TextsRealsAndVariantsComeBackExactly) {
    Execute("CREATE TABLE v (n LONG, s VARCHAR(20), d DOUBLE, f FLOAT, x VARIANT); CREATE KEYVALUE kv");
    const double infinity = std::numeric_limits<double>::infinity();
    // A backslash before a quote, or at a text's end, reads as an escape; NaN and the infinities have no
    // numeral, a real with no point reads as an integer where nothing says its type, a FLOAT in a
    // variant takes a literal that says so, and an array is written as one that a store takes too.
    const auto single = [](double inReal) {
        smart_ptr<I_Value> value = CreateValue(EValueType::kFloat);
        value->put_Double(inReal);
        return value;
    };
    smart_ptr<I_Value> array = CreateValue(EValueType::kArray);
    QueryAs<I_ValueArray>(array)->put_ItemsType(EValueType::kLLong);
    QueryAs<I_ValueArray>(array)->put_DimSize(3);
    QueryAs<I_ValueArray>(array)->put_ValueAt(CreateValueLLong(-7).get(), 1);
    const struct {
        std::u16string text;
        double real;
        smart_ptr<I_Value> variant;
    } cases[] = {
        {u"a\\'b", -infinity, CreateValueDouble(-1000)},
        {u"ends in \\", infinity, CreateValueDouble(std::numeric_limits<double>::quiet_NaN())},
        {u"\\\\", std::numeric_limits<double>::quiet_NaN(), CreateValueString(u"\\'")},
        {u"it''s", 2, CreateValueLLong(2)},
        {u"single", 0.1, single(0.1)},
        {u"single edge", -3e38, single(-3e38)},
        {u"array", 1, array},
    };
    const auto insert = mSql->CreateSqlStatement("INSERT INTO v VALUES (?, ?, ?, ?, ?)");
    const auto put = mSql->CreateSqlStatement("KEYVALUE kv INSERT (? : ?)");
    std::int32_t n = 0;
    for (const auto& row : cases) {
        insert->BindLong(0, ++n);
        insert->BindString(1, row.text);
        insert->BindDouble(2, row.real);
        insert->BindFloat(3, static_cast<float>(row.real));
        insert->BindValue(4, row.variant);
        insert->SqlExecute();
        put->BindString(0, row.text);
        put->BindValue(1, row.variant);
        put->SqlExecute();
    }
    mDatabase->Dump(*mFolder.LocationOf("v.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords, false,
                    OS_Type::kUnix, "");
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const zsql::DumpResult result =
        target->SqlLoadDump(*mFolder.LocationOf("v.sql"), nullptr, mFolder.LocationOf("v.zdb").get(), "");
    EXPECT_EQ(result.mFailedCount, 0u);
    for (const char* query : {"SELECT n, s, d, f, x FROM v ORDER BY n", "KEYVALUE kv GET (ALL)"}) {
        EXPECT_EQ(ImagesOf(*target, query), ImagesOf(*mSql, query)) << query;
    }
}

TEST_F(SqlDumpTest, ATextWithANulLoadsBackOrIsRefusedWhereOnlyALiteralMayStand) {
    Execute("CREATE TABLE t (n LONG, s VARCHAR(4000), x TEXT, v VARIANT); CREATE KEYVALUE kv");
    using namespace std::string_view_literals;
    // More NULs than a chain of operators may join.
    const std::u16string many = std::u16string(3000, u'\0') + u"many";
    // A text that holds the first controls, which stand in for a NUL where the encoding lacks the private
    // use area.
    const std::u16string controls = std::u16string(u"\u0001\u0002\u001A\0") + u"\u00e9";
    const std::u16string_view texts[] = {u"\0lead"sv, u"trail\0"sv, u"two\0\0in"sv,
                                         many,        u"after"sv,   controls};
    const auto insert = mSql->CreateSqlStatement("INSERT INTO t VALUES (?, ?, ?, ?)");
    std::int32_t n = 0;
    for (const std::u16string_view text : texts) {
        insert->BindLong(0, ++n);
        insert->BindString(1, text);
        insert->BindString(2, text);
        insert->BindValue(3, CreateValueString(text));
        insert->SqlExecute();
    }
    // So it does in an encoding that lacks the private use area, whose characters stand in for a NUL.
    for (const std::string encoding : {"", "ISO-8859-1"}) {
        SCOPED_TRACE(encoding);
        mDatabase->Dump(*mFolder.LocationOf("t.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                        false, OS_Type::kUnix, encoding);
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        EXPECT_EQ(target
                      ->SqlLoadDump(*mFolder.LocationOf("t.sql"), nullptr,
                                    mFolder.LocationOf("t" + encoding + ".zdb").get(), encoding)
                      .mFailedCount,
                  0u);
        const char* query = "SELECT n, s, x, v FROM t ORDER BY n";
        EXPECT_EQ(ImagesOf(*target, query), ImagesOf(*mSql, query));
    }

    // A store takes only literals, which cannot hold a NUL.
    const auto put = mSql->CreateSqlStatement("KEYVALUE kv INSERT ('k' : ?)");
    put->BindString(0, texts[0]);
    put->SqlExecute();
    mFolder.WriteFile("t.sql", "kept");
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 mDatabase->Dump(*mFolder.LocationOf("t.sql"), EDumpFormat::kSql,
                                 EDumpData::kStructureAndRecords, false, OS_Type::kUnix, ""));
    EXPECT_EQ(mFolder.ReadFile("t.sql"), "kept");
}

TEST_F(SqlDumpTest, AUniqueIdentityStaysUniqueForTheForeignKeyThatNeedsIt) {
    Execute(
        "CREATE TABLE ik (id LONG IDENTITY UNIQUE, label VARCHAR(9)); CREATE TABLE fi (kid LONG REFERENCES "
        "ik(id)); INSERT INTO ik (label) VALUES ('a'), ('b'), ('c'); DELETE FROM ik WHERE label = 'a';"
        "INSERT INTO fi VALUES (3), (2)");
    mDatabase->Dump(*mFolder.LocationOf("ik.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords, false,
                    OS_Type::kUnix, "");
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const zsql::DumpResult result =
        target->SqlLoadDump(*mFolder.LocationOf("ik.sql"), nullptr, mFolder.LocationOf("ik.zdb").get(), "");
    EXPECT_EQ(result.mFailedCount, 0u);
    const char* joined = "SELECT ik.label FROM fi LEFT JOIN ik ON fi.kid = ik.id ORDER BY 1";
    EXPECT_EQ(FetchRows(*target->SqlSelect(joined)), (Rows{{"b"}, {"c"}}));
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION,
                 target->SqlExecute("DELETE FROM ik WHERE label = 'b'"));

    // A table's script names the key's records by their ranks too, which the load of the key's table into
    // an empty one makes their RecIDs.
    const auto tables = zsql::CreateSqlDatabase(EStorageType::kDisk);
    QueryAs<I_DatabaseEx>(tables)->put_Location(mFolder.LocationOf("tables.zdb").get());
    QueryAs<I_DatabaseEx>(tables)->Create();
    for (const char* table : {"ik", "fi"}) {
        const auto script = mFolder.LocationOf("table-" + std::string(table) + ".sql");
        mDatabase->DumpTable(*mDatabase->get_Table(table), *script, EDumpFormat::kSql,
                             EDumpData::kStructureAndRecords, false, OS_Type::kUnix, "");
        EXPECT_EQ(tables->SqlLoadDump(*script, nullptr, nullptr, "").mFailedCount, 0u) << table;
    }
    EXPECT_EQ(FetchRows(*tables->SqlSelect(joined)), (Rows{{"b"}, {"c"}}));
}

TEST_F(SqlDumpTest, WhatNoScriptCanCarryIsRefusedAndTheFileStaysAsItWas) {
    mFolder.WriteFile("old.sql", "kept");
    Execute("CREATE TABLE `a\"b` (`c\"d` LONG)");
    Execute("INSERT INTO `a\"b` VALUES (1)");
    mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords, false,
                    OS_Type::kWindows, "UTF-8");
    EXPECT_NE(mFolder.ReadFile("old.sql"), "kept");
    mFolder.WriteFile("old.sql", "kept");
    Execute("CREATE TABLE \"both`\" (n LONG)");
    mDatabase->get_Table("both`")->put_Name("both`\"");
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql,
                                 EDumpData::kStructureAndRecords, false, OS_Type::kWindows, "UTF-8"));
    EXPECT_EQ(mFolder.ReadFile("old.sql"), "kept");
    mDatabase->get_Table("both`\"")->put_Name("both");
    // Nor does a statement make a view of a table's name, which the object model lets hide the table.
    mDatabase->CreateView("both", "CREATE VIEW both AS SELECT 1 AS n");
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql,
                                 EDumpData::kStructureAndRecords, false, OS_Type::kWindows, "UTF-8"));
    EXPECT_EQ(mFolder.ReadFile("old.sql"), "kept");
    mDatabase->DropView(mDatabase->get_View("both"));
    // Nor names a literal a character by its code, which an encoding that lacks it could carry.
    Execute("CREATE TABLE texts (t VARCHAR(20))");
    Execute(u"INSERT INTO texts VALUES ('\u00e9t\u00e9'), ('\u0436 \U0001F600')");
    EXPECT_ERROR(ERR_INVALID_CHARACTER_SET,
                 mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql,
                                 EDumpData::kStructureAndRecords, false, OS_Type::kWindows, "ISO-8859-1"));
    EXPECT_EQ(mFolder.ReadFile("old.sql"), "kept");
    // The message names the encoding as the caller did, and never says that it is unknown alone.
    EXPECT_ERROR_SAYING(
        ERR_INVALID_CHARACTER_SET,
        "The character set \"windows-1252\" is not known, or lacks a character that the text "
        "holds.",
        mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                        false, OS_Type::kWindows, "windows-1252"));
    EXPECT_EQ(mFolder.ReadFile("old.sql"), "kept");
    Execute("DELETE FROM texts WHERE t LIKE '%t%'");
    EXPECT_ERROR(
        ERR_INVALID_CHARACTER_SET,
        mDatabase->DumpTable(*mDatabase->get_Table("texts"), *mFolder.LocationOf("old.sql"),
                             EDumpFormat::kSql, EDumpData::kRecords, false, OS_Type::kWindows, "ISO-8859-1"));
    EXPECT_EQ(mFolder.ReadFile("old.sql"), "kept");
    Execute("DROP TABLE texts");
    // No literal of the dialect carries a JSONB value.
    mDatabase->CreateTableEx("docs")->CreateField("doc", EValueType::kJSONB);
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql,
                                 EDumpData::kStructureAndRecords, false, OS_Type::kWindows, "UTF-8"));
    EXPECT_EQ(mFolder.ReadFile("old.sql"), "kept");
    mDatabase->DropTable(mDatabase->get_Table("docs"));
    // Nor has a NULL in a store, a link's as well as any other; a temporary store stays out of the script.
    const auto null = CreateValue(EValueType::kLong);
    null->put_IsNull(true);
    Execute(
        "CREATE TABLE l1 (n LONG); CREATE TABLE l2 (n LONG); INSERT INTO l1 VALUES (1); INSERT INTO l2 "
        "VALUES "
        "(1); CREATE BINARY LINK l12 ON TABLES (l1, l2) AS 0 TO 0; LINK RECORDS (1) OF l1 WITH RECORDS (1) "
        "OF "
        "l2 USING l12; CREATE KEYVALUE notes FOR LINK l12");
    Execute("KEYVALUE notes OF LINK l12 INSERT ('1.1.k' : ?)", Binds({null}));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql,
                                 EDumpData::kStructureAndRecords, false, OS_Type::kWindows, "UTF-8"));
    EXPECT_EQ(mFolder.ReadFile("old.sql"), "kept");
    Execute("DROP LINK l12; CREATE TEMPORARY KEYVALUE scratch");
    Execute("KEYVALUE scratch INSERT ('k' : ?)", Binds({null}));
    mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords, false,
                    OS_Type::kWindows, "UTF-8");
    EXPECT_EQ(mFolder.ReadFile("old.sql").find("scratch"), std::string::npos);
    mFolder.WriteFile("old.sql", "kept");
    // Nor does any statement make a foreign key over several fields.
    Execute(
        "CREATE TABLE parent (a LONG UNIQUE, b LONG UNIQUE); CREATE TABLE child (a LONG INDEXED, b LONG "
        "INDEXED)");
    I_TableEx& parent = *mDatabase->get_TableEx("parent");
    I_TableEx& child = *mDatabase->get_TableEx("child");
    const std::array<I_Field*, 2> keys = {parent.get_Field("a").get(), parent.get_Field("b").get()};
    const std::array<I_Field*, 2> pointers = {child.get_Field("a").get(), child.get_Field("b").get()};
    mDatabase->CreateLink("several", ELinkKind::kOnValues,
                          Create_ForeignKey_Properties(keys, pointers).get());
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 mDatabase->Dump(*mFolder.LocationOf("old.sql"), EDumpFormat::kSql,
                                 EDumpData::kStructureAndRecords, false, OS_Type::kWindows, "UTF-8"));
    EXPECT_EQ(mFolder.ReadFile("old.sql"), "kept");
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 mSql->LoadDump(0, *mFolder.LocationOf("old.sql"), nullptr, EDumpFormat::kXml, ""));
}

/// Loads the dump NAME.sql into the new database NAME.zdb, and answers it open.
smart_ptr<zsql::I_SqlDatabase> LoadDump(const TempFolder& inFolder, const std::string& inName) {
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const zsql::DumpResult result = target->SqlLoadDump(*inFolder.LocationOf(inName + ".sql"), nullptr,
                                                        inFolder.LocationOf(inName + ".zdb").get(), "");
    EXPECT_EQ(result.mFailedCount, 0u);
    return target;
}

/// Dumps the database, structure and records, to NAME.sql and loads it into the new database NAME.zdb.
smart_ptr<zsql::I_SqlDatabase> DumpAndLoad(I_DatabaseEx& ioDatabase, const TempFolder& inFolder,
                                           const std::string& inName) {
    ioDatabase.Dump(*inFolder.LocationOf(inName + ".sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                    false, OS_Type::kUnix, "");
    return LoadDump(inFolder, inName);
}

/// The columns of what the statement lists, sorted.
Rows SortedColumns(zsql::I_SqlDatabase& ioSql, const char* inList,
                   const std::vector<std::string>& inColumns) {
    Rows rows = FetchColumns(*ioSql.SqlSelect(inList), inColumns);
    std::ranges::sort(rows);
    return rows;
}

// A view, a procedure or a trigger runs the first statement of its text: what follows it, which a host or an
// XML dump may have stored with it, is no part of the script.
TEST_F(SqlDumpTest, AStoredTextGivesTheScriptItsFirstStatementAlone) {
    Execute("CREATE TABLE t (a LONG); INSERT INTO t VALUES (1), (2)");
    mDatabase->CreateView("v", "CREATE VIEW v AS SELECT a FROM t; DELETE FROM t");
    mDatabase->CreateStoredProcedure("p",
                                     "CREATE PROCEDURE p() BEGIN SET @p = 1; END; DELETE FROM t WHERE a = 1");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM v"), (Rows{{"2"}}));
    const auto copy = DumpAndLoad(*mDatabase, mFolder, "texts");
    EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT a FROM t")), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT COUNT(*) FROM v")), (Rows{{"2"}}));
    copy->SqlExecute("CALL p()");
    EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT @p, COUNT(*) FROM t")), (Rows{{"1", "2"}}));
}

TEST_F(SqlDumpTest, AViewOrARoutineComesBackUnderItsOwnNameWhateverItsTextNamed) {
    // A view's text is the statement that made or last altered it, under the name it had then.
    Execute("CREATE TABLE t (a LONG); INSERT INTO t VALUES (1), (2), (3)");
    Execute("CREATE VIEW v AS SELECT a FROM t WHERE a > 1");
    mDatabase->get_View("v")->put_Name("renamed");
    Execute("CREATE VIEW v AS SELECT a FROM t WHERE a > 2");
    Execute("CREATE VIEW altered AS SELECT a FROM t");
    Execute("ALTER VIEW altered AS SELECT a FROM t WHERE a < 3");
    Execute("CREATE VIEW \"Quoted\" AS SELECT a FROM t WHERE a = 1");
    mDatabase->get_View("Quoted")->put_Name("un\"quoted");
    // So is a routine's, which the object model may rename too.
    Execute("CREATE PROCEDURE p() BEGIN SET @p = 1; END");
    mDatabase->get_StoredProcedure("p")->put_Name("q");
    Execute("CREATE PROCEDURE p() BEGIN SET @p = 2; END");
    Execute("CREATE FUNCTION f() RETURNS LONG BEGIN RETURN 3; END");
    mDatabase->get_StoredProcedure("f")->put_Name("g");
    const char* reads[] = {"SELECT COUNT(*) FROM renamed", "SELECT COUNT(*) FROM v",
                           "SELECT COUNT(*) FROM altered", "SELECT COUNT(*) FROM `un\"quoted`", "SELECT g()"};
    const auto copy = DumpAndLoad(*mDatabase, mFolder, "views");
    for (const char* read : reads) {
        EXPECT_EQ(FetchRows(*copy->SqlSelect(read)), Query(read)) << read;
    }
    EXPECT_EQ(QueryAs<I_DatabaseEx>(copy->get_Database().get())->get_ViewCount(), 4u);
    for (const char* call : {"CALL q()", "CALL p()"}) {
        Execute(call);
        copy->SqlExecute(call);
        EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT @p")), Query("SELECT @p")) << call;
    }
    EXPECT_EQ(QueryAs<I_DatabaseEx>(copy->get_Database().get())->FindStoredProcedure("f"), nullptr);
}

TEST_F(SqlDumpTest, AStructuredKeyComesBackPartByPart) {
    // A binary part holds the UTF-8 of its piece of the key's text, and shows in hexadecimal.
    Execute("CREATE KEYVALUE octets WITH KEY (VARBINARY, LONG)");
    Execute("KEYVALUE octets INSERT ('01.-2' : 'digits', '\u00e9t\u00e9.3' : 'accents')");
    mDatabase->Dump(*mFolder.LocationOf("octets.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                    false, OS_Type::kUnix, "");
    const auto target = LoadDump(mFolder, "octets");
    const char* read = "KEYVALUE octets GET ('01.-2', '\u00e9t\u00e9.3')";
    EXPECT_EQ(FetchRows(*target->SqlSelect(read)), Query(read));
    EXPECT_EQ(FetchRows(*target->SqlSelect("KEYVALUE octets GET (ALL)")),
              (Rows{{"3031.-2", "digits"}, {"C3A974C3A9.3", "accents"}}));
}

TEST_F(SqlDumpTest, AnIndexConstraintBesideAUniqueOneComesBackUnderItsName) {
    // And each constraint of a column or of the table as it was made.
    Execute(
        "CREATE TABLE t (x LONG, y LONG UNIQUE, z LONG); CREATE INDEX ix ON t (x); CREATE UNIQUE INDEX ux ON "
        "t "
        "(x); ALTER TABLE t ADD CONSTRAINT uz UNIQUE (z); ALTER TABLE t ADD CONSTRAINT pos CHECK (z > 0)");
    // With their stored properties; a store's, which no statement sets, are left out with a warning.
    constexpr const char* kMarked[] = {"ix", "ux", "uz", "pos"};
    for (const char* name : kMarked) {
        Execute(String("SET PROPERTY mark OF CONSTRAINT t.") + name + " TO 'of " + name + "'");
    }
    Execute("CREATE KEYVALUE kv");
    auto& store = *QueryAs<I_SchemaStorable>(mDatabase->FindKeyValue("kv"));
    const smart_ptr<I_Property> mark = MakeStoredProperty("mark");
    store.get_StoredProperties().Add(mark);
    store.Store();
    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, nullptr);
    const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
    mDatabase->Dump(*mFolder.LocationOf("keys.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                    false, OS_Type::kUnix, "");
    ASSERT_EQ(warnings->get_Count(), 1u);
    EXPECT_NE(warnings->get_ItemAt(1).find(u"The stored properties of the key-value store kv are left out"),
              String::kNotFound);
    const auto target = LoadDump(mFolder, "keys");
    for (const char* name : kMarked) {
        const String get = String("GET PROPERTY mark OF CONSTRAINT t.") + name;
        EXPECT_EQ(FetchRows(*target->SqlSelect(get)), Query(get)) << name;
    }
    const auto read = [](zsql::I_SqlDatabase& ioSql, const char* inList,
                         const std::vector<std::string>& inColumns) {
        Rows rows = FetchColumns(*ioSql.SqlSelect(inList), inColumns);
        std::ranges::sort(rows);
        return rows;
    };
    EXPECT_EQ(read(*target, "SHOW CONSTRAINTS FROM t", {"fld_kind", "fld_field_names", "fld_table_level"}),
              read(*mSql, "SHOW CONSTRAINTS FROM t", {"fld_kind", "fld_field_names", "fld_table_level"}));
    Rows named = read(*target, "SHOW CONSTRAINTS FROM t", {"fld_name", "fld_kind", "fld_index_name"});
    std::erase_if(named, [](const Row& inRow) { return inRow[2] != "ux"; });
    EXPECT_EQ(named, (Rows{{"ix", "Index", "ux"}, {"ux", "Unique", "ux"}}));
    EXPECT_EQ(read(*target, "SHOW INDEXES FROM t", {"fld_name", "fld_unique"}),
              read(*mSql, "SHOW INDEXES FROM t", {"fld_name", "fld_unique"}));
}

TEST_F(SqlDumpTest, AForeignKeysIndexAndAnObjectPointersIndexConstraintComeBackAsTheyWere) {
    // kid is indexed for its key alone, own by its own index constraint too, and up by the pointer's.
    Execute(
        "CREATE TABLE k (id LONG PRIMARY KEY); CREATE TABLE r (kid LONG REFERENCES k(id), own LONG INDEXED "
        "REFERENCES k(id), up OBJECTPTR CONSTRAINT ptr REFERENCES k ON DELETE SET NULL);"
        "INSERT INTO k VALUES (1), (2); INSERT INTO r VALUES (1, 2, 2), (2, 2, 1);"
        "SET PROPERTY mark OF CONSTRAINT r.I_r_up TO 'kept'");
    const auto target = DumpAndLoad(*mDatabase, mFolder, "pointers");
    const std::vector<std::string> columns{"fld_kind", "fld_field_names", "fld_index_name"};
    EXPECT_EQ(SortedColumns(*target, "SHOW CONSTRAINTS FROM r", columns),
              SortedColumns(*mSql, "SHOW CONSTRAINTS FROM r", columns));
    EXPECT_EQ(FetchRows(*target->SqlSelect("GET PROPERTY mark OF CONSTRAINT r.I_r_up")), (Rows{{"kept"}}));
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT kid FROM r WHERE kid = 2")), (Rows{{"2"}}));
}

TEST_F(SqlDumpTest, AForeignKeyComesBackAtTheLevelThatItWasMadeAt) {
    // kid's key is its column's and tk's the table's. ck's column has a check, which the statement that
    // declares a column's key with the column would drop: its key comes as the table's, beside the check.
    Execute(
        "CREATE TABLE k (id LONG PRIMARY KEY); CREATE TABLE r (kid LONG NOT NULL DEFAULT '2' REFERENCES "
        "k(id) "
        "ON DELETE CASCADE ON UPDATE CASCADE, tk LONG); ALTER TABLE r ADD CONSTRAINT tk_k FOREIGN KEY (tk) "
        "REFERENCES k(id); CREATE TABLE c (ck LONG REFERENCES k(id), CONSTRAINT positive CHECK (ck > 0));"
        "SET PROPERTY mark OF FIELD r.kid TO 'kept';"
        "INSERT INTO k VALUES (1), (2), (5); INSERT INTO r VALUES (1, 5), (2, NULL);"
        "INSERT INTO c VALUES (5)");
    const auto target = DumpAndLoad(*mDatabase, mFolder, "levels");
    const std::vector<std::string> columns{"fld_kind", "fld_field_names", "fld_table_level",
                                           "fld_index_name"};
    EXPECT_EQ(SortedColumns(*target, "SHOW CONSTRAINTS FROM r", columns),
              SortedColumns(*mSql, "SHOW CONSTRAINTS FROM r", columns));
    EXPECT_EQ(FetchRows(*target->SqlSelect("SHOW COLUMNS FROM r")), Query("SHOW COLUMNS FROM r"));
    EXPECT_EQ(FetchRows(*target->SqlSelect("GET PROPERTY mark OF FIELD r.kid")), (Rows{{"kept"}}));
    EXPECT_EQ(FetchRows(*target->SqlSelect("SHOW CHECKS FROM c")), Query("SHOW CHECKS FROM c"));
    EXPECT_EQ(SortedColumns(*target, "SHOW CONSTRAINTS FROM c", {"fld_kind", "fld_field_names"}),
              SortedColumns(*mSql, "SHOW CONSTRAINTS FROM c", {"fld_kind", "fld_field_names"}));
    // The rules of the key of the column came along.
    target->SqlExecute("UPDATE k SET id = 3 WHERE id = 1; DELETE FROM k WHERE id = 2");
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT kid, tk FROM r")), (Rows{{"3", "5"}}));
    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, target->SqlExecute("INSERT INTO c VALUES (-1)"));
}

TEST_F(SqlDumpTest, AUniqueObjectPointerKeepsItsConstraintAtItsLevel) {
    // p is unique by a constraint of its column, q by one of the table, each with a stored property.
    Execute(
        "CREATE TABLE k (id LONG PRIMARY KEY); CREATE TABLE r (p OBJECTPTR CONSTRAINT p_u UNIQUE "
        "REFERENCES k, q OBJECTPTR REFERENCES k ON DELETE SET NULL);"
        "ALTER TABLE r ADD CONSTRAINT q_u UNIQUE (q);"
        "INSERT INTO k VALUES (1), (2); INSERT INTO r VALUES (1, 2), (2, 1);"
        "SET PROPERTY mark OF CONSTRAINT r.p_u TO 'column'; SET PROPERTY mark OF CONSTRAINT r.q_u TO "
        "'table'");
    const auto target = DumpAndLoad(*mDatabase, mFolder, "unique");
    const std::vector<std::string> columns{"fld_name", "fld_kind", "fld_field_names", "fld_table_level",
                                           "fld_index_name"};
    EXPECT_EQ(SortedColumns(*target, "SHOW CONSTRAINTS FROM r", columns),
              SortedColumns(*mSql, "SHOW CONSTRAINTS FROM r", columns));
    for (const char* constraint : {"p_u", "q_u"}) {
        const String get = String("GET PROPERTY mark OF CONSTRAINT r.") + constraint;
        EXPECT_EQ(FetchRows(*target->SqlSelect(get)), Query(get)) << constraint;
    }
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, target->SqlExecute("INSERT INTO r (p) VALUES (1)"));
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, target->SqlExecute("INSERT INTO r (q) VALUES (1)"));
    EXPECT_EQ(FetchRows(*target->SqlSelect("SELECT COUNT(*) FROM r")), (Rows{{"2"}}));
}

TEST_F(SqlDumpTest, ADumpsSettingsGoToTheDatabaseThatItLoadsInto) {
    // The script names the database that it came from, which may be open beside the one that it goes into.
    Execute("SET PROPERTY KeyDelimiter, DateSeparator OF DATABASE TO ';', '/'");
    Execute("CREATE KEYVALUE keyed WITH KEY (LONG, VARCHAR); KEYVALUE keyed INSERT ('1;a' : 'one')");
    mDatabase->Dump(*mFolder.LocationOf("settings.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                    false, OS_Type::kUnix, "");
    mDatabase->put_KeyDelimiter(u'#');
    const auto target = LoadDump(mFolder, "settings");
    EXPECT_EQ(FetchRows(*target->SqlSelect("KEYVALUE keyed GET (ALL)")), (Rows{{"1;a", "one"}}));
    const char* settings = "GET PROPERTY KeyDelimiter, DateSeparator OF DATABASE";
    EXPECT_EQ(FetchRows(*target->SqlSelect(settings)), (Rows{{";", "/"}}));
    EXPECT_EQ(Query(settings), (Rows{{"#", "/"}}));
}

TEST_F(SqlDumpTest, ADatabaseWithoutSqlRefusesTheScriptAndSaysWhy) {
    const smart_ptr<I_DatabaseEx> plain = QueryAs<I_DatabaseEx>(CreateDatabase(EStorageType::kRAM));
    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, nullptr);
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT,
                 plain->Dump(*mFolder.LocationOf("plain.sql"), EDumpFormat::kSql,
                             EDumpData::kStructureAndRecords, false, OS_Type::kWindows, ""));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT,
                 plain->LoadDump(*mFolder.LocationOf("plain.sql"), nullptr, EDumpFormat::kSql, ""));
    InitQueryOptions(nullptr, nullptr, nullptr);
    ASSERT_EQ(warnings->get_Count(), 2u);
    EXPECT_NE(warnings->get_ItemAt(1).find(u"There is no SqlDatabase."), String::kNotFound);
    EXPECT_NE(warnings->get_ItemAt(2).find(u"SQL dump can be loaded only by ZSQL::I_Database class."),
              String::kNotFound);
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("plain.sql")));
}

TEST_F(SqlDumpTest, ADumpThatADiskCallFailsSaysSoAndLeavesTheEarlierDump) {
    Execute("CREATE TABLE t (n LONG, b BLOB); INSERT INTO t VALUES (1, x'0102'), (2, x'" +
            String(std::string(400, 'C')) + "')");
    zsql::BlobFileOptions options;
    options.mLocation = mFolder.LocationOf("dump.blobs");
    options.mThreshold = 100;
    mSql->SqlDump(*mFolder.LocationOf("dump.sql"), options, "UTF-8");
    const std::string script = mFolder.ReadFile("dump.sql");
    const std::string blobs = mFolder.ReadFile("dump.blobs");
    // The new dump has other long values, so that each script reads its own side file.
    Execute("INSERT INTO t VALUES (3, x'" + String(std::string(300, 'D')) + "')");
    mSql->SqlDump(*mFolder.LocationOf("new.sql"), {mFolder.LocationOf("new.blobs"), 100, false}, "UTF-8");
    const std::string newScript = mFolder.ReadFile("new.sql");
    const std::string newBlobs = mFolder.ReadFile("new.blobs");
    for (std::size_t call = 1;; ++call) {
        bool hasFailed = false;
        {
            FailingDisk disk;
            disk.FailOnce(call, kAllCalls, ERR_INSUFFICIENT_DISKSPACE);
            try {
                mSql->SqlDump(*mFolder.LocationOf("dump.sql"), options, "UTF-8");
            } catch (const xException& error) {
                EXPECT_EQ(error.get_ErrorCode(), ERR_INSUFFICIENT_DISKSPACE) << call;
            }
            hasFailed = disk.get_HasFailed();
        }
        if (!hasFailed) {
            break;
        }
        // The old pair, or where the failure came once the new script was in place, the new pair.
        const std::string now = mFolder.ReadFile("dump.sql");
        ASSERT_TRUE(now == script || now == newScript) << call;
        ASSERT_EQ(mFolder.ReadFile("dump.blobs"), now == script ? blobs : newBlobs) << call;
    }
}

TEST_F(SqlDumpTest, LongValuesGoToTheSideFileAndComeBackFromIt) {
    Execute("CREATE TABLE big (v VARCHAR(2000), t TEXT, b BLOB, vb VARBINARY(400))");
    Execute("INSERT INTO big VALUES (REPEAT('v', 100), REPEAT('t', 101), x'0102', x'03')");
    Execute("INSERT INTO big VALUES (REPEAT('\xC3\xA9', 300), 'short', x'" + String(std::string(600, 'A')) +
            "', x'" + String(std::string(400, 'B')) + "')");
    const char* check = "SELECT v, t, b, vb FROM big";
    for (const bool isOn : {true, false}) {
        SCOPED_TRACE(isOn);
        const std::string name = isOn ? "on" : "off";
        zsql::BlobFileOptions options;
        options.mLocation = mFolder.LocationOf(name + ".blobs");
        options.mThreshold = 100;
        options.mIsOn = isOn;
        mSql->SqlDump(*mFolder.LocationOf(name + ".sql"), options, "UTF-8");
        const std::string script = mFolder.ReadFile(name + ".sql");
        // Texts count in UTF-16; a BLOB goes to the side file whether or not the switch is on.
        if (isOn) {
            EXPECT_NE(script.find("($(0,200), $(200,202), x'0102', VARBINARY'03')"), std::string::npos);
            EXPECT_NE(script.find("($(402,600), 'short', $(1002,300), $(1302,200))"), std::string::npos);
        } else {
            EXPECT_NE(script.find("$(0,300)"), std::string::npos);
            EXPECT_EQ(script.find("$("), script.rfind("$("));
        }
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto location = mFolder.LocationOf(name + ".zdb");
        const zsql::DumpResult result = target->SqlLoadDump(*mFolder.LocationOf(name + ".sql"),
                                                            options.mLocation.get(), location.get(), "");
        EXPECT_EQ(result.mFailedCount, 0u);
        EXPECT_EQ(FetchRows(*target->SqlSelect(check)), Query(check));
    }
}

/// What a database holds between its records, with each record named by its rank in its table, so that a copy
/// whose records were renumbered answers the same: the pointers of each table, each left record's partners in
/// each link in their stored order, and the pairs of the stores keyed by records.
std::vector<std::string> RecordPairs(I_DatabaseEx& ioDatabase, const std::vector<std::string>& inTables,
                                     const std::vector<std::string>& inLinks) {
    std::map<const I_Table*, std::map<RecID, RecID>> ranks;
    for (const std::string& name : inTables) {
        I_TableEx* table = ioDatabase.get_TableEx(String(name));
        RecID rank = 0;
        const smart_ptr<I_RowSet> records = table->SelectAllRecords();
        for (const RecID recID : *records) {
            ranks[table][recID] = ++rank;
        }
    }
    const auto rankOf = [&](const I_Table* inTable, std::uint64_t inRecID) {
        const auto found = ranks[inTable].find(static_cast<RecID>(inRecID));
        return std::to_string(found == ranks[inTable].end() ? 0 : found->second);
    };
    std::vector<std::string> pairs;
    const auto storePairs = [&](I_KeyValueEx& ioStore, std::vector<const I_Table*> inKeyTables) {
        const smart_ptr<I_KeyValueIterator> pair = ioStore.CreateIterator();
        for (bool has = pair->First(); has; has = pair->Next()) {
            std::string line = ioStore.get_Name().toUtf8() + ":";
            const auto* parts = QueryAs<I_ValueCompound>(const_cast<I_Value*>(pair->GetKey()));
            for (std::uint32_t part = 1; part <= parts->get_SubValueCount(); ++part) {
                line += " " + (part <= inKeyTables.size()
                                   ? rankOf(inKeyTables[part - 1], parts->get_SubValue(part)->get_ULLong())
                                   : parts->get_SubValue(part)->get_String().toUtf8());
            }
            pairs.push_back(line + " = " + pair->GetValue()->get_String().toUtf8());
        }
    };
    for (const std::string& name : inTables) {
        I_TableEx* table = ioDatabase.get_TableEx(String(name));
        if (const auto pointer = QueryAs<I_FieldEx>(table->get_Field("o"))) {
            const I_Table* target = QueryAs<I_FldObjectPtr>(pointer)->get_Target().get();
            for (const auto& [recID, rank] : ranks[table]) {
                pointer->ReadValue(recID, *pointer->get_Value());
                pairs.push_back(
                    name + " " + rankOf(table, recID) + " -> " +
                    (pointer->get_IsNull() ? "NULL" : rankOf(target, pointer->get_Value()->get_ULLong())));
            }
        }
        for (const smart_ptr<I_KeyValueEx>& store : table->get_KeyValues()) {
            storePairs(*store, {table});
        }
    }
    for (const std::string& name : inLinks) {
        I_Link* link = ioDatabase.FindLink(String(name));
        const I_Table* left = link->GetTable(1);
        const I_Table* right = link->GetTable(2);
        for (const auto& [recID, rank] : ranks[left]) {
            std::string line = name + " " + std::to_string(rank) + ":";
            if (const smart_ptr<I_RowSet> partners = QueryAs<I_Link2>(link)->FindLinkedFromLeft(recID)) {
                for (const RecID partner : *partners) {
                    line += " " + rankOf(right, partner);
                }
            }
            pairs.push_back(line);
        }
        for (std::uint32_t position = 1; position <= link->get_KeyValueCount(); ++position) {
            storePairs(*QueryAs<I_KeyValueEx>(link->get_KeyValue(position)), {left, right});
        }
    }
    return pairs;
}

TEST_F(SqlDumpTest, RandomDatabasesComeBackFromADumpAndAreClonedWithTheirRecordsInOrderAndTheirPairs) {
    // Types with a literal of their own, and names that need quoting.
    const struct {
        const char* type;
        const char* value;
    } kinds[] = {
        {"LONG", "-7"},
        {"BYTE", "3"},
        {"LLONG", "9000000000"},
        {"DOUBLE", "2.5"},
        {"BOOLEAN", "true"},
        {"VARCHAR(30)", "'a''b\r\nc'"},
        {"TEXT", "'t;--x'"},
        {"DATE", "'2001-02-03'"},
        {"TIME", "'01:02:03'"},
        {"DATETIME", "'2001-02-03 04:05:06'"},
        {"MONEY", "3.25"},
        {"VARBINARY(4)", "x'0A0B'"},
        {"BLOB", "x'00'"},
        {"USHORT", "65535"},
        {"ULLONG", "18446744073709551615"},
        {"JSON", "'[1, {\"k\": null}]'"},
        {"SHORT", "-300"},
        {"ULONG", "4000000000"},
        {"FLOAT", "1.5"},
        {"MEDIUM", "-70000"},
        {"UMEDIUM", "70000"},
        {"FIXEDBINARY(3)", "x'010203'"},
        {"LONG[3]", "ARRAY[1, NULL, 3]"},
        {"VARIANT", "'v'"},
        {"TIMESTAMP", "'2001-02-03 04:05:06'"},
        {"PICTURE", "x'FF'"},
    };
    const char* names[] = {"select", "a b", "x\ny", "it's", "q\"uote", "from", "Ünï"};
    std::mt19937 random(34);
    const auto pick = [&](std::size_t inCount) { return static_cast<std::size_t>(random() % inCount); };
    const auto quoted = [](const std::string& inName) {
        return inName.find('"') != std::string::npos ? "`" + inName + "`" : "\"" + inName + "\"";
    };
    const auto recIDs = [&](const std::string& inTable) {
        std::vector<std::string> ids;
        for (const Row& row : Query(String("SELECT RecID FROM " + inTable))) {
            ids.push_back(row[0]);
        }
        return ids;
    };
    std::vector<std::string> checks;
    std::vector<std::string> tables;
    for (int table = 0; table < 4; ++table) {
        tables.push_back(std::string(names[pick(std::size(names))]) + std::to_string(table));
        const std::string tableName = quoted(tables.back());
        std::string create = "CREATE TABLE " + tableName + " (";
        std::vector<std::size_t> columns;
        std::string list;
        for (int column = 0; column < 1 + static_cast<int>(pick(6)); ++column) {
            columns.push_back(pick(std::size(kinds)));
            const std::string name =
                quoted(std::string(names[pick(std::size(names))]) + std::to_string(column));
            create += (column ? ", " : "") + name + " " + kinds[columns.back()].type;
            list += (column ? ", " : "") + name;
        }
        // Each table but the first points at the one before it.
        if (table > 0) {
            create += ", \"o\" OBJECTPTR CONSTRAINT " + quoted("to " + tables[table - 1]) + " REFERENCES " +
                      quoted(tables[table - 1]) + " ON DELETE SET NULL";
        }
        Execute(String(create + ")"));
        for (int record = 0; record < 12; ++record) {
            std::string values;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                values += std::string(i ? ", " : "") + (pick(4) == 0 ? "NULL" : kinds[columns[i]].value);
            }
            Execute(String("INSERT INTO " + tableName + " (" + list + ") VALUES (" + values + ")"));
        }
        Execute(String("DELETE FROM " + tableName + " WHERE RecID IN (" + std::to_string(1 + pick(12)) +
                       ", " + std::to_string(1 + pick(12)) + ")"));
        checks.push_back("SELECT " + list + " FROM " + tableName);
    }
    // Pointers, a plain and an ordered link with their pairs, and stores keyed by records, between the
    // records that are left.
    const std::vector<std::string> links = {"l\"1", "l 2"};
    Execute(String("CREATE BINARY LINK " + quoted(links[0]) + " ON TABLES (" + quoted(tables[0]) + ", " +
                   quoted(tables[1]) + ") AS MANY TO MANY"));
    Execute(String("CREATE BINARY LINK WITH ORDER " + quoted(links[1]) + " ON TABLES (" + quoted(tables[2]) +
                   ", " + quoted(tables[3]) + ") AS MANY TO MANY"));
    Execute(String("CREATE KEYVALUE \"notes\" FOR TABLE " + quoted(tables[1])));
    Execute(String("CREATE KEYVALUE \"on pairs\" FOR LINK " + quoted(links[0])));
    for (int i = 0; i < 30; ++i) {
        const std::size_t table = 1 + pick(3);
        const std::vector<std::string> from = recIDs(quoted(tables[table]));
        const std::vector<std::string> to = recIDs(quoted(tables[table - 1]));
        Execute(String("UPDATE " + quoted(tables[table]) + " SET \"o\" = " + to[pick(to.size())] +
                       " WHERE RecID = " + from[pick(from.size())]));
        const std::size_t link = pick(2);
        const std::vector<std::string> lefts = recIDs(quoted(tables[2 * link]));
        const std::vector<std::string> rights = recIDs(quoted(tables[2 * link + 1]));
        const std::string left = lefts[pick(lefts.size())];
        const std::string right = rights[pick(rights.size())];
        try {
            Execute(String("LINK RECORDS (" + left + ") OF " + quoted(tables[2 * link]) + " WITH RECORDS (" +
                           right + ") OF " + quoted(tables[2 * link + 1]) + " USING " + quoted(links[link])));
            if (link == 0) {
                Execute(String("KEYVALUE \"on pairs\" OF LINK " + quoted(links[0]) + " INSERT ('" + left +
                               "." + right + ".w': 'p" + std::to_string(i) + "')"));
            }
        } catch (const xException&) {
            // The pair was drawn twice.
        }
        const std::vector<std::string> noted = recIDs(quoted(tables[1]));
        Execute(String("KEYVALUE \"notes\" OF TABLE " + quoted(tables[1]) + " INSERT ('" +
                       noted[pick(noted.size())] + ".k" + std::to_string(i) + "': 'n" + std::to_string(i) +
                       "')"));
    }
    mDatabase->Dump(*mFolder.LocationOf("random.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                    false, OS_Type::kWindows, "UTF-8");
    auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto location = mFolder.LocationOf("random-copy.zdb");
    EXPECT_EQ(
        target->SqlLoadDump(*mFolder.LocationOf("random.sql"), nullptr, location.get(), "").mFailedCount, 0u);
    // Once reopened, the copy is sound and holds what the source holds.
    target->get_Database()->Close();
    target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto copy = QueryAs<I_DatabaseEx>(target->get_Database().get());
    copy->put_Location(location.get());
    copy->Open();
    EXPECT_TRUE(copy->Diagnose());
    for (const std::string& check : checks) {
        EXPECT_EQ(FetchRows(*target->SqlSelect(String(check))), Query(String(check))) << check;
    }
    const std::vector<std::string> pairs = RecordPairs(*mDatabase, tables, links);
    EXPECT_GT(pairs.size(), 60u);
    EXPECT_EQ(RecordPairs(*copy, tables, links), pairs);
    // A clone renumbers the records as the load does.
    Execute(String("CLONE DATABASE TO '" + mFolder.PathOf("random-clone.zdb") + "'"));
    const auto clone = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto cloned = QueryAs<I_DatabaseEx>(clone->get_Database().get());
    cloned->put_Location(mFolder.LocationOf("random-clone.zdb").get());
    cloned->Open();
    EXPECT_TRUE(cloned->Diagnose());
    for (const std::string& check : checks) {
        EXPECT_EQ(FetchRows(*clone->SqlSelect(String(check))), Query(String(check))) << check;
    }
    EXPECT_EQ(RecordPairs(*cloned, tables, links), pairs);
    copy->Dump(*mFolder.LocationOf("random2.sql"), EDumpFormat::kSql, EDumpData::kStructureAndRecords, false,
               OS_Type::kWindows, "UTF-8");
    std::string second = mFolder.ReadFile("random2.sql");
    for (int i = 0; i < 2; ++i) {
        const std::size_t name = second.find("\"random-copy\"");
        ASSERT_NE(name, std::string::npos);
        second.replace(name, 13, "\"test\"");
    }
    EXPECT_EQ(second, mFolder.ReadFile("random.sql"));
}

}  // namespace
}  // namespace ork::test
