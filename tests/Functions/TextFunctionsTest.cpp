// What the text functions take from outside the statement: the connection, the schema and bind values.

#include <random>

#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

class TextFunctionsTest : public SqlTest {
protected:
    // The German names match the plain ones by position, small with klein and large with gross, so
    // both lists must keep the same order.
    void CreateSizeType() {
        const auto type = mDatabase->CreateType("size", ETypeCategory::kEnumerated);
        QueryAs<I_Type_Enumerated>(type)->AddIdents({"small", "large"});
        QueryAs<I_Type_Enumerated>(type)->AddLocaleIdents("de", {"klein", "gross"});
    }
};

TEST_F(TextFunctionsTest, TellTheVersions) {
    mDatabase->put_SchemaVersion(12);
    // Only the schema version is a fixed number, set just above. The other two are compared with
    // what the kernel reports, so the test holds when they change.
    EXPECT_EQ(Query("SELECT schemaversion(), databaseversion(), version()"),
              (Rows{{"12", std::to_string(GetCurrentVersion()), GetKernelVersionString()}}));
}

TEST_F(TextFunctionsTest, ListAndTranslateEnumerations) {
    CreateSizeType();
    EXPECT_EQ(
        Query("SELECT enum_list('size'), enum_list('size', '; '), "
              "convert_enum_value_to('size', 'large', 'de'), convert_enum_value_from('size', 'klein', 'de'), "
              "convert_enum_value_from('size', NULL)"),
        (Rows{{"small,large", "small; large", "gross", "small", "NULL"}}));

    // A NULL delimiter is the comma, and a result kept in a table keeps its whole length.
    Execute(
        "CREATE TABLE sizes (tname VARCHAR(4), mark VARCHAR(2)); INSERT INTO sizes VALUES ('size', '; '), "
        "('size', NULL)");
    // Type name and delimiter come from columns here, so the results differ by record. "small;
    // large" has 12 characters while its arguments come from columns of 4 and 2, so a result
    // column sized by its arguments would cut it.
    Execute(
        "CREATE TABLE listed AS SELECT enum_list(tname, mark) l, convert_enum_value_to(tname, 'large', 'de') "
        "g "
        "FROM sizes");
    EXPECT_EQ(Query("SELECT * FROM listed"), (Rows{{"small; large", "gross"}, {"small,large", "gross"}}));
}

TEST_F(TextFunctionsTest, ReadJsonbFieldsAsDocuments) {
    mDatabase->CreateTableEx("t")->CreateField("doc", EValueType::kJSONB);
    Execute("INSERT INTO t VALUES ('[1, 2]')");
    // The field goes into the array as a nested document, [[1,2]]; taken as plain text it would
    // appear there as a quoted string.
    EXPECT_EQ(Query("SELECT json_length(doc), json_build_array(doc) FROM t"), (Rows{{"2", "[[1,2]]"}}));
}

TEST_F(TextFunctionsTest, FollowTheConnection) {
    CreateSizeType();
    // Neither call names a user or a language, so both answers can only change with the
    // connection. The same text is run without a handler and then with one.
    const String query = "SELECT current_user_name(), convert_enum_value_to('size', 'small')";
    EXPECT_EQ(Query(query), (Rows{{"NULL", "small"}}));

    TestClientHandler handler;
    handler.mLanguage = "de";
    const StValue<I_ClientHandler*> connection(GetClientContext()->mClientHandler, &handler);
    EXPECT_EQ(Query(query), (Rows{{"tester", "klein"}}));
}

TEST_F(TextFunctionsTest, FollowTheLocaleOfTheFieldOrTheDatabase) {
    // Set before the table is created, so that field s takes on the Turkish locale.
    QueryAs<I_Localizable>(mDatabase)->put_LocaleName("tr");
    Execute("CREATE TABLE t (s VARCHAR(9)); INSERT INTO t VALUES ('iI')");
    // Turkish pairs i with İ and ı with I, which shows in the three calls on the field. The
    // literal 'i' belongs to no field and becomes a plain I, while format takes its decimal comma
    // from the database.
    EXPECT_EQ(Query("SELECT upper(s), lower(s), initcap(s), upper('i'), format(1.5, '0.0') FROM t"),
              (Rows{{"İI", "iı", "İı", "I", "1,5"}}));
}

