// The administration statements as the tree parser builds them, read through their print forms.

#include <gtest/gtest.h>

#include <span>

#include "ZSQL/Grammar/ZSQL_SyntaxParser.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_Select.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL_TreeParser.hpp"

namespace ork::zsql {
namespace {

/// The print form of the node that the statement's tree builds.
std::vector<String> PrintFormOf(const std::string& inSql) {
    // The parser is a named local so that it still exists while the walk below reads the tree it
    // built.
    SyntaxParser parser;
    // Only the first statement of the text is built, so a case that held two would have its second
    // one ignored. The text must hold at least one statement: a text of nothing but a comment
    // parses to an empty list, and front() on that is undefined. The tree parser is created with a
    // null pointer here, as it is in the tests of statement values.
    smart_ptr<I_SqlNode> node =
        ZSQL_TreeParser(nullptr).sqlStatement(parser.ParseStatements(inSql).front().tree);
    // A query stands in a statement of its own.
    if (const auto* select = dynamic_cast<const Node_Select*>(node.get())) {
        // The assignment drops this function's hold on the select node, so the raw pointer select
        // must not be used after it. The expected forms that start with Query are therefore those
        // of the query itself, not of the statement around it.
        node = select->get_Query();
    }
    // The cast gives null for a node that is not a PrintedNode and also when node itself is null,
    // so both cases end in the placeholder below.
    const auto* printed = dynamic_cast<const PrintedNode*>(node.get());
    // The placeholder is a line that none of the expected lists contains, so a statement without a
    // print form fails its case with a readable difference instead of a null dereference.
    return printed ? printed->Print() : std::vector<String>{"(no print form)"};
}

// Ends each line with a newline, the last one too, so that {"a", "  b"} becomes "a\n  b\n" and an
// empty list an empty text. The newlines keep the borders between lines in the comparison: {"ab"}
// and {"a", "b"} stay different.
std::string Joined(const std::vector<String>& inLines) {
    std::string text;
    for (const String& line : inLines) {
        text += line.toUtf8() + "\n";
    }
    return text;
}

// A statement with its complete print form. Each entry of lines is a whole printed line including
// its indentation, two spaces for a level, so a node that moves to another depth fails the case
// even if its own text stays the same.
struct Case {
    std::string sql;
    std::vector<String> lines;
};

// Runs the cases independently of each other: a difference is recorded with EXPECT_EQ, which does
// not leave the loop, and an exception is turned into a failure of its case.
void ExpectPrintForms(std::span<const Case> inCases) {
    for (const Case& c : inCases) {
        // The try block stands inside the loop on purpose. Around the loop, the first statement
        // that the parser or the tree parser refuses would hide the results of the cases after it.
        try {
            // Both sides go through Joined, so gtest compares two texts and can show a difference
            // by lines. The SQL is added because the failures of a whole table are reported at
            // this same source line, and only the statement tells them apart.
            EXPECT_EQ(Joined(PrintFormOf(c.sql)), Joined(c.lines)) << c.sql;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.sql << ": " << e.what();
        }
    }
}

// The comparison is exact in content, order and indentation, so a change to what a node prints has
// to be made in the lists here as well. A value that a node leaves out of its print form is not
// checked by this test: the directory in REGISTER DATABASE d 'dir', the privileges READ and INSERT
// in GRANT, and the values 'x' and y in REPORT do not appear in the expected lines.
TEST(PrintForms, EachStatementBuildsItsNodeWithWhatItWrote) {
    // Some flags are printed in both states and others only when set. DROP DATABASE d gives
    // IfExists = 0, while CREATE USER prints WithAdminOption for a, which has the option, and
    // nothing for b. A password line depends on the clause being written, not on its content:
    // IDENTIFIED BY '' still gives <set>, and leaving the clause out gives no line. A statement
    // nested in another, such as SET PROPERTY in CREATE DATABASE or CLONE, prints its whole form
    // one level deeper.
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
    // The array converts to a span that carries its length, so a case can be added above without
    // changing a count.
    ExpectPrintForms(cases);
}

// Blocks print their variables, statements and exception section one level deeper; the statements of a
// branch, a loop body or a handler are a block that was not written and stands in another.
TEST(PrintForms, ProceduralStatementsBuildTheirTrees) {
    // One written statement can build several nodes. DECLARE a, b INT DEFAULT 0 gives two
    // declarations, each with its own copy of the type and the default, and SET a = 1, b = NULL
    // gives two assignments. INT is printed as LONG and NUMERIC(10, 2) as DECIMAL(10, 2). An ELSE
    // prints as a further if/then pair whose condition is an ENode_Pred_Expr. Conditions and
    // computed values show only the kind of their node, so a > 1 and a < 3 both read
    // ENode_Pred_CmpOp and their operands are not checked here.
    const Case cases[] = {
        {"BEGIN DECLARE a, b INT DEFAULT 0; DECLARE s VARCHAR(20); SET a = 1, b = NULL; SET @x[2] = a; END",
         {"BEGIN .. END Block",
          "  no upper block",
          "  Declare Variable",
          "    a",
          "    LONG",
          "    0",
          "  Declare Variable",
          "    b",
          "    LONG",
          "    0",
          "  Declare Variable",
          "    s",
          "    VARCHAR(20)",
          "  AssignStatementNode",
          "    a",
          "    1",
          "  AssignStatementNode",
          "    b",
          "    NULL",
          "  AssignStatementNode",
          "    @x",
          "    2",
          "    a"}},
        {"BEGIN IF a > 1 THEN SET a = 2; ELSEIF a IS NULL THEN LEAVE lbl ELSE BEGIN ITERATE END END IF END",
         {"BEGIN .. END Block",
          "  no upper block",
          "  Procedure: IF",
          "    if",
          "      ENode_Pred_CmpOp",
          "    then",
          "      BEGIN .. END Block",
          "        not real begin end block",
          "        have upper block",
          "        AssignStatementNode",
          "          a",
          "          2",
          "    if",
          "      ENode_Pred_IsNull",
          "    then",
          "      BEGIN .. END Block",
          "        not real begin end block",
          "        have upper block",
          "        Procedure: Leave",
          "          lbl",
          "    if",
          "      ENode_Pred_Expr",
          "    then",
          "      BEGIN .. END Block",
          "        not real begin end block",
          "        have upper block",
          "        BEGIN .. END Block",
          "          have upper block",
          "          Procedure: Iterate"}},
        {"BEGIN WHILE a < 3 DO SET a = a + 1; END WHILE REPEAT LEAVE UNTIL a = 0 END REPEAT LOOP LEAVE END "
         "LOOP "
         "END",
         {"BEGIN .. END Block",
          "  no upper block",
          "  Procedure: While",
          "    ENode_Pred_CmpOp",
          "    BEGIN .. END Block",
          "      not real begin end block",
          "      have upper block",
          "      AssignStatementNode",
          "        a",
          "        ENode_Func_Oper",
          "  Procedure: Repeat",
          "    BEGIN .. END Block",
          "      not real begin end block",
          "      have upper block",
          "      Procedure: Leave",
          "    ENode_Pred_CmpOp",
          "  Procedure: Loop",
          "    BEGIN .. END Block",
          "      not real begin end block",
          "      have upper block",
          "      Procedure: Leave"}},
        // FETCH without a direction has the code 0 and the count -1.
        {"BEGIN DECLARE c CURSOR FOR SELECT a FROM t; DECLARE d CURSOR FOR q; OPEN c; FETCH c INTO x, y; "
         "FETCH ABSOLUTE 5 c INTO x; FETCH PRIOR c INTO x; CLOSE c; END",
         {"BEGIN .. END Block",
          "  no upper block",
          "  Declare Cursor",
          "    c",
          "    Node_Select",
          "  Declare Cursor",
          "    d",
          "  Procedure Cursor Open",
          "    c",
          "  Procedure Cursor Fetch",
          "    c",
          "    0",
          "    -1",
          "      x",
          "      y",
          "  Procedure Cursor Fetch",
          "    c",
          "    5",
          "    5",
          "      x",
          "  Procedure Cursor Fetch",
          "    c",
          "    2",
          "    -1",
          "      x",
          "  Procedure Cursor Close",
          "    c"}},
        {"BEGIN EXECUTE q; EXECUTE q USING a, b; SET a, b = SELECT 1, 2; END",
         {"BEGIN .. END Block", "  no upper block", "  Execute", "    q", "  Execute", "    q", "      a",
          "      b", "  AssignCursorNode", "    a", "    b", "    Node_Select"}},
        {"BEGIN RAISE; RAISE 50001, 'boom'; EXCEPTION WHEN ERR_SP_ERROR, 50001 THEN SET a = 1; WHEN OTHERS "
         "THEN RAISE; END",
         {"BEGIN .. END Block",
          "  no upper block",
          "  RaiseError",
          "  RaiseError",
          "    50001",
          "    'boom'",
          "  Exceptions Catch Block",
          "    when",
          "      ERR_SP_ERROR",
          "      50001",
          "    then",
          "      BEGIN .. END Block",
          "        not real begin end block",
          "        have upper block",
          "        AssignStatementNode",
          "          a",
          "          1",
          "    OTHERS",
          "      BEGIN .. END Block",
          "        not real begin end block",
          "        have upper block",
          "        RaiseError"}},
        // Routines: a routine's parameters are the first variables of its body.
        {"CREATE OR REPLACE PROCEDURE p(IN a INT, OUT b VARCHAR(10), c LONG = 3) BEGIN SET b = a; END",
         {"ProcedureCreate", "  p", "  1", "  BEGIN .. END Block", "    no upper block", "    a", "      IN",
          "      LONG", "    b", "      OUT", "      VARCHAR(10)", "    c", "      LONG", "      3",
          "    AssignStatementNode", "      b", "      a"}},
        {"CREATE FUNCTION f(x DOUBLE) RETURNS NUMERIC(10, 2) BEGIN RETURN x * 2; END",
         {"FunctionCreate", "  f", "  0", "  DECIMAL(10, 2)", "  BEGIN .. END Block", "    no upper block",
          "    x", "      DOUBLE", "    Function: Return", "      ENode_Func_Oper"}},
        {"DROP PROCEDURE IF EXISTS p", {"ProcedureDrop", "  p", "  IfExists = 1"}},
        {"DROP FUNCTION f", {"FunctionDrop", "  f", "  IfExists = 0"}},
        {"CALL p(1, 'x', @v)",
         {"Query", "CALL PROC", "  CallProcedure", "    p", "    1", "    'x'", "    @v"}},
        // Triggers
        {"CREATE OR REPLACE TRIGGER tr BEFORE INSERT OR UPDATE OF a, b ON t FOR EACH ROW WHEN (NEW.a > 0) "
         "BEGIN SET NEW.b = 1; END",
         {"TriggerCreate", "  tr", "  1", "  0", "  1", "  TriggerEvent", "    1", "  TriggerEvent", "    4",
          "    a", "    b", "  t", "  1", "  ENode_Pred_CmpOp", "  BEGIN .. END Block", "    no upper block",
          "    AssignStatementNode", "      b", "      1"}},
        {"CREATE TRIGGER IF NOT EXISTS st AFTER STARTUP ON DATABASE BEGIN END",
         {"TriggerCreate", "  st", "  0", "  1", "  2", "  TriggerEvent", "    8", "  0",
          "  BEGIN .. END Block", "    no upper block"}},
        {"ALTER TRIGGER tr ENABLE", {"TriggerAlter", "  tr", "  IfEnabled = 1"}},
        {"ALTER TRIGGER tr DISABLE", {"TriggerAlter", "  tr"}},
        {"DROP TRIGGER IF EXISTS tr", {"TriggerDrop", "  tr", "  IfExists = 1"}},
        {"DROP TRIGGER tr", {"TriggerDrop", "  tr"}},
        // Events: ALTER prints the flags that a clause not written would give.
        {"CREATE OR REPLACE EVENT e FOR DATABASE d ON SCHEDULE AT TIMESTAMP '2030-01-01 00:00:00' + INTERVAL "
         "1 "
         "DAY ON COMPLETION PRESERVE DISABLED COMMENT 'c' DO DELETE FROM t",
         {"EventCreateDef", "  e", "  d", "  ScheduleAtDef", "    ENode_DateTime", "    ENode_TimeInterval",
          "  OrReplace = 1", "  IfNotExists = 0", "  0", "  0", "  c", "  DELETE FROM t"}},
        {"CREATE EVENT IF NOT EXISTS e ON SCHEDULE EVERY 2 HOUR STARTS TIMESTAMP '2030-01-01 00:00:00' ENDS "
         "TIMESTAMP '2031-01-01 00:00:00' DO DELETE FROM t",
         {"EventCreateDef", "  e", "  ScheduleEveryDef", "    ENode_TimeInterval", "    ENode_DateTime",
          "    ENode_DateTime", "  OrReplace = 0", "  IfNotExists = 1", "  1", "  1", "  DELETE FROM t"}},
        {"ALTER EVENT e RENAME TO f COMMENT 'x'", {"EventAlterDef", "  e", "  f", "  1", "  1", "  x"}},
        {"ALTER EVENT e ON SCHEDULE EVERY 1 MINUTE DO UPDATE t SET a = 1",
         {"EventAlterDef", "  e", "  ScheduleEveryDef", "    ENode_TimeInterval", "  1", "  1",
          "  UPDATE t SET a = 1"}},
        {"DROP EVENT IF EXISTS e", {"EventDropDef", "  e", "  1"}},
        {"DROP EVENT e", {"EventDropDef", "  e", "  0"}},
        {"SHOW EVENTS FROM d", {"Query", "Show Events", "  All events: ", "  0", "  From DB name:", "  d"}},
        // Transactions: SET TRANSACTION starts from READ COMMITTED and READ WRITE, a later mode winning.
        {"BEGIN TRANSACTION", {"Begin Transaction "}},
        {"BEGIN TRANSACTION t1", {"Begin Transaction ", "t1"}},
        {"COMMIT WORK", {"Commit"}},
        {"ROLLBACK", {"Rollback"}},
        {"SET TRANSACTION READ ONLY, ISOLATION LEVEL SERIALIZABLE",
         {"Transaction", "  IsolationLevel = 4", "  AccessMode = 0"}},
        {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY, READ WRITE",
         {"Transaction", "  IsolationLevel = 3", "  AccessMode = 1"}},
    };
    // The bare numbers in the trigger and event cases are read by comparing cases. CREATE TRIGGER
    // prints 1, 0 for OR REPLACE and 0, 1 for IF NOT EXISTS, then 1 for BEFORE and 2 for AFTER.
    // Its events print 1 for INSERT, 4 for UPDATE and 8 for STARTUP. In CREATE EVENT, the two
    // numbers after IfNotExists are 0, 0 with PRESERVE and DISABLED written and 1, 1 with neither
    // clause. The body of an event is printed as SQL text, not as a tree.
    ExpectPrintForms(cases);
}

// Guards the rule by itself, apart from the exact lists above: however the layout of these print
// forms changes, the text of a password must not get into them. That statements of these kinds
// have a print form at all is checked by the first test, since this one only looks for what must
// be absent.
TEST(PrintForms, ShowNoPassword) {
    // The passwords share the fragment "hidden", which occurs nowhere else in the three
    // statements, so a single search covers the old password, the new one and the one for mail.
    // The list holds plain character pointers, and each is converted to the std::string that
    // PrintFormOf takes.
    for (const std::string sql :
         {"CREATE USER a IDENTIFIED BY 'hidden1'", "SET PASSWORD OF a IDENTIFIED BY 'hidden1' TO 'hidden2'",
          "__MAIL __FROM 'a' __TO 'b' __SUBJECT 'c' __BODY 'd' __SMTP 'g' __PORT 25 __USER 'u' __PASSWORD "
          "'hidden1'"}) {
        const std::string text = Joined(PrintFormOf(sql));
        // The search is for the common fragment rather than a full password, so a form that
        // printed only the beginning of one, such as "hidden" without its digit, would fail too.
        EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace ork::zsql
