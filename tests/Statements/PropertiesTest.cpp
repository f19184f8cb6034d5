// The properties that only a host can answer: its server, the connection, the access list of a database.

#include <algorithm>
#include <cctype>
#include <map>

#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyNames.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

// Tests that need a host put a TestClientHandler into the client context through a StValue; those
// without one show what the engine answers alone. The helpers below turn a GET into one row of
// text or check the columns of its cursor.
class PropertiesTest : public SqlTest {
protected:
    /// What the warnings logs in the folder "logs" hold.
    std::string WarningsLog() const {
        // All files whose names begin with "Warnings" are joined in the order in which the folder
        // lists them, so the text is fit for searching but not for comparing as a whole.
        std::string log;
        for (const auto& entry : ListDirectory(*mFolder.LocationOf("logs"))) {
            if (entry->get_Name().view().starts_with(u"Warnings")) {
                log += mFolder.ReadFile("logs/" + entry->get_Name().toUtf8());
            }
        }
        return log;
    }

    /// The one row of a GET PROPERTY.
    std::vector<std::string> Row(const String& inSql) {
        // Neither a missing row nor a surplus one stops the test: the EXPECT reports it and,
        // without rows, an empty vector comes back, since front() on no rows would be undefined. A
        // caller's at(0) then throws instead of reading past the end.
        const Rows rows = Query(inSql);
        EXPECT_EQ(rows.size(), 1u) << inSql.toUtf8();
        return rows.empty() ? std::vector<std::string>() : rows.front();
    }

    /// A column that a GET PROPERTY should give: its name, type, longest value and text.
    struct Column {
        // Compared letter for letter: a column carries the name as the statement wrote it, so
        // "fieldcount" and "FieldCount" are different expectations although both find the same
        // property.
        const char* name;
        EValueType type;
        // In these cases 8 goes with kLLong and 4 with kLong, while a text has the length of its
        // value: "hello" gives 5 and an empty text 0.
        std::uint32_t maxLength;
        // The text as FetchRows writes it, "NULL" for a null. "@" stands for a value that is not
        // compared, which only TheColumnsOfGetAreTypedByTheirValues honours.
        const char* value;
    };
    // The columns stand in the order of the names in the statement, one for each, because the
    // tests match them by position.
    struct GetCase {
        const char* sql;
        std::vector<Column> columns;
    };

    /// Holds a column of a GET: its name, type and length, and that it may be NULL and is a method.
    static void ExpectColumn(I_Field& inField, const Column& inExpected) {
        // The checks do not stop the test, and all but the first carry the expected name, so one
        // wrong column reports each of its differences.
        EXPECT_EQ(inField.get_Name().toUtf8(), inExpected.name);
        EXPECT_EQ(inField.get_Type(), inExpected.type) << inExpected.name;
        EXPECT_EQ(inField.get_MaxLength(), inExpected.maxLength) << inExpected.name;
        EXPECT_TRUE(inField.get_Nullable()) << inExpected.name;
        EXPECT_TRUE(inField.get_IsMethod()) << inExpected.name;
    }
};