TEST_F(TextFunctionsTest, KeepNothingOfEarlierBindValues) {
    // One marker is used three times, and the same text runs with 1 and then 3. A result folded
    // into a constant in the first run would show up in the second. array_position counts from 1
    // and gives 0 when nothing matches, as for 3 in [1].
    const String query = "SELECT repeat('ab', :1), ARRAY[:1][1], array_position(ARRAY[:1], 3)";
    EXPECT_EQ(Query(query, Binds({CreateValueLLong(1)})), (Rows{{"ab", "1", "0"}}));
    EXPECT_EQ(Query(query, Binds({CreateValueLLong(3)})), (Rows{{"ababab", "3", "1"}}));
}

/// Well-formed text of random units: ASCII, the rest of the plane, and pairs.
std::u16string RandomText(std::mt19937& ioRandom, std::size_t inMaxLength) {
    // The length counts UTF-16 units and is a goal, not a strict limit: a pair added at 59 of 60
    // units ends at 61. The columns of the test below leave room for that.
    std::u16string text;
    const std::size_t length = ioRandom() % (inMaxLength + 1);
    while (text.size() < length) {
        switch (ioRandom() % 3) {
            // Gives 0x20 to 0x7E, the printable part of ASCII.
            case 0: text += static_cast<char16_t>(0x20 + ioRandom() % 0x5F); break;
            // Gives 0xE000 to 0xEFFF, single units that lie above the surrogates.
            case 1: text += static_cast<char16_t>(0xE000 + ioRandom() % 0x1000); break;
            default:
                // High and low halves are always added together, so no half stands alone.
                text += static_cast<char16_t>(0xD800 + ioRandom() % 0x400);
                text += static_cast<char16_t>(0xDC00 + ioRandom() % 0x400);
        }
    }
    return text;
}

// The cipher text may hold zero units and lone surrogates; it must come back whole, also from a column.
TEST_F(TextFunctionsTest, DecodeWhatWasEncoded) {
    Execute("CREATE TABLE sealed (n LONG, secret STRING(100), pw STRING(20), clear STRING(100))");
    // A fixed seed gives the same texts in every run, so the n in a failure can be reproduced.
    std::mt19937 random(12);
    for (int n = 0; n < 400; ++n) {
        const std::u16string clear = RandomText(random, 60);
        // The added letter keeps the password from being empty.
        const std::u16string password = RandomText(random, 8) + u"k";
        // Each ? takes the next value, so both texts are bound twice; the query below reuses :1
        // and :2 and binds each once.
        Execute("INSERT INTO sealed VALUES (" + String(std::to_string(n)) + ", STR_ENCODE(?, ?), ?, ?)",
                Binds({CreateValueString(clear), CreateValueString(password), CreateValueString(password),
                       CreateValueString(clear)}));
        EXPECT_EQ(Query("SELECT IF(STR_DECODE(STR_ENCODE(:1, :2), :2) = :1, 1, 0)",
                        Binds({CreateValueString(clear), CreateValueString(password)})),
                  Rows{{"1"}})
            << n;
    }
    // This reads the cipher text from its column, so a value cut or changed in storage lowers the
    // count. The check in the loop never touches the table. After the reopen the count is taken
    // again.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM sealed WHERE STR_DECODE(secret, pw) = clear"), Rows{{"400"}});
    Reopen();
    EXPECT_EQ(Query("SELECT COUNT(*) FROM sealed WHERE STR_DECODE(secret, pw) = clear"), Rows{{"400"}});
}

}  // namespace
}  // namespace ork::test
