/*
 * Tests the syntax parser from outside: how it cuts a text into statements, which texts it refuses
 * and with what message and position, and how it behaves on deep nesting, long lists and damaged
 * input. Most tests reduce a parse to one string, the error message or an empty text for success,
 * and compare that. A parser object is reused after errors throughout, so the tests also rely on a
 * failed parse leaving nothing behind that disturbs the next one. The last test goes one step
 * further and hands a tree to the node builder.
 */
#include <gtest/gtest.h>

#include <random>
#include <span>

#include "ZSQL/Grammar/ZSQL_NodeBuilder.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/String.h"
#include "tests/Grammar/TreeText.h"

namespace ork::zsql {
namespace {

using namespace std::string_view_literals;

/// The message of the parser's error, or an empty text if it accepts the SQL.
std::string ErrorOf(SyntaxParser& ioParser, std::string_view inSql) {
    // Only xZSQLException is turned into a message. An exception of another type leaves the
    // function and fails the calling test.
    try {
        ioParser.ParseStatements(inSql);
        return {};
    } catch (const xZSQLException& error) {
        EXPECT_EQ(error.get_ErrorCode(), ERR_SQL_PARSER_ERROR);
        return String(error.get_Argument(1)).toUtf8();
    }
}

/// Each text with the message that parsing it gives.
using ErrorCase = std::pair<std::string_view, const char*>;

// One parser serves the whole table, so each case after the first runs on a parser that has just
// refused a text.
void ExpectErrors(std::span<const ErrorCase> inCases) {
    SyntaxParser parser;
    for (const auto& [sql, message] : inCases) {
        EXPECT_EQ(ErrorOf(parser, sql), message) << sql;
    }
}

std::string Repeated(std::string_view inText, int inCount) {
    std::string text;
    for (int i = 0; i < inCount; ++i) {
        text += inText;
    }
    return text;
}

TEST(SyntaxParser, CutsEachStatementExactly) {
    SyntaxParser parser;
    // A statement's text starts after a leading comment and includes its semicolon, with the blank
    // before it. A semicolon on its own counts as an empty statement, which makes four here, and
    // the last statement needs none. The multibyte characters show that the cut is right in bytes.
    const auto statements = parser.ParseStatements("/* 日本 */ PRINT '😀' + ? ;; PRINT ?; SHOW  TABLES -- é");
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].text, "PRINT '😀' + ? ;");
    EXPECT_EQ(statements[1].text, ";");
    EXPECT_EQ(TreeText(statements[1].tree), "SQL_STATEMENT_EMPTY");
    EXPECT_EQ(TreeText(statements[2].tree), "(SQL_STATEMENT (print (EXPR BINDING:1)))");
    EXPECT_EQ(statements[3].text, "SHOW  TABLES");
    EXPECT_TRUE(parser.ParseStatements(" -- nothing").empty());
}

TEST(SyntaxParser, ReadsAScriptCommandByCommand) {
    SyntaxParser parser;
    // The semicolons inside the string and inside the block do not end the command. The unclosed
    // string at the end does not stop the two commands before it from being returned; the error
    // comes when the third is asked for.
    parser.LoadScript("BEGIN PRINT 'é;'; END; COMMIT;'cut short");
    EXPECT_EQ(parser.ParseNextCommand()->text, "BEGIN PRINT 'é;'; END;");
    EXPECT_EQ(parser.ParseNextCommand()->text, "COMMIT;");
    EXPECT_THROW(parser.ParseNextCommand(), xZSQLException);

    // In a script a command needs its semicolon, whereas ParseStatements accepts a last statement
    // without one.
    parser.LoadScript("DELETE FROM t");
    EXPECT_THROW(parser.ParseNextCommand(), xZSQLException);

    parser.LoadScript("COMMIT; -- done");
    // A comment after the last command is not a command, so the next call reports the end instead
    // of an error.
    EXPECT_TRUE(parser.ParseNextCommand());
    EXPECT_FALSE(parser.ParseNextCommand());
}