// Three stages in one test: without a host, with a host before mIsAdministrator is set, and with
// an administrator. The order matters, since each stage adds to the state of the one before.
TEST_F(PropertiesTest, TheServerIsTheHosts) {
    // Without a host a known server property reads as NULL rather than failing, and the list of
    // properties is empty; only writing is refused.
    EXPECT_EQ(Row("GET PROPERTY OS, Port OF SERVER"), (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute("SET PROPERTY Port OF SERVER TO '1'"));
    EXPECT_TRUE(Query("SHOW PROPERTIES OF SERVER").empty());

    TestClientHandler client;
    // Declared after the client and so destroyed before it, which keeps the context from pointing
    // to a client that is gone.
    const StValue connection(GetClientContext()->mClientHandler, &client);
    EXPECT_EQ(Row("GET PROPERTY os, OS_ARCH, Port OF SERVER"),
              (std::vector<std::string>{"Linux", "64", "NULL"}));
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute("SET PROPERTY Port OF SERVER TO '1'"));

    client.mIsAdministrator = true;
    // Drops the calls made so far, so that the list compared below holds just those of the
    // administrator's GET and SET.
    client.mCalls.clear();
    EXPECT_EQ(Row("GET PROPERTY SystemCatalog OF SERVER"),
              (std::vector<std::string>{"value of SYSTEMFOLDER"}));
    Execute("SET PROPERTY systemcatalog, ServerPath, Port OF SERVER TO '/srv', '/bin', ''");
    EXPECT_EQ(client.mCalls, (std::vector<std::string>{"GetServerProperty SYSTEMFOLDER",
                                                       "SetServerProperty SYSTEMFOLDER /srv",
                                                       "SetServerProperty PORT <none>"}));
    // A known name that cannot be written and an unknown name fail with different errors. The
    // unknown one fails for GET as well, unlike a table's, which reads as an empty text.
    EXPECT_ERROR(ERR_COMMAND_NOT_ALLOWED, Execute("SET PROPERTY Version OF SERVER TO '9'"));
    EXPECT_ERROR(ERR_INVALID_PARAMETER_VALUE, Execute("SET PROPERTY nothing OF SERVER TO '9'"));
    EXPECT_ERROR(ERR_INVALID_PARAMETER_VALUE, Query("GET PROPERTY nothing OF SERVER"));
    const Rows shown = Query("SHOW PROPERTIES OF SERVER");
    // Changes with the list of server names, so a new name that SHOW lists must be counted here
    // too.
    EXPECT_EQ(shown.size(), 55u);  // every name but the five other spellings
    EXPECT_EQ(shown.front(), (std::vector<std::string>{"ACCESSCONTROLLIST", "value of ACCESSCONTROLLIST", "1",
                                                       "0", "0", "0"}));
}

// A name that is not built in is a variable of the connection: NULL until it is set, and then the
// same value through GET PROPERTY and through @greeting.
TEST_F(PropertiesTest, TheConnectionIsDescribedByItsHostAndKeepsVariables) {
    EXPECT_EQ(Row("GET PROPERTY Connection_SSL, Connection_Login, greeting OF CONNECTION"),
              (std::vector<std::string>{"0", "NULL", "NULL"}));
    Execute("SET PROPERTY greeting OF CONNECTION TO 'hello'");
    EXPECT_EQ(Row("GET PROPERTY greeting OF CONNECTION"), (std::vector<std::string>{"hello"}));
    EXPECT_EQ(Row("SELECT @greeting"), (std::vector<std::string>{"hello"}));
    // The built-in names share the syntax with the variables but cannot be overwritten by a SET.
    EXPECT_ERROR(ERR_COMMAND_NOT_ALLOWED, Execute("SET PROPERTY Connection_Port OF CONNECTION TO 1"));
    // Naming another connection would read or change the caller's own.
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Query("GET PROPERTY greeting OF CONNECTION 99"));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Execute("SET PROPERTY greeting OF CONNECTION 99 TO 'x'"));

    TestClientHandler client;
    // The host's description is filled in before the client enters the context. The cipher gets a
    // text of its own so that the NULL expected below shows that GET does not hand it out here.
    client.mClientInfo.login = "ann";
    client.mClientInfo.port = 4000;
    client.mClientInfo.sslCipher = "hidden";
    const StValue connection(GetClientContext()->mClientHandler, &client);
    // The names are found in any letter case, and the port, a number in mClientInfo, comes back as
    // the text "4000".
    EXPECT_EQ(Row("GET PROPERTY Connection_Login, connection_port, Connection_SSL_cipher, Connection_Kind OF "
                  "CONNECTION"),
              (std::vector<std::string>{"ann", "4000", "NULL", "NATIVE"}));
    const Rows shown = Query("SHOW PROPERTIES OF CONNECTION");
    // ASSERT, because index 16 is read below and a shorter list would be read past its end.
    ASSERT_GE(shown.size(), 18u);
    EXPECT_EQ(shown[0][0], "Connection_ActiveDatabase");
    EXPECT_EQ(shown[16][0], "PropertyCount");
    // SHOW refuses another connection with a different error than GET and SET do above.
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Query("SHOW PROPERTIES OF CONNECTION 99"));
}

