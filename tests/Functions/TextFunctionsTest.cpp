// What the text functions take from outside the statement: the connection, the schema and bind values.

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
    void CreateSizeType() {
        const auto type = mDatabase->CreateType("size", ETypeCategory::kEnumerated);
        QueryAs<I_Type_Enumerated>(type)->AddIdents({"small", "large"});
        QueryAs<I_Type_Enumerated>(type)->AddLocaleIdents("de", {"klein", "gross"});
    }
};

TEST_F(TextFunctionsTest, TellTheVersions) {
    mDatabase->put_SchemaVersion(12);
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
}

TEST_F(TextFunctionsTest, ReadJsonbFieldsAsDocuments) {
    mDatabase->CreateTableEx("t")->CreateField("doc", EValueType::kJSONB);
    Execute("INSERT INTO t VALUES ('[1, 2]')");
    EXPECT_EQ(Query("SELECT json_length(doc), json_build_array(doc) FROM t"), (Rows{{"2", "[[1,2]]"}}));
}

TEST_F(TextFunctionsTest, FollowTheConnection) {
    CreateSizeType();
    const String query = "SELECT current_user_name(), convert_enum_value_to('size', 'small')";
    EXPECT_EQ(Query(query), (Rows{{"NULL", "small"}}));

    TestClientHandler handler;
    handler.mLanguage = "de";
    const StValue<I_ClientHandler*> connection(GetClientContext()->mClientHandler, &handler);
    EXPECT_EQ(Query(query), (Rows{{"tester", "klein"}}));
}

TEST_F(TextFunctionsTest, FollowTheLocaleOfTheFieldOrTheDatabase) {
    QueryAs<I_Localizable>(mDatabase)->put_LocaleName("tr");
    Execute("CREATE TABLE t (s VARCHAR(9)); INSERT INTO t VALUES ('iI')");
    EXPECT_EQ(Query("SELECT upper(s), lower(s), initcap(s), upper('i'), format(1.5, '0.0') FROM t"),
              (Rows{{"İI", "iı", "İı", "I", "1,5"}}));
}

TEST_F(TextFunctionsTest, KeepNothingOfEarlierBindValues) {
    const String query = "SELECT repeat('ab', :1), ARRAY[:1][1], array_position(ARRAY[:1], 3)";
    EXPECT_EQ(Query(query, Binds({CreateValueLLong(1)})), (Rows{{"ab", "1", "0"}}));
    EXPECT_EQ(Query(query, Binds({CreateValueLLong(3)})), (Rows{{"ababab", "3", "1"}}));
}

}  // namespace
}  // namespace ork::test