TEST(SyntaxParser, SaysWhereTheTextIsWrong) {
    const ErrorCase cases[] = {
        {"DELETE FROM t /* WHERE a = 1", "line 1:15: unclosed comment"},
        {"DELETE FROM t 'WHERE", "line 1:15: unclosed string"},
        {"SELECT X'0A", "line 1:8: unclosed string"},
        {"DELETE FROM \"t", "line 1:13: unclosed quoted name"},
        {"DELETE FROM t\0 WHERE a = 1"sv, "line 1:14: zero byte in the text"},
        {"DELETE FROM t -- \0"sv, "line 1:18: zero byte in the text"},
        {"SELECT 1 ~ 2", "line 1:10: invalid token: ~"},
        {"SELECT 1 SELECT 2", "line 1:10: unexpected token: SELECT"},
        {"SELECT 1;\r\n/*\n*/\rSELECT 'é日' FROM FROM", "line 4:18: unexpected token: FROM"},
        {"DELETE t", "line 1:8: expecting \"from\", found 't'"},
        {"SELECT (1", "line 1:10: expecting ')', found 'EOF'"},
        {"INSERT INTO t (a)", "line 1:18: unexpected end of file"},
        {"t;", "line 1:2: unexpected token: ;"},
        {"SELECT 1 + NULL", "line 1:12: unexpected token: NULL"},
        {"SELECT a + 1 = 2", "line 1:14: unexpected token: ="},
        {"SELECT XMLELEMENT(NAME e)", "line 1:24: expecting identifier, found 'e'"},
        {"WHILE a DO END WHILE", "line 1:1: unexpected token: WHILE"},
    };
    ExpectErrors(cases);
    SyntaxParser parser;
    // An expression must use up the whole text; the b left over is an error.
    EXPECT_THROW(parser.ParseExpression("a + 1 b"), xZSQLException);
}

// Options in the wrong order, clauses a form does not take and operands of the wrong kind are refused at the
// token where the form stops fitting.
TEST(SyntaxParser, RefusesWhatAStatementFormDoesNotTake) {
    // The position shows how much was accepted. In "SELECT x::int::text" the first cast fits and
    // the second :: at column 14 is refused.
    const ErrorCase cases[] = {
        {"SELECT x::int::text", "line 1:14: unexpected token: ::"},
        {"SELECT a[1][2]", "line 1:12: unexpected token: ["},
        {"SELECT s.f(1)", "line 1:11: unexpected token: ("},
        {"SELECT COUNT(*) OVER (ORDER BY b PARTITION BY a)", "line 1:34: unexpected token: PARTITION"},
        {"SELECT XMLAGG(UPPER(x))", "line 1:15: unexpected token: UPPER"},
        {"SELECT CAST(a AS CHARACTER VARYING)", "line 1:35: expecting '(', found ')'"},
        {"CREATE TYPE t2 AS ROW(a INT)", "line 1:19: unexpected token: ROW"},
        {"CREATE TABLE t ()", "line 1:17: unexpected token: )"},
        {"CREATE SEQUENCE s START WITH 1 INCREMENT BY 2", "line 1:32: unexpected token: INCREMENT"},
        {"INSERT INTO t SET a = 1", "line 1:15: unexpected token: SET"},
        {"MERGE INTO t USING s ON t.k = s.k WHEN NOT MATCHED BY SOURCE THEN INSERT (k) VALUES (1)",
         "line 1:67: unexpected token: INSERT"},
        {"CREATE PROCEDURE p (c INTEGER DEFAULT 5) BEGIN END", "line 1:31: unexpected token: DEFAULT"},
        {"CREATE FUNCTION f (IN a INTEGER) RETURNS INTEGER BEGIN RETURN 1; END",
         "line 1:20: unexpected token: IN"},
        {"CREATE TRIGGER g AFTER LOGON OR CREATE ON DATABASE BEGIN END",
         "line 1:33: unexpected token: CREATE"},
        {"CREATE TRIGGER g INSTEAD OF DELETE ON v FOR EACH STATEMENT WHEN a BEGIN END",
         "line 1:60: expecting \"begin\", found 'WHEN'"},
        {"SHOW ZKEYWORDS FROM db", "line 1:16: unexpected token: FROM"},
        {"SET PROPERTY a OF TABLE t", "line 1:26: expecting \"to\", found 'EOF'"},
        {"DROP LOG warnings", "line 1:10: unexpected token: warnings"},
        {"REPORT p.r USING 'q'", "line 1:12: expecting \"from\", found 'USING'"},
        {"__MAIL __FROM 'a' __TO 'b' __SUBJECT 's' __BODY 't' __SMTP 'h' __PORT 25 __USER 'u'",
         "line 1:84: expecting \"__password\", found 'EOF'"},
        {"CREATE TEMPORARY OR REPLACE BINARY LINK l ON TABLES (a, b) AS 1 TO 5",
         "line 1:18: unexpected token: OR"},
        {"CREATE BINARY LINK l ON TABLES (a, b, c) AS 1 TO 5", "line 1:37: expecting ')', found ','"},
        {"LINK RECORDS () OF t1 WITH RECORD (1) OF t2", "line 1:15: unexpected token: )"},
        {"CREATE RAM TEMPORARY KEYVALUE kv", "line 1:12: unexpected token: TEMPORARY"},
        {"CREATE KEYVALUE kv WITH KEY (VARCHAR(20))", "line 1:37: expecting ')', found '('"},
        {"KEYVALUE kv DELETE ('a', 'b') LIMIT 1", "line 1:31: unexpected token: LIMIT"},
        {"KEYVALUE kv INSERT ('a')", "line 1:24: expecting ':', found ')'"},
        {"KEYVALUE kv GET (1)", "line 1:18: unexpected token: 1"},
    };
    ExpectErrors(cases);
}