TEST_F(PropertiesTest, TheTimesOfAConnectionAreMoments) {
    TestClientHandler client;
    // 2024-03-05 09:07:02.500 UTC
    client.mClientInfo.loginTime = 1709629622500;
    // 61000 milliseconds later is 09:08:03.500 UTC, so the two moments differ in both minute and
    // second and cannot be mistaken for each other even in a text without fractions.
    client.mClientInfo.lastActivity = 1709629622500 + 61000;
    const StValue connection(GetClientContext()->mClientHandler, &client);
    const auto cursor =
        mSql->SqlSelect("GET PROPERTY Connection_LoginTime, Connection_LastActivityTime OF CONNECTION");
    // ASSERT, since the fields are read next. Fields are counted from 1, while the values of the
    // fetched row below are counted from 0.
    ASSERT_EQ(cursor->get_FieldCount(), 2u);
    EXPECT_EQ(cursor->get_Field(1)->get_Type(), EValueType::kDateTime);
    EXPECT_EQ(cursor->get_Field(2)->get_Type(), EValueType::kDateTime);
    const std::vector<std::string> moments = FetchRows(*cursor).at(0);

    // SHOW PROPERTIES writes the same moments without leading zeros, whatever the local time zone.
    const auto plain = [](std::string inText) {
        // Drops a zero that begins a run of digits and has another digit after it: "2024-03-05
        // 09:07:02" becomes "2024-3-5 9:7:2". The zero inside 2024 stays because a digit stands
        // before it, and of "00" the second stays for the same reason, leaving "0".
        std::string text;
        for (std::size_t at = 0; at < inText.size(); ++at) {
            const bool leading = inText[at] == '0' && (at == 0 || !std::isdigit(inText[at - 1])) &&
                                 at + 1 < inText.size() && std::isdigit(inText[at + 1]);
            if (!leading) {
                text += inText[at];
            }
        }
        return text;
    };
    // Keyed by the property's name, so the test does not depend on the order of the list. A name
    // that is missing gives an empty text and fails the comparison below.
    std::map<std::string, std::string> shown;
    for (const auto& row : Query("SHOW PROPERTIES OF CONNECTION")) {
        shown[row[0]] = row[1];
    }
    EXPECT_EQ(shown["Connection_LoginTime"], plain(moments[0]));
    EXPECT_EQ(shown["Connection_LastActivityTime"], plain(moments[1]));
    // Without this, the checks above would also pass if both properties gave the same moment.
    EXPECT_NE(moments[0], moments[1]);
}

// The master database is built by hand with the two tables that the events need, so their columns
// must suit what CREATE EVENT and EventCount use.
TEST_F(PropertiesTest, ADatabaseCountsItsEventsInTheHostsMaster) {
    // Set on the class and not on an object, so it would outlast this test; the last line sets it
    // back to null for the tests that follow.
    I_Disk_Location::SetAppLocation(mFolder.LocationOf());
    std::string name = mDatabase->get_Name().toUtf8();
    // Brings the name into the form of the rows in sysdatabase, lower case and ending in ".zdb":
    // "Shop" would become "shop.zdb". The parameter is an unsigned char because std::tolower is
    // undefined for a negative char, which a byte of a non-ASCII name can be.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    // Checked after the lowering, so an ending ".ZDB" is recognised and not added a second time.
    if (!name.ends_with(".zdb")) {
        name += ".zdb";
    }
    Execute(
        String("CREATE DATABASE master; USE master; CREATE TABLE sysdatabase (fld_name VARCHAR(256) UNIQUE); "
               "CREATE TABLE sysevent (fld_name VARCHAR(64) UNIQUE NOT NULL, fld_enabled BOOLEAN, "
               "fld_preserve_on_completion BOOLEAN, fld_action TEXT, fld_comment VARCHAR(1024), "
               "fld_created DATETIME, fld_modified DATETIME, fld_last_executed DATETIME, "
               "fld_execute_at DATETIME, fld_interval_value USHORT, fld_interval_unit USHORT, "
               "fld_starts DATETIME, fld_ends DATETIME, fld_sysdatabase_ptr OBJECTPTR CONSTRAINT "
               "Lnk_sysevent_sysdatabase REFERENCES sysdatabase ON DELETE SET NULL); "
               "INSERT INTO sysdatabase VALUES ('shop.zdb'), ('") +
        String(name) + "')");
    // A time far ahead keeps the events from falling due while the test counts them.
    const String schedule = " ON SCHEDULE AT TIMESTAMP '2099-05-01 12:00:00' DO SELECT 1";
    // Two events belong to this database and one to shop, so the 2 expected below can come neither
    // from counting all events nor from finding just one. The name is quoted because it contains a
    // dot.
    Execute("CREATE EVENT a FOR DATABASE \"" + String(name) + "\"" + schedule +
            "; CREATE EVENT b FOR DATABASE \"" + String(name) + "\"" + schedule +
            "; CREATE EVENT c FOR DATABASE shop" + schedule);
    // Without a host there is no server whose events these are.
    EXPECT_EQ(Row("GET PROPERTY EventCount OF DATABASE"), (std::vector<std::string>{"0"}));
    {
        // The inner block takes the client out of the context again before master is dropped.
        TestClientHandler client;
        const StValue connection(GetClientContext()->mClientHandler, &client);
        EXPECT_EQ(Row("GET PROPERTY EventCount OF DATABASE"), (std::vector<std::string>{"2"}));
    }
    Execute("DROP DATABASE master");
    // With a host but without master the count is 0 and not an error, so a host need not keep a
    // master database.
    TestClientHandler client;
    const StValue connection(GetClientContext()->mClientHandler, &client);
    EXPECT_EQ(Row("GET PROPERTY EventCount OF DATABASE"), (std::vector<std::string>{"0"}));
    I_Disk_Location::SetAppLocation(nullptr);
}

