// The administration statements as the tree parser builds them, read through their print forms.

#include <gtest/gtest.h>

#include "ZSQL/Grammar/ZSQL_SyntaxParser.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_Select.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL_TreeParser.hpp"

namespace ork::zsql {
namespace {

/// The print form of the node that the statement's tree builds.
std::vector<String> PrintFormOf(const std::string& inSql) {
    SyntaxParser parser;
    smart_ptr<I_SqlNode> node =
        ZSQL_TreeParser(nullptr).sqlStatement(parser.ParseStatements(inSql).front().tree);
    // A query stands in a statement of its own.
    if (const auto* select = dynamic_cast<const Node_Select*>(node.get())) {
        node = select->get_Query();
    }
    const auto* printed = dynamic_cast<const PrintedNode*>(node.get());
    return printed ? printed->Print() : std::vector<String>{"(no print form)"};
}

std::string Joined(const std::vector<String>& inLines) {
    std::string text;
    for (const String& line : inLines) {
        text += line.toUtf8() + "\n";
    }
    return text;
}

TEST(PrintForms, EachStatementBuildsItsNodeWithWhatItWrote) {
    struct Case {
        std::string sql;
        std::vector<String> lines;
    };
    const Case cases[] = {
        // Properties
        {"GET PROPERTY a, \"Unique\" OF TABLE t",
         {"Query", "Get_Property", "  Table", "  t", "  a", "  Unique"}},
        {"GET PROPERTY a OF CONSTRAINT t.c", {"Query", "Get_Property", "  Constraint", "  t", "  c", "  a"}},
        {"GET PROPERTY Nullable OF FIELD t.f", {"Query", "Get_Property", "  Field", "  Nullable"}},
        {"GET PROPERTY a OF DATABASE other", {"Query", "Get_Property", "  Database", "  other", "  a"}},
        {"GET PROPERTY a OF CONNECTION 7", {"Query", "Get_Property", "  Connection", "  7", "  a"}},
        {"GET PROPERTY WarningMode", {"Query", "Get_Property", "  Global", "  WarningMode"}},
        {"SET PROPERTY a, b OF INDEX STYLE s TO 'x', NULL",
         {"Set_Property", "  IndexStyle", "  s", "  a", "  b", "  =", "  'x'", "  NULL"}},
        {"SET PROPERTY Port OF SERVER TO 25", {"Set_Property", "  Server", "  Port", "  =", "  25"}},
        {"SET PROPERTY note OF LINK l TO v", {"Set_Property", "  Link", "  l", "  note", "  =", "  v"}},
        {"SHOW PROPERTIES OF FIELD t.f", {"Query", "Show_Property_Field", "  t.f"}},
        {"SHOW PROPERTIES OF CONNECTION 3", {"Query", "Show_Property_Connection", "  3"}},
        {"SHOW PROPERTIES OF TRIGGER tr", {"Query", "Show_Property_Trigger", "  tr"}},
        {"SHOW PROPERTIES", {"Query", "Show_Property_Global"}},
        // Users and privileges: whether a password was written, never its text
        {"CREATE USER a IDENTIFIED BY 'secret' WITH ADMIN OPTION, b",
         {"CREATE USER", "  a", "    IdentifiedBy = <set>", "    WithAdminOption", "  b"}},
        {"DROP USER a, b", {"DROP USER", "  a", "  b"}},
        {"SET PASSWORD OF USER a IDENTIFIED BY '' TO 'new'",
         {"CHANGE USER PASSWORD", "  a", "  IdentifiedBy = <set>"}},
        {"SET PASSWORD OF a TO 'new'", {"CHANGE USER PASSWORD", "  a"}},
        {"GRANT READ, INSERT ON DATABASE d.* TO 'a', 'b'", {"GRANT PRIVILEGES", "  1", "  d", "  a", "  b"}},
        {"REVOKE ALL ON PROJECT \"*\".* FROM 'a'", {"REVOKE PRIVILEGES", "  2", "  a"}},
        // Databases and projects
        {"CREATE DATABASE IF NOT EXISTS d WITH SET PROPERTY SchemaVersion OF DATABASE TO 3",
         {"Create Database", "  d", "  IfNotExists = 1", "  Set_Property", "    Database",
          "    SchemaVersion", "    =", "    3"}},
        {"DROP DATABASE d", {"Drop Database", "  d", "  IfExists = 0"}},
        {"USE d", {"Use Database", "  d"}},
        {"REGISTER DATABASE d 'dir'", {"Register Database", "  d"}},
        {"UNREGISTER DATABASE d", {"UnRegister Database", "  d"}},
        {"DROP CONNECTIONS FOR DATABASE d", {"Drop connections Database", "  d"}},
        {"REGISTER PROJECT p 'dir'", {"Register Project", "  p"}},
        {"UNREGISTER PROJECT p", {"UnRegister Project", "  p"}},
        {"DROP PROJECT IF EXISTS p", {"Drop Project", "  p", "  IfExists = 1"}},
        {"DROP LOG 'x'", {"Drop log", "  x"}},
        {"DROP LOG ALL", {"Drop log"}},
        {"COMPACT", {"Compact"}},
        {"DEFRAGMENT", {"Defragment"}},
        // Copies
        {"BACKUP DATABASE d TO 'p' WITH DIAGNOSE",
         {"Backup", "  'p'", "  WithDiagnose = 1", "  DATABASE", "  d"}},
        {"BACKUP SQLITE DATABASE d", {"Backup", "  WithDiagnose = 0", "  SQLITE DATABASE", "  d"}},
        {"RESTORE PROJECT p FROM 'b' AS q", {"Restore", "  'b'", "  PROJECT", "  p", "  q"}},
        {"CLONE DATABASE STRUCTURE TO 'p' WITH SET PROPERTY a OF DATABASE TO 1",
         {"Clone", "  'p'", "  WithData = 0", "  Set_Property", "    Database", "    a", "    =", "    1",
          "  DATABASE"}},
        // Messages and reports: MAIL's password is never shown
        {"__MAIL __FROM 'a' __TO 'b' __SUBJECT s __BODY 'd' __ATTACH 'e' AS 'f' __SMTP 'g' __PORT 25 __USER "
         "'u' "
         "__PASSWORD 'secret' __SSL TRUE",
         {"Mail", "  'a'", "  'b'", "  s", "  'd'", "  Attachments", "  'e'", "  Attachment_Names", "  'f'",
          "  'g'", "  25", "  'u'", "  Password = <set>", "  1"}},
        {"NOTIFY CHANNEL 'c' WITH 1", {"Notify", "  'c'", "  1"}},
        {"SUBSCRIBE CHANNEL c", {"Subscribe", "  c"}},
        {"UNSUBSCRIBE CHANNEL 'c'", {"Unsubscribe", "  'c'"}},
        {"PRINT 'x'", {"Print Expr", "  'x'"}},
        {"REPORT p.r FROM s USING q WITH a = 'x', b = y",
         {"Report", "  p", "  r", "  s", "  q", "  1", "  EncodeBase64 = 0", "  a", "  b"}},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(Joined(PrintFormOf(c.sql)), Joined(c.lines)) << c.sql;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.sql << ": " << e.what();
        }
    }
}

TEST(PrintForms, ShowNoPassword) {
    for (const std::string sql :
         {"CREATE USER a IDENTIFIED BY 'hidden1'", "SET PASSWORD OF a IDENTIFIED BY 'hidden1' TO 'hidden2'",
          "__MAIL __FROM 'a' __TO 'b' __SUBJECT 'c' __BODY 'd' __SMTP 'g' __PORT 25 __USER 'u' __PASSWORD "
          "'hidden1'"}) {
        const std::string text = Joined(PrintFormOf(sql));
        EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace ork::zsql