TEST(SyntaxParser, TakesDeepNestingAndRefusesExtremeNesting) {
    struct Case {
        // A text is start, then open repeated, then core, then close repeated: depth 2 of the
        // first case is "SELECT ((1))". Forms that nest only to the right have an empty close.
        const char *start, *open, *core, *close;
    };
    const Case cases[] = {
        {"SELECT ", "(", "1", ")"},
        {"DELETE FROM t WHERE ", "NOT (", "a = 1", ")"},
        {"DELETE FROM t WHERE ", "a IN (SELECT MAX(b) FROM u WHERE ", "c", ")"},
        {"SELECT ", "ROW(1, ", "2", ")"},
        {"SELECT ", "CASE WHEN a THEN ", "1", " END"},
        {"SELECT ARRAY", "[", "1", "]"},
        {"SELECT ", "XMLAGG(", "a", ")"},
        {"SELECT a::", "ROW(f ", "INT", ")"},
        {"", "(", "TABLE t", ")"},
        {"", "BEGIN ", "", "END "},
        {"", "ALTER EVENT e DO ", "COMMIT", ""},
        {"SELECT ", "1 + ", "1", ""},
        {"", "TABLE t UNION ", "TABLE t", ""},
    };
    SyntaxParser parser;
    for (const Case& item : cases) {
        const auto nested = [&item](int inDepth) {
            return item.start + Repeated(item.open, inDepth) + item.core + Repeated(item.close, inDepth);
        };
        EXPECT_EQ(ErrorOf(parser, nested(100)), "") << item.open;
        // The refusal must be an ordinary parser error, as running out of stack would end the
        // whole test program. Chains such as 1 + 1 + 1 count as nesting too. Only the end of the
        // message is compared, because the position differs from form to form.
        EXPECT_TRUE(ErrorOf(parser, nested(5000)).ends_with("nested too deeply")) << item.open;
    }
}

// List items must not count as nesting: 100,000 of them pass, while 5,000 nested levels are
// refused above.
TEST(SyntaxParser, TakesVeryLongLists) {
    constexpr int kItems = 100'000;
    SyntaxParser parser;
    EXPECT_EQ(ErrorOf(parser, "INSERT INTO t VALUES " + Repeated("(1), ", kItems) + "(2)"), "");
    EXPECT_EQ(ErrorOf(parser, "DELETE FROM t WHERE a IN (" + Repeated("?, ", kItems) + "2)"), "");
}

TEST(SyntaxParser, SurvivesDamagedText) {
    const std::string sound =
        "BEGIN IF (a, b) IN (SELECT COUNT(*), x'0A' FROM t JOIN u ON l WHERE NOT (c[1] = 'it''s')) THEN "
        "CREATE UNIQUE INDEX i ON t (a); /* c */ SET v = CASE WHEN ? THEN 1.5e3 END; END IF END";
    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937 random(1);
    SyntaxParser parser;
    ASSERT_EQ(ErrorOf(parser, sound), "");
    for (int round = 0; round < 3000; ++round) {
        std::string text = sound;
        // Overwrites up to 19 characters with up to 19 taken from elsewhere in the sound text, so
        // the damage consists of real tokens and parts of them. The start is taken modulo the size
        // and so lies inside the text, and replace shortens a length that runs past the end.
        text.replace(random() % text.size(), random() % 20, sound, random() % sound.size(), random() % 20);
        // Without a terminating zero, so that a sanitizer sees any read past the end.
        const std::vector<char> bytes(text.begin(), text.end() - (round % 2 ? random() % text.size() : 0));
        const std::string error = ErrorOf(parser, {bytes.data(), bytes.size()});
        EXPECT_TRUE(error.empty() || error.starts_with("line 1:")) << error;
    }
}

TEST(NodeBuilder, RefusesAConstructWithoutARule) {
    SyntaxParser parser;
    // The slice a[1:2] is valid syntax, so parsing succeeds and the error below comes from the
    // builder. The tree is used after the list of statements is gone, so the parser must stay in
    // scope.
    AstNode* const tree = parser.ParseStatements("SELECT a[1:2] FROM t").front().tree;
    EXPECT_THROW(BuildStatement(tree, nullptr), xFeatureError);
}

}  // namespace
}  // namespace ork::zsql