TEST_F(PropertiesTest, TheAccessListOfADatabaseIsTheHosts) {
    // Without a host the list reads as an empty text and the SET below succeeds although there is
    // nobody to keep it; with a host the same SET must be refused unless the client is an
    // administrator.
    EXPECT_EQ(Row("GET PROPERTY ACL OF DATABASE"), (std::vector<std::string>{""}));
    Execute("SET PROPERTY ACL OF DATABASE TO 'nobody'");

    TestClientHandler client;
    const StValue connection(GetClientContext()->mClientHandler, &client);
    EXPECT_EQ(Row("GET PROPERTY ACL OF DATABASE"), (std::vector<std::string>{"acl"}));
    // Succeeding without a change would let the caller believe that access was restricted.
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute("SET PROPERTY ACL OF DATABASE TO 'nobody'"));
    client.mIsAdministrator = true;
    // The earlier calls are dropped so that the one expected below is the only one: the SET must
    // reach the host once, with the name of the database and the new text.
    client.mCalls.clear();
    Execute("SET PROPERTY ACL OF DATABASE TO 'nobody'");
    EXPECT_EQ(client.mCalls,
              (std::vector<std::string>{"put_DatabaseACL " + mDatabase->get_Name().toUtf8() + " nobody"}));
}

TEST_F(PropertiesTest, ATableListsItsBuiltInsInTheOrderOfTheirNames) {
    // b is set before a on purpose: the list must end with "b", "a", the order of the setting,
    // while the built-ins come sorted.
    Execute("CREATE TABLE t (id INT PRIMARY KEY); SET PROPERTY b, a OF TABLE t TO '2', '1'");
    std::vector<std::string> names;
    for (const auto& row : Query("SHOW PROPERTIES OF TABLE t")) {
        // Folds two columns of the row into marks, "+" for a 1 in the third and "!" for a 1 in the
        // fourth, so ID becomes "ID+!", IndexChanges just "IndexChanges+", and the table's own b
        // and a stay bare.
        names.push_back(row[0] + (row[2] == "1" ? "+" : "") + (row[3] == "1" ? "!" : ""));
    }
    // Three sorted runs follow one another, beginning at CompoundIndexCount, AlternateHandling and
    // Encrypted; then come PropertyCount and the table's own properties. A new built-in belongs in
    // its run and not at the end.
    EXPECT_EQ(names, (std::vector<std::string>{"CompoundIndexCount+!",
                                               "FieldCount+!",
                                               "ID+!",
                                               "IndexChanges+",
                                               "IndexCount+!",
                                               "IndexSize+!",
                                               "KeyValueCount+!",
                                               "LinkCount+!",
                                               "MethodCount+!",
                                               "PhysicalRecordCount+!",
                                               "PrimaryKey+!",
                                               "PrimaryKeyConstraint+!",
                                               "RecordCount+!",
                                               "Size+!",
                                               "StorageType+!",
                                               "TableKind+!",
                                               "TriggerCount+!",
                                               "AlternateHandling+",
                                               "CaseFirst+",
                                               "CaseLevel+",
                                               "FrenchCollation+",
                                               "HiraganaQuaternaryMode+",
                                               "IOEncoding+",
                                               "LocaleName+",
                                               "NormalizationMode+",
                                               "NumericCollation+",
                                               "StorageEncoding+",
                                               "Strength+",
                                               "Encrypted+!",
                                               "RequiresEncryptionKey+!",
                                               "StructureEncrypted+!",
                                               "PropertyCount+!",
                                               "b",
                                               "a"}));
}

