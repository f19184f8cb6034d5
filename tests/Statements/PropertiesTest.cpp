// The properties that only a host can answer: its server, the connection, the access list of a database.

#include "ZShared/Objects/Scope.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

class PropertiesTest : public SqlTest {
protected:
    /// The one row of a GET PROPERTY.
    std::vector<std::string> Row(const String& inSql) {
        const Rows rows = Query(inSql);
        EXPECT_EQ(rows.size(), 1u) << inSql.toUtf8();
        return rows.empty() ? std::vector<std::string>() : rows.front();
    }
};

TEST_F(PropertiesTest, TheServerIsTheHosts) {
    EXPECT_EQ(Row("GET PROPERTY OS, Port OF SERVER"), (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute("SET PROPERTY Port OF SERVER TO '1'"));
    EXPECT_TRUE(Query("SHOW PROPERTIES OF SERVER").empty());

    TestClientHandler client;
    const StValue connection(GetClientContext()->mClientHandler, &client);
    EXPECT_EQ(Row("GET PROPERTY os, OS_ARCH, Port OF SERVER"),
              (std::vector<std::string>{"Linux", "64", "NULL"}));
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute("SET PROPERTY Port OF SERVER TO '1'"));

    client.mIsAdministrator = true;
    client.mCalls.clear();
    EXPECT_EQ(Row("GET PROPERTY SystemCatalog OF SERVER"),
              (std::vector<std::string>{"value of SYSTEMFOLDER"}));
    Execute("SET PROPERTY systemcatalog, ServerPath, Port OF SERVER TO '/srv', '/bin', ''");
    EXPECT_EQ(client.mCalls, (std::vector<std::string>{"GetServerProperty SYSTEMFOLDER",
                                                       "SetServerProperty SYSTEMFOLDER /srv",
                                                       "SetServerProperty PORT <none>"}));
    EXPECT_ERROR(ERR_COMMAND_NOT_ALLOWED, Execute("SET PROPERTY Version OF SERVER TO '9'"));
    EXPECT_ERROR(ERR_INVALID_PARAMETER_VALUE, Execute("SET PROPERTY nothing OF SERVER TO '9'"));
    EXPECT_ERROR(ERR_INVALID_PARAMETER_VALUE, Query("GET PROPERTY nothing OF SERVER"));
    const Rows shown = Query("SHOW PROPERTIES OF SERVER");
    EXPECT_EQ(shown.size(), 55u);  // every name but the five other spellings
    EXPECT_EQ(shown.front(), (std::vector<std::string>{"ACCESSCONTROLLIST", "value of ACCESSCONTROLLIST", "1",
                                                       "0", "0", "0"}));
}

TEST_F(PropertiesTest, TheConnectionIsDescribedByItsHostAndKeepsVariables) {
    EXPECT_EQ(Row("GET PROPERTY Connection_SSL, Connection_Login, greeting OF CONNECTION"),
              (std::vector<std::string>{"0", "NULL", "NULL"}));
    Execute("SET PROPERTY greeting OF CONNECTION TO 'hello'");
    EXPECT_EQ(Row("GET PROPERTY greeting OF CONNECTION"), (std::vector<std::string>{"hello"}));
    EXPECT_EQ(Row("SELECT @greeting"), (std::vector<std::string>{"hello"}));
    EXPECT_ERROR(ERR_COMMAND_NOT_ALLOWED, Execute("SET PROPERTY Connection_Port OF CONNECTION TO 1"));
    // Naming another connection would read or change the caller's own.
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Query("GET PROPERTY greeting OF CONNECTION 99"));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Execute("SET PROPERTY greeting OF CONNECTION 99 TO 'x'"));

    TestClientHandler client;
    client.mClientInfo.login = "ann";
    client.mClientInfo.port = 4000;
    client.mClientInfo.sslCipher = "hidden";
    const StValue connection(GetClientContext()->mClientHandler, &client);
    EXPECT_EQ(Row("GET PROPERTY Connection_Login, connection_port, Connection_SSL_cipher, Connection_Kind OF "
                  "CONNECTION"),
              (std::vector<std::string>{"ann", "4000", "NULL", "NATIVE"}));
    const Rows shown = Query("SHOW PROPERTIES OF CONNECTION");
    ASSERT_GE(shown.size(), 18u);
    EXPECT_EQ(shown[0][0], "Connection_ActiveDatabase");
    EXPECT_EQ(shown[16][0], "PropertyCount");
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Query("SHOW PROPERTIES OF CONNECTION 99"));
}

TEST_F(PropertiesTest, TheAccessListOfADatabaseIsTheHosts) {
    EXPECT_EQ(Row("GET PROPERTY ACL OF DATABASE"), (std::vector<std::string>{""}));
    Execute("SET PROPERTY ACL OF DATABASE TO 'nobody'");

    TestClientHandler client;
    const StValue connection(GetClientContext()->mClientHandler, &client);
    EXPECT_EQ(Row("GET PROPERTY ACL OF DATABASE"), (std::vector<std::string>{"acl"}));
    // Succeeding without a change would let the caller believe that access was restricted.
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute("SET PROPERTY ACL OF DATABASE TO 'nobody'"));
    client.mIsAdministrator = true;
    client.mCalls.clear();
    Execute("SET PROPERTY ACL OF DATABASE TO 'nobody'");
    EXPECT_EQ(client.mCalls,
              (std::vector<std::string>{"put_DatabaseACL " + mDatabase->get_Name().toUtf8() + " nobody"}));
}

TEST_F(PropertiesTest, ATableListsItsBuiltInsInTheOrderOfTheirNames) {
    Execute("CREATE TABLE t (id INT PRIMARY KEY); SET PROPERTY b, a OF TABLE t TO '2', '1'");
    std::vector<std::string> names;
    for (const auto& row : Query("SHOW PROPERTIES OF TABLE t")) {
        names.push_back(row[0] + (row[2] == "1" ? "+" : "") + (row[3] == "1" ? "!" : ""));
    }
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

}  // namespace
}  // namespace ork::test