TEST_F(PropertiesTest, ShowWritesEachNumberAndTextAsGetGivesIt) {
    // A temporary table has an ID below zero.
    Execute(
        "CREATE TABLE t (id INT PRIMARY KEY, n VARCHAR(5)); INSERT INTO t VALUES (1, 'a'), (2, 'b');"
        "CREATE TEMPORARY TABLE tt (a INT)");
    for (const char* table : {"t", "tt"}) {
        SCOPED_TRACE(table);
        // Counts the comparisons, so that an empty list or one that begins with AlternateHandling
        // cannot pass unseen.
        std::size_t compared = 0;
        for (const auto& row : Query(String("SHOW PROPERTIES OF TABLE ") + table)) {
            // AlternateHandling begins the second run of names; only the run before it, 17 names,
            // is compared.
            if (row[0] == "AlternateHandling") {
                break;
            }
            // The name goes from the list straight into a GET of its own, so a new property in
            // this run is compared without a change here, though the 17 below has to follow.
            EXPECT_EQ(row[1], Row(String("GET PROPERTY ") + row[0] + " OF TABLE " + table).at(0)) << row[0];
            ++compared;
        }
        EXPECT_EQ(compared, 17u);
    }
    // Makes sure that the loop above really compared a negative number for tt.
    EXPECT_TRUE(Row("GET PROPERTY ID OF TABLE tt").at(0).starts_with("-"));

    // Texts longer than the room a result makes at first, one after another, each whole.
    const std::string longer(3000, 'x');
    const std::string longest(9000, 'y');
    // The short text stands between the two long ones, so a value written over its neighbour or
    // cut where the room grows would show in one of the three.
    Execute("SET PROPERTY p1, p2, p3 OF TABLE t TO '" + longer + "', 'short', '" + longest + "'");
    const Rows rows = Query("SHOW PROPERTIES OF TABLE t");
    // The indexes below are counted back from the end, and with fewer than three rows the unsigned
    // subtraction would wrap to a huge index.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[rows.size() - 3][1], longer);
    EXPECT_EQ(rows[rows.size() - 2][1], "short");
    EXPECT_EQ(rows[rows.size() - 1][1], longest);
}

// The one row of GET PROPERTY is made straight from the values; its columns are typed as those of a row of
// constants would be.
TEST_F(PropertiesTest, TheColumnsOfGetAreTypedByTheirValues) {
    Execute("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(9)); SET PROPERTY note OF TABLE t TO 'hello'");
    // The first case holds the borders between types: a count is a kLLong, a property that does
    // not exist is an empty text of length 0 and not NULL, and in the second case a NULL login is
    // typed kLong. The quoted name in the last one must come back without its quotes.
    const GetCase cases[] = {
        {"GET PROPERTY FieldCount, Size, PrimaryKey, note, nothing, LocaleName OF TABLE t",
         {{"FieldCount", EValueType::kLLong, 8, "2"},
          {"Size", EValueType::kLLong, 8, "@"},
          {"PrimaryKey", EValueType::kString, 2, "id"},
          {"note", EValueType::kString, 5, "hello"},
          {"nothing", EValueType::kString, 0, ""},
          {"LocaleName", EValueType::kString, 5, "en_US"}}},
        {"GET PROPERTY Connection_SSL, Connection_Login OF CONNECTION",
         {{"Connection_SSL", EValueType::kLLong, 8, "0"},
          {"Connection_Login", EValueType::kLong, 4, "NULL"}}},
        {"GET PROPERTY \"Connection_SSL\" OF CONNECTION", {{"Connection_SSL", EValueType::kLLong, 8, "0"}}},
    };
    for (const auto& test : cases) {
        const auto cursor = mSql->SqlSelect(test.sql);
        // ASSERT, because the loop below takes its positions from the expected columns and would
        // ask the cursor for a field that it does not have.
        ASSERT_EQ(cursor->get_FieldCount(), test.columns.size()) << test.sql;
        const Rows rows = FetchRows(*cursor);
        ASSERT_EQ(rows.size(), 1u) << test.sql;
        // get_Field counts from 1, the expected columns and the row's values from 0, hence the
        // position - 1 in both.
        for (std::uint16_t position = 1; position <= test.columns.size(); ++position) {
            const Column& expected = test.columns[position - 1];
            const smart_ptr<I_Field> field = cursor->get_Field(position);
            SCOPED_TRACE(test.sql);
            ExpectColumn(*field, expected);
            // Compared as a string_view, since == between two const char* compares addresses and
            // not texts.
            if (std::string_view(expected.value) != "@") {
                EXPECT_EQ(rows[0][position - 1], expected.value) << expected.name;
            }
        }
    }
}

TEST(PropertyNames, FindANameInAnyLetterCaseAndNoOtherName) {
    // Lengths about the four units that are folded at once, names that differ only in their last unit or
    // their length, and the units next to the letters.
    const std::vector<String> names = {"ID",
                                       "Size",
                                       "Sizes",
                                       "FieldCount",
                                       "FieldCounts",
                                       "IndexCount",
                                       "RecordCount",
                                       "PrimaryKey",
                                       "abcdefgh",
                                       "abcdefghi",
                                       "[",
                                       "{",
                                       "@",
                                       "`",
                                       String(std::u16string_view(u"x\0", 2)),
                                       "x",
                                       String(70, u'q')};
    // Find must give a name's position in this vector. "[" and "{", and "@" and "`", differ by the
    // same 0x20 as a capital and its small letter, so folding them like letters would find "{" at
    // 10, the place of "[", instead of 11. "x" with a zero unit after it and plain "x" are two
    // names, told apart by length.
    const zsql::PropertyNames list(names);
    for (std::size_t position = 0; position < names.size(); ++position) {
        const std::u16string_view name = names[position].view();
        SCOPED_TRACE(names[position].toUtf8());
        EXPECT_EQ(list.Find(name), position);
        std::u16string other(name);
        // Turns the case of the ASCII letters, so "Size" becomes "sIZE" and must still be found at
        // 1. The test against 0x80 comes first because std::islower and std::isupper are undefined
        // for values beyond an unsigned char.
        std::ranges::transform(other, other.begin(), [](char16_t inUnit) {
            return inUnit < 0x80 && std::islower(inUnit)   ? static_cast<char16_t>(std::toupper(inUnit))
                   : inUnit < 0x80 && std::isupper(inUnit) ? static_cast<char16_t>(std::tolower(inUnit))
                                                           : inUnit;
        });
        EXPECT_EQ(list.Find(other), position);
        // Replaces the last unit by one that no name here ends in, so everything but the end
        // matches and nothing may be found. The condition keeps this a real change even for a name
        // that already ends in that letter.
        other.back() = other.back() == u'\u00e9' ? u'e' : u'\u00e9';
        EXPECT_EQ(list.Find(other), zsql::PropertyNames::kNone);
        // One more letter can make another listed name: "Size" becomes "Sizes" at 2 and
        // "FieldCount" becomes "FieldCounts" at 4. The expected answer is therefore looked up, and
        // kNone is expected only where the longer name is not in the list.
        const auto longer = std::ranges::find(names, String(std::u16string(name) + u"s"));
        EXPECT_EQ(list.Find(std::u16string(name) + u"s"),
                  longer == names.end() ? zsql::PropertyNames::kNone
                                        : static_cast<std::size_t>(longer - names.begin()));
    }
    // A letter that folds into ASCII only under Unicode's rules is found as the slow comparison finds it.
    EXPECT_EQ(list.Find(u"\u0130D") == 0, String(u"\u0130D").caseCompare(u"ID") == 0);
    EXPECT_EQ(list.Find(u""), zsql::PropertyNames::kNone);
}

TEST_F(PropertiesTest, TheColumnsOfAGetServeALaterOneAsNewOnesOnceNobodyElseHoldsThem) {
    // Texts of a result compare as its database does.
    Execute("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(9)); SET PROPERTY note OF TABLE t TO 'hello'");
    // Gives the database a collator of its own; the ASSERT below makes sure of it, since with the
    // default one the later check of the columns' collator would prove nothing.
    Execute("SET PROPERTY Strength, LocaleName OF DATABASE TO 'Primary', 'de_DE'");
    const I_Collator* collator = QueryAs<I_Localizable>(mSql->get_Database())->get_Collator();
    ASSERT_NE(collator, &GetDefaultCollator());
    // The cases take turns so that columns left by one do not simply fit the next: note has length
    // 5 and then 2, FieldCount stands first and then third, and two names return in other letters.
    // Reusing a column by its name or its place alone would fail here.
    const GetCase cases[] = {
        {"GET PROPERTY FieldCount, PrimaryKey, note, nothing OF TABLE t",
         {{"FieldCount", EValueType::kLLong, 8, "2"},
          {"PrimaryKey", EValueType::kString, 2, "id"},
          {"note", EValueType::kString, 5, "hello"},
          {"nothing", EValueType::kString, 0, ""}}},
        // The same names in other letters, or of values of another type or length, are other columns.
        {"GET PROPERTY fieldcount, PrimaryKey, NOTE OF TABLE t",
         {{"fieldcount", EValueType::kLLong, 8, "2"},
          {"PrimaryKey", EValueType::kString, 2, "id"},
          {"NOTE", EValueType::kString, 5, "hello"}}},
        {"GET PROPERTY PrimaryKey, note, FieldCount OF TABLE u",
         {{"PrimaryKey", EValueType::kString, 0, ""},
          {"note", EValueType::kString, 2, "hi"},
          {"FieldCount", EValueType::kLLong, 8, "1"}}},
        {"GET PROPERTY Connection_Login, \"Connection_SSL\" OF CONNECTION",
         {{"Connection_Login", EValueType::kLong, 4, "NULL"},
          {"Connection_SSL", EValueType::kLLong, 8, "0"}}},
    };
    // u differs from t in each value that is asked for: one field, no primary key and a shorter
    // note.
    Execute("CREATE TABLE u (x LONG); SET PROPERTY note OF TABLE u TO 'hi'");
    smart_ptr<I_Field> held;
    String heldText;
    // Run 0 spoils the columns that it was given, run 1 must get them as if new and holds one
    // back, and run 2 shows that the held one is not handed out again.
    for (int run = 0; run < 3; ++run) {
        for (const auto& test : cases) {
            SCOPED_TRACE(std::string(test.sql) + " run " + std::to_string(run));
            const auto cursor = mSql->SqlSelect(test.sql);
            ASSERT_EQ(cursor->get_FieldCount(), test.columns.size());
            // The rows are turned into text before the loop writes into the columns' values, so
            // what it writes cannot reach the comparison.
            const Rows rows = FetchRows(*cursor);
            ASSERT_EQ(rows.size(), 1u);
            for (std::uint16_t position = 1; position <= test.columns.size(); ++position) {
                const Column& expected = test.columns[position - 1];
                const smart_ptr<I_Field> field = cursor->get_Field(position);
                ExpectColumn(*field, expected);
                // put_IsNullable(false) below was called on the columns of the earlier cases, so a
                // reused column has to be set back and not merely given a new value.
                EXPECT_TRUE(field->GetValue()->get_IsNullable()) << expected.name;
                EXPECT_EQ(rows[0][position - 1], expected.value) << expected.name;
                if (expected.type == EValueType::kString) {
                    EXPECT_EQ(field->GetValue()->get_Collator(), collator) << expected.name;
                }
                // What a host does to a column's value while it holds it is not a later result's.
                field->GetValue()->put_IsNullable(false);
                // The value of each column is overwritten, so a later GET that failed to write its
                // own would show "7".
                field->GetValue()->put_String(u"7");
            }
            // Nor is a column that it holds for longer.
            if (run == 1 && !held) {
                // Taken once, in the first case of run 1, where column 1 is FieldCount. The text
                // is read back after writing, so the check at the end does not depend on how the
                // value writes 31.
                held = cursor->get_Field(1);
                held->GetValue()->put_String(u"31");
                heldText = held->GetValue()->get_String();
            }
        }
    }
    // All the statements since then have made their own columns, so the held one must still read
    // as it did.
    EXPECT_EQ(held->GetValue()->get_String(), heldText);
}

// GET and SET log a missing trigger, index, link or procedure, SHOW does not, and a missing table
// is not logged even by GET. The error reaches the caller in each case.
TEST_F(PropertiesTest, GetAndSetLogTheMissesOfTheLookupsTheirKindsName) {
    SetLogFolder(mFolder.PathOf("logs"));
    Execute("SET PROPERTY WarningMode TO 1");
    struct Case {
        const char* sql;
        ErrorCode code;
        const char* warning;  ///< Null where the lookup is quiet.
    };
    // Each statement names an object of its own, so a line in the shared log can be traced to one
    // statement; a name used twice would blur that.
    const Case cases[] = {
        {"GET PROPERTY ID OF TRIGGER tr1", ERR_TRIGGER_NOT_FOUND, "No trigger with name tr1"},
        {"SET PROPERTY note OF TRIGGER tr2 TO 'x'", ERR_TRIGGER_NOT_FOUND, "No trigger with name tr2"},
        {"SHOW PROPERTIES OF TRIGGER tr3", ERR_TRIGGER_NOT_FOUND, nullptr},
        {"GET PROPERTY ID OF INDEX ix1", ERR_INDEX_NOT_FOUND, "No index with name ix1"},
        {"SHOW PROPERTIES OF INDEX ix2", ERR_INDEX_NOT_FOUND, nullptr},
        {"GET PROPERTY ID OF LINK ln1", ERR_LINK_NOT_FOUND, "No link with name ln1"},
        {"SHOW PROPERTIES OF LINK ln2", ERR_LINK_NOT_FOUND, nullptr},
        {"SET PROPERTY note OF PROCEDURE pr1 TO 'x'", ERR_SP_NOT_FOUND, "No SP with name pr1"},
        {"SHOW PROPERTIES OF PROCEDURE pr2", ERR_SP_NOT_FOUND, nullptr},
        {"GET PROPERTY ID OF TABLE tb1", ERR_TABLE_NOT_FOUND, nullptr},
        {"SHOW PROPERTIES OF TABLE tb2", ERR_TABLE_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_ERROR(c.code, Query(c.sql)) << c.sql;
    }
    Execute("SET PROPERTY WarningMode TO 0");
    // Read once, after all the statements have run, so the checks below look at the same text.
    const std::string log = WarningsLog();
    for (const Case& c : cases) {
        if (c.warning) {
            EXPECT_NE(log.find(c.warning), std::string::npos) << c.sql << "\n" << log;
        }
    }
    // These are the names of the cases whose warning is null, written out again, so a new quiet
    // case has to be added here as well. The bare name is searched for, which catches a warning in
    // any wording.
    for (const char* quiet : {"tr3", "ix2", "ln2", "pr2", "tb1", "tb2"}) {
        EXPECT_EQ(log.find(quiet), std::string::npos) << quiet << "\n" << log;
    }
}

TEST_F(PropertiesTest, AnIndexStyleIsFoundByItsExactNameAndKeepsItsProperties) {
    // SQL makes no index styles; a host does, through the object model.
    const std::uint32_t id = mDatabase->CreateIndexStyle("Wide")->get_ID();
    Execute("SET PROPERTY note OF INDEX STYLE Wide TO 'kept'");
    // The database is opened again so that the answers come from what was stored and not from the
    // objects that the lines above made.
    Reopen();
    // PropertyCount is 1 because only note was set; the built-in ID and Temporary are not counted.
    EXPECT_EQ(Row("GET PROPERTY ID, \"Temporary\", note, PropertyCount OF INDEX STYLE Wide"),
              (std::vector<std::string>{std::to_string(id), "0", "kept", "1"}));
    EXPECT_ERROR(ERR_COMMAND_NOT_ALLOWED, Execute("SET PROPERTY ID OF INDEX STYLE Wide TO 1"));
    // The style's name must match in its letters' case too, unlike the names of properties: "wide"
    // does not find "Wide".
    EXPECT_ERROR(ERR_INDEX_NOT_FOUND, Query("GET PROPERTY ID OF INDEX STYLE wide"));
    EXPECT_ERROR(ERR_INDEX_NOT_FOUND, Query("SHOW PROPERTIES OF INDEX STYLE nowhere"));
}

TEST_F(PropertiesTest, ANameOfATableAndAViewIsTheTablesButNotForShow) {
    Execute("CREATE VIEW v AS SELECT 1 AS a");
    // SQL refuses a table named as a view; the object model does not.
    const smart_ptr<I_Table> table = mDatabase->CreateTable("v");
    // The view has one column and the new table none, so the 0, together with the ID, shows that
    // the table answered.
    EXPECT_EQ(Row("GET PROPERTY ID, FieldCount OF TABLE v"),
              (std::vector<std::string>{std::to_string(table->get_ID()), "0"}));
    Execute("SET PROPERTY note OF TABLE v TO 'on the table'");
    // Asked of the table object itself, past the lookup by name, to show that the SET landed
    // there.
    EXPECT_EQ(QueryAs<I_SchemaStorable>(table)->get_StoredProperties().get_Count(), 1u);
    // SHOW does not choose between the two as GET and SET do, but fails with an error of its own.
    EXPECT_ERROR(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, Query("SHOW PROPERTIES OF TABLE v"));
}

}  // namespace
}  // namespace ork::test
