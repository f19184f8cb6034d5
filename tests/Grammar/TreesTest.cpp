/*
 * Checks the shape of the syntax trees that the SQL grammar builds, by comparing their text with
 * trees written out by hand. The first test prints a parser's tree directly; the others each hold
 * a table of cases and pass it to ExpectTrees with ExpressionTree or StatementTree, which turn SQL
 * into tree text. The tests open no database and run no statement, so names such as t or s.u need
 * not exist anywhere. They keep no state between cases, so a case can be added or moved without
 * touching its neighbours.
 */
#include <gtest/gtest.h>

#include <span>

#include "tests/Grammar/TreeText.h"

namespace ork::zsql {
namespace {

// The tables fill this by position, SQL first and tree second. Both members are of the same type,
// so a swapped pair still compiles and shows up as a failing case.
struct Case {
    // Blanks and comments in this text can matter, since some nodes quote their source: `COUNT( *
    // )` must come back as EXPR_RANGE:COUNT( * ). Backslashes are halved twice: four in the C++
    // literal are two in the SQL, and the parser makes them one, which the expected tree again
    // writes as two.
    const char* sql;
    // A node with children is written (node child child), and one without children stands bare, as
    // ARRAY_VALUE does for `ARRAY[]`. The comparison is exact, and a tree split over several
    // literals is joined without a separator, so the blank between two nodes has to stand inside
    // one of the pieces.
    const char* tree;
};

// Parses the cases in order with the given function and compares the results as text. The span
// takes its length from the array, so a new row needs no count to be changed. The failures
// recorded here are not fatal, so one run reports every case that differs and not just the first.
void ExpectTrees(std::string (*inParse)(std::string_view), std::span<const Case> inCases) {
    for (const Case& item : inCases) {
        // The trace lasts until the end of this pass of the loop, so a failure names the SQL of
        // its own case and not of those before it.
        SCOPED_TRACE(item.sql);
        // The parse runs inside both macros: an exception from it becomes a failure of this case,
        // and the loop goes on. Without the outer macro, the first SQL refused would end the test
        // and leave the rest of the table unchecked.
        EXPECT_NO_THROW(EXPECT_EQ(inParse(item.sql), item.tree));
    }
}

// Pins the full chain of levels, OR over AND over NOT over TEST, which is there even when the
// condition is a lone TRUE and no level has an operator. The trees in the tables below show such a
// level only where it holds more than a single child, as in (PRED_BOOL_NOT not ...), so they would
// not reveal a missing one.
TEST(Trees, EveryConditionHasAllFourLevels) {
    SyntaxParser parser;
    EXPECT_EQ(parser.ParseExpression("TRUE")->toStringTree(),
              "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST true))))");
}

// Nesting shows how tightly operators bind: `1 + 2 * 3 << 4` puts * under + and + under <<, and
// operators of equal rank group from the left. A plain column prints as @a, a dotted one as
// COLUMN_REFERENCE. Placeholders count by themselves: in `? + :7 + ?` the question marks become
// BINDING:1 and BINDING:2, and the explicit 7 between them does not move the count. Neighbouring
// string literals join into one constant, as X'0A' 'FF' gives 0AFF.
TEST(Trees, Values) {
    // EXPR_RANGE repeats the source of an aggregate letter for letter, comments included. The é in
    // the sum case takes more than one byte in UTF-8, so a range that mixed up bytes and
    // characters would be cut in the wrong place. The number of arguments can choose the node:
    // BIT_OR(a) is the aggregate, BIT_OR(a, b) the plain function. The spelling CHARARACTER_LENGTH
    // is part of its case: it must give character_length, and respelling it would test another
    // word.
    const Case cases[] = {
        {"1 + 2 * 3 << 4", "(EXPR (<< (+ 1 (* 2 3)) 4))"},
        {"a - b || -c::int", "(EXPR (|| (- @a @b) (UNARY_MINUS:- @c (PG_CAST (PREDEFINED_TYPE 8)))))"},
        {"+f(NULL, NOT NULL, left(x, 1)).y",
         "(EXPR (FUNC f null null (EXPR (FUNC left (EXPR @x) (EXPR 1)))) (FIELD_REFERENCE y))"},
        {"a[1] + a[:2] + a[1:]",
         "(EXPR (+ (+ @a (ARRAY_BOUNDS (ARRAY_BOUND (EXPR 1))) @a (ARRAY_BOUNDS (ARRAY_SLICE : (EXPR 2))))"
         " @a (ARRAY_BOUNDS (ARRAY_SLICE (EXPR 1) :))))"},
        {"t.c->d->* + c->** + NEW.x",
         "(EXPR (+ (+ (COLUMN_REFERENCE t c d *) (COLUMN_REFERENCE c -> **)) (COLUMN_REFERENCE new x)))"},
        {"'it''s' 'a\\\\b' || X'0A' 'FF' || DATE '2020-01-02' || INT '5'",
         "(EXPR (|| (|| (|| CONST_STR:it'sa\\b CONST_STR_HEX:0AFF) CONST_DATE:2020-01-02) "
         "CONST_INT_LONG:5))"},
        {"? + :7 + ? + $(3, 4) + 0x1F + .5e3",
         "(EXPR (+ (+ (+ (+ (+ BINDING:1 BINDING:7) BINDING:2) $ UINT:3 UINT:4) NUM_HEX:0x1F) "
         "CONST_DOUBLE:.5e3))"},
        {"((SELECT 1)) * (2)",
         "(EXPR (* (EXPR (QUERY_EXPRESSION (select (SELECT_LIST (SELECT_ELEM_LIST (EXPR 1)))))) (EXPR 2)))"},
        {"CASE WHEN a THEN NULL WHEN b THEN 2 ELSE 3 END",
         "(EXPR (case (when (EXPR @a) null) (when (EXPR @b) (EXPR 2)) (EXPR 3)))"},
        {"CASE a WHEN 1 THEN COALESCE(b, c) END",
         "(EXPR (case (EXPR @a) (when (EXPR 1) (EXPR (coalesce (EXPR @b) (EXPR @c))))))"},
        {"CURRENT_TIMESTAMP + CURRENT_TIMESTAMP(3)",
         "(EXPR (+ current_timestamp (current_timestamp UINT:3)))"},
        {"IF(a, NULL, NULLIF(b, c))", "(EXPR (if (EXPR @a) null (EXPR (nullif (EXPR @b) (EXPR @c)))))"},
        {"CAST(NULL AS DECIMAL(10, 2))", "(EXPR (cast null (PREDEFINED_TYPE 15 PRECISION:10 SCALE:2)))"},
        {"ARRAY[[1, NULL], [2]] || ARRAY(TABLE t)",
         "(EXPR (|| (ARRAY_VALUE (ARRAY_VALUE (EXPR 1) null) (ARRAY_VALUE (EXPR 2))) (ARRAY_BY_QUERY "
         "(QUERY_EXPRESSION (table t)))))"},
        {"TRIM(LEADING 'x' FROM s) || SUBSTRING(s FROM 1 FOR 2)",
         "(EXPR (|| (trim leading (TRIM_ARGS (EXPR @s) (EXPR CONST_STR:x))) (substring (EXPR @s) (EXPR 1) "
         "(EXPR 2))))"},
        {"POSITION(NULL IN s) + CHARARACTER_LENGTH(s) + BIT_OR(a) + BIT_OR(a, b)",
         "(EXPR (+ (+ (+ (position null (EXPR @s)) (character_length (EXPR @s))) (BIT_OR_AGGR:BIT_OR (EXPR"
         " @a) EXPR_RANGE:BIT_OR(a))) (bit_or (EXPR @a) (EXPR @b))))"},
        {"COUNT( * ) FILTER (WHERE a)", "(EXPR (count * EXPR_RANGE:COUNT( * )) filter where (EXPR @a))"},
        {"sum(DISTINCT /* é */ x) + CORR(a, b)",
         "(EXPR (+ (sum distinct (EXPR @x) EXPR_RANGE:sum(DISTINCT /* é */ x)) (corr (EXPR @a) (EXPR @b) "
         "EXPR_RANGE:CORR(a, b))))"},
        {"GROUP_CONCAT(DISTINCT a ORDER BY 1 SEPARATOR ';' MAX_LENGTH 9)",
         "(EXPR (group_concat distinct (EXPR @a) (order UINT:1) CONST_STR:; UINT:9"
         " EXPR_RANGE:GROUP_CONCAT(DISTINCT a ORDER BY 1 SEPARATOR ';' MAX_LENGTH 9)))"},
        {"RANK() OVER (w PARTITION BY a ROWS BETWEEN ? PRECEDING AND UNBOUNDED FOLLOWING EXCLUDE CURRENT "
         "ROW)",
         "(EXPR (over rank w (partition @a) rows (between (preceding BINDING:1) IMG_UNBOUNDED_FOLLOWING) "
         "(exclude current)))"},
        {"XMLAGG(XMLELEMENT(name e, XMLATTRIBUTES(a AS x), XMLFOREST(b AS y, c)) ORDER BY a)",
         "(EXPR (xmlagg (xmlelement e (xmlattributes @a x) (xmlforest @b y @c)) (order @a)))"},
    };
    ExpectTrees(ExpressionTree, cases);
}

// Parentheses are the hard part, since they may enclose a condition, a value, a row or a query.
// Around a condition they leave no trace, as in `(a = 1 OR b)`; around a lone value they leave a
// nested EXPR, as in `(c)`; before a comparison they make a row, so `(a, b)` and `ROW(1, 2)` get
// the same node.
TEST(Trees, Conditions) {
    // The two IN cases differ after the inner query closes: `(1, (SELECT 2))` is a list with a
    // query as one of its values, while `((SELECT 1) UNION TABLE t)` is a single query. The AND in
    // BETWEEN belongs to the range and makes no PRED_BOOL_AND. Spellings are unified too: && reads
    // as AND, and != prints as <>.
    const Case cases[] = {
        {"a = 1 OR NOT b != 2 && c",
         "(PRED_BOOL_OR (PRED_COMPARE = (ROW_VALUE_EXPR (EXPR @a)) (ROW_VALUE_EXPR (EXPR 1))) "
         "(PRED_BOOL_AND (PRED_BOOL_NOT not (PRED_COMPARE <> (ROW_VALUE_EXPR (EXPR @b)) (ROW_VALUE_EXPR "
         "(EXPR 2)))) (EXPR @c)))"},
        {"(a = 1 OR b) AND (c)",
         "(PRED_BOOL_AND (PRED_BOOL_OR (PRED_COMPARE = (ROW_VALUE_EXPR (EXPR @a)) (ROW_VALUE_EXPR (EXPR "
         "1))) (EXPR @b)) (EXPR (EXPR @c)))"},
        {"(NOT (a < 1)) IS NOT TRUE",
         "(PRED_BOOL_TEST (PRED_BOOL_NOT not (PRED_COMPARE < (ROW_VALUE_EXPR (EXPR @a)) (ROW_VALUE_EXPR "
         "(EXPR 1)))) is not true)"},
        {"(a, b) = ROW(1, 2)",
         "(PRED_COMPARE = (ROW_VALUE_EXPR (EXPR @a) (EXPR @b)) (ROW_VALUE_EXPR (EXPR 1) (EXPR 2)))"},
        {"(a + 1) >= ALL (TABLE t)",
         "(PRED_COMPARE_QUANTIFIED >= (ROW_VALUE_EXPR (EXPR (+ @a 1))) all (QUERY_EXPRESSION (table t)))"},
        {"a NOT BETWEEN SYMMETRIC 1 AND (SELECT 2)",
         "(PRED_BETWEEN (ROW_VALUE_EXPR (EXPR @a)) not symmetric (ROW_VALUE_EXPR (EXPR 1)) (ROW_VALUE_EXPR"
         " (QUERY_EXPRESSION (select (SELECT_LIST (SELECT_ELEM_LIST (EXPR 2)))))))"},
        {"a IN (1, (SELECT 2)) AND b NOT IN ((SELECT 1) UNION TABLE t)",
         "(PRED_BOOL_AND (PRED_IN (ROW_VALUE_EXPR (EXPR @a)) (IN_PREDICATE_VALUE (EXPR 1) (EXPR "
         "(QUERY_EXPRESSION (select (SELECT_LIST (SELECT_ELEM_LIST (EXPR 2)))))))) (PRED_IN "
         "(ROW_VALUE_EXPR (EXPR @b)) not (IN_PREDICATE_VALUE (QUERY_EXPRESSION (union (NON_JOIN_TABLE "
         "(QUERY_EXPRESSION (select (SELECT_LIST (SELECT_ELEM_LIST (EXPR 1)))))) (table t))))))"},
        {"a NOT LIKE 'x' ESCAPE '!' AND a REGEXP 'y'",
         "(PRED_BOOL_AND (PRED_LIKE (ROW_VALUE_EXPR (EXPR @a)) not (EXPR CONST_STR:x) (EXPR CONST_STR:!)) "
         "(PRED_REGEX (ROW_VALUE_EXPR (EXPR @a)) (EXPR CONST_STR:y)))"},
        {"NULL IS NOT NULL AND a IS DISTINCT FROM NULL",
         "(PRED_BOOL_AND (PRED_NULL (ROW_VALUE_EXPR null) not) (PRED_DISTINCT (ROW_VALUE_EXPR (EXPR @a)) "
         "(ROW_VALUE_EXPR null)))"},
        {"(CASE WHEN a = 1 THEN 1 END)",
         "(EXPR (EXPR (case (when (PRED_COMPARE = (ROW_VALUE_EXPR (EXPR @a)) (ROW_VALUE_EXPR (EXPR 1))) "
         "(EXPR 1)))))"},
        {"TRUE AND FALSE = a AND EXISTS (TABLE t)",
         "(PRED_BOOL_AND true (PRED_COMPARE = (ROW_VALUE_EXPR (EXPR false)) (ROW_VALUE_EXPR (EXPR @a))) "
         "(exists (QUERY_EXPRESSION (table t))))"},
        {"a MATCH UNIQUE FULL (TABLE t) AND a IS OF (ONLY s.u)",
         "(PRED_BOOL_AND (PRED_MATCH (ROW_VALUE_EXPR (EXPR @a)) unique full (QUERY_EXPRESSION (table t))) "
         "(PRED_TYPE (ROW_VALUE_EXPR (EXPR @a)) only (UDF_TYPE_NAME s u)))"},
    };
    ExpectTrees(ExpressionTree, cases);
}

// INTERSECT binds tighter than UNION and EXCEPT, which group from the left: a UNION ALL b
// INTERSECT l EXCEPT VALUES becomes except over (union a, (intersect b, l)) and the values. The
// ORDER BY and LIMIT at its end belong to the whole query expression, not to the last operand.
// Joins nest to the left as well, with their kind and condition after the two operands.
TEST(Trees, Queries) {
    // Position decides what a word means here: `NOT(a)` as an item of the select list is a call of
    // a function named NOT, whereas in a condition NOT is the operator. In GROUP BY, the number 1
    // stays UINT:1 while a becomes a column, and WITH ROLLUP moves from the end of the clause to
    // its front.
    const Case cases[] = {
        {"SELECT DISTINCT *, t.**, NULL n, a AS 'b', a = 1, (1, 2), NOT(a) INTO v",
         "(QUERY_EXPRESSION (select distinct (SELECT_LIST (SELECT_ELEM_LIST *) (SELECT_ELEM_LIST t **) "
         "(SELECT_ELEM_LIST null n) (SELECT_ELEM_LIST (EXPR @a) CONST_STR:b) (SELECT_ELEM_LIST "
         "(PRED_COMPARE = (ROW_VALUE_EXPR (EXPR @a)) (ROW_VALUE_EXPR (EXPR 1)))) (SELECT_ELEM_LIST "
         "(ROW_VALUE_EXPR (EXPR 1) (EXPR 2))) (SELECT_ELEM_LIST (EXPR (FUNC NOT (EXPR @a))))) into "
         "(VARIABLE_NAME_LIST v)))"},
        {"SELECT a FROM t x, u WHERE b GROUP BY 1, a WITH ROLLUP HAVING c WINDOW w1 AS (), w2 AS (ORDER BY"
         " b)",
         "(QUERY_EXPRESSION (select (SELECT_LIST (SELECT_ELEM_LIST (EXPR @a))) (from (NON_JOIN_TABLE t x) "
         "(NON_JOIN_TABLE u)) (where (EXPR @b)) (group rollup UINT:1 @a) (having (EXPR @c)) (window "
         "(WINDOW_DEF w1) (WINDOW_DEF w2 (order @b)))))"},
        {"TABLE a UNION ALL TABLE b INTERSECT LINK l EXCEPT VALUES (1, 2), 3 ORDER BY x DESC NULLS FIRST "
         "LIMIT 5 OFFSET 1",
         "(QUERY_EXPRESSION (except (union (table a) all (intersect (table b) (link l))) (values "
         "(ROW_VALUE_EXPR_LIST (ROW_VALUE_EXPR (EXPR 1) (EXPR 2)) (ROW_VALUE_EXPR (EXPR 3))))) (order @x "
         "desc NULLS_ORDER_FIRST:FIRST) (limit UINT:5 offset UINT:1))"},
        {"a NATURAL LEFT OUTER JOIN b JOIN c ON l TO ChildDirection JOIN (TABLE d) e USING (k) JOIN f ON "
         "a.x",
         "(QUERY_EXPRESSION (join (join (join (join (NON_JOIN_TABLE a) (NON_JOIN_TABLE b) natural left) "
         "(NON_JOIN_TABLE c) (on l ChildDirection)) (NON_JOIN_TABLE (QUERY_EXPRESSION (table d)) e) (using"
         " (COLUMN_NAME_LIST k))) (NON_JOIN_TABLE f) (on (EXPR (COLUMN_REFERENCE a x)))))"},
        {"SELECT * FROM t PIVOT (SUM(v) FOR c IN (x, y)) AS p",
         "(QUERY_EXPRESSION (select (SELECT_LIST (SELECT_ELEM_LIST *)) (from (pivot (NON_JOIN_TABLE t) "
         "(sum (EXPR @v) EXPR_RANGE:SUM(v)) c (COLUMN_NAME_LIST x y) p)) PIVOT_FLAG))"},
        {"WITH q AS (TABLE t) TABLE q FOR XML AUTO, ELEMENTS WITH CDATA",
         "(with q (QUERY_EXPRESSION (table t)) (QUERY_EXPRESSION (table q)) xml auto elements cdata)"},
        {"BROTHERS OF v TO LAST LEVEL USING l WITH ROOTS WITH COLUMNS level AS n, is_leaf",
         "(QUERY_EXPRESSION brothers v to last l roots columns level n is_leaf)"},
        {"CALL p(1, NULL) FOR REPORT p.r AS PDF PAGES 1 TO n",
         "(QUERY_EXPRESSION (call p (EXPR 1) null)) report p r pdf pages UINT:1 n"},
    };
    // The text of a statement need not have a single root: FOR REPORT after the CALL adds siblings
    // behind the closed QUERY_EXPRESSION. With a WITH clause, the FOR XML parts stand inside the
    // parentheses of `with` instead.
    ExpectTrees(StatementTree, cases);
}

// Several cases turn on a word or parenthesis that could begin two things. After the table name of
// an INSERT, `(a, b)` is a column list but `(TABLE u)` is the query. After `a JOIN b`, the ON of
// ON DUPLICATE KEY must not be taken for the join's condition.
TEST(Trees, DataStatements) {
    // An omitted part may still leave a node: the MERGE without insert columns keeps an empty
    // COLUMN_NAME_LIST. Quotes around a name are gone in the tree, so "my table" prints as two
    // words though it is one name.
    const Case cases[] = {
        {"INSERT t (a, b) VALUES (1, DEFAULT), ROW(NULL, ARRAY[]), 2 ON DUPLICATE KEY UPDATE a = VALUES(a)",
         "(IMG_INSERT_INTO t (COLUMN_NAME_LIST a b) (values (ROW_VALUE_EXPR_LIST (ROW_VALUE_EXPR (EXPR 1) "
         "default) (ROW_VALUE_EXPR null ARRAY_VALUE) (ROW_VALUE_EXPR (EXPR 2)))) update (SET_CLAUSE_LIST "
         "(= a values a)))"},
        {"INSERT INTO t (TABLE u)",
         "(IMG_INSERT_INTO t (QUERY_EXPRESSION (NON_JOIN_TABLE (QUERY_EXPRESSION (table u)))))"},
        {"INSERT INTO t OVERRIDING SYSTEM VALUE a JOIN b ON DUPLICATE KEY UPDATE a = NULL",
         "(IMG_INSERT_INTO t system (QUERY_EXPRESSION (join (NON_JOIN_TABLE a) (NON_JOIN_TABLE b))) update"
         " (SET_CLAUSE_LIST (= a null)))"},
        {"INSERT INTO t DEFAULT VALUES", "(IMG_INSERT_INTO t default)"},
        {"UPDATE t SET a[1] = DEFAULT, b = VALUE WHERE c",
         "(update t (SET_CLAUSE_LIST (= a [ (EXPR 1) default) (= b (EXPR value))) (EXPR @c))"},
        {"DELETE FROM \"my table\"", "(delete my table)"},
        {"MERGE t x USING (TABLE s) y ON l WHEN MATCHED THEN UPDATE SET v = 1 WHEN NOT MATCHED BY SOURCE "
         "THEN DELETE WHEN NOT MATCHED THEN INSERT VALUES (1)",
         "merge t x using (QUERY_EXPRESSION (table s)) y (on l) matched update (SET_CLAUSE_LIST (= v (EXPR"
         " 1))) not source delete not insert COLUMN_NAME_LIST (ROW_VALUE_EXPR (EXPR 1))"},
        {"TRUNCATE TABLE t", "(truncate t)"},
        {"LOAD DATA LOCAL INFILE 'f' INTO TABLE t FIELDS TERMINATED BY ',' IGNORE 1 LINES (a, b)",
         "load local CONST_STR:f t fields STRING_LITERAL:, ignore UINT:1 a b"},
    };
    ExpectTrees(StatementTree, cases);
}

// Column types come out with defaults filled in: CHAR gets MAX_LENGTH:1, VARCHAR 2044 and TEXT
// 512, so a changed default breaks these trees. As a key type of CREATE KEYVALUE, VARCHAR gets no
// length. The width in INT(11) is dropped, while UNSIGNED changes the type's number from 8 to 9.
TEST(Trees, SchemaStatements) {
    // CHECK_TEXT holds what stands between the parentheses of a CHECK, blanks included: `( é <>
    // 'ü' )` keeps the blank at either end, `(VALUE)` has none. Optional words leave no mark, so
    // RENAME TO t and RENAME t must give the same tree. A sign is folded into the number: -2
    // becomes CONST_NEG_UINT:2 and +9 becomes 9.
    const Case cases[] = {
        {"CREATE OR REPLACE GLOBAL TEMPORARY RAM TABLE IF NOT EXISTS t (a INT(11) UNSIGNED, b CHAR, c "
         "TIME(3) WITH TIME ZONE, d INT[3], e s.u)",
         "(IMG_CREATE_TABLE replace global temporary ram exists t (TBL_ELEM_LIST (COLUMN_DEF a "
         "(PREDEFINED_TYPE 9)) (COLUMN_DEF b (PREDEFINED_TYPE 19 MAX_LENGTH:1)) (COLUMN_DEF c "
         "(PREDEFINED_TYPE 17 PRECISION:3 ZONE:1)) (COLUMN_DEF d (ARRAY_TYPE (PREDEFINED_TYPE 8) UINT:3)) "
         "(COLUMN_DEF e (UDF_TYPE_NAME s u))))"},
        {"CREATE TABLE t (a VARCHAR CONSTRAINT n NOT NULL DEFAULT -1 ON UPDATE 5 METHOD('f') CHECK ( é <> "
         "'ü' ))",
         "(IMG_CREATE_TABLE t (TBL_ELEM_LIST (COLUMN_DEF a (PREDEFINED_TYPE 20 MAX_LENGTH:2044) "
         "(COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (constraint n) not) (COLUMN_CONSTRAINT (default "
         "CONST_NEG_UINT:1)) COLUMN_CONSTRAINT (COLUMN_CONSTRAINT method STRING_LITERAL:f) "
         "(COLUMN_CONSTRAINT (check (PRED_COMPARE <> (ROW_VALUE_EXPR (EXPR @é)) (ROW_VALUE_EXPR (EXPR "
         "CONST_STR:ü))) CHECK_TEXT: é <> 'ü' ))))))"},
        {"CREATE TABLE t (KEY k USING HASH (a(9), b), FOREIGN KEY (a) REFERENCES u (b) ON DELETE NO ACTION"
         " ON UPDATE SET NULL)",
         "(IMG_CREATE_TABLE t (TBL_ELEM_LIST (TBL_CONSTRAINT_DEF (INDEX_CONSTRAINT_DEF k hash "
         "(COLUMNS_LENS_LIST a UINT:9 b))) (TBL_CONSTRAINT_DEF (foreign (COLUMN_NAME_LIST a) (references u"
         " (COLUMN_NAME_LIST b) delete action update null)))))"},
        {"ALTER TABLE t ADD (a ROW(x BYTE, y TEXT)), ADD (UNIQUE (a)), DROP INDEX i, DROP IF EXISTS b "
         "CASCADE, ALTER c RENAME d",
         "(IMG_ALTER_TABLE t (add (COLUMN_DEF a (ROW_TYPE x (PREDEFINED_TYPE 3) y (PREDEFINED_TYPE 24 "
         "MAX_LENGTH:512)))) (add (TBL_CONSTRAINT_DEF (unique (COLUMNS_LENS_LIST a)))) (IMG_DROP_INDEX i) "
         "(drop exists b cascade) (alter c (rename d)))"},
        {"CREATE UNIQUE INDEX i ON t (a)", "(IMG_CREATE_INDEX unique i t (COLUMNS_LENS_LIST a))"},
        {"CREATE OR REPLACE VIEW v IF NOT EXISTS (a) AS TABLE t WITH CHECK OPTION",
         "(IMG_CREATE_VIEW replace v exists (COLUMN_NAME_LIST a) (QUERY_EXPRESSION (table t)))"},
        {"CREATE SEQUENCE s INCREMENT BY -2 NO MINVALUE MAXVALUE +9 NO CYCLE WITH AUTO DROP",
         "(IMG_CREATE_SEQUENCE s increment CONST_NEG_UINT:2 maxvalue 9 no cycle auto)"},
        {"CREATE TYPE c AS ENUM8 ('a', 'b'), 'de' : ('x', 'y') NOT FINAL",
         "(IMG_CREATE_TYPE c enum8 CONST_STR:a CONST_STR:b (ENUM_LOCALE_DEF CONST_STR:de CONST_STR:x "
         "CONST_STR:y) (TYPE_OPTION not final))"},
        {"ALTER TYPE c CHANGE VALUE 'de' : 'x' TO 'z'",
         "(IMG_ALTER_TYPE c (change (: CONST_STR:de CONST_STR:x CONST_STR:z)))"},
        {"CREATE DOMAIN d AS REAL DEFAULT TRUE CHECK (VALUE) NOT DEFERRABLE",
         "(IMG_CREATE_DOMAIN d (PREDEFINED_TYPE 13) (default true) (check (EXPR value) CHECK_TEXT:VALUE) "
         "not deferrable)"},
        {"ALTER SCHEMA s RENAME TO t", "(IMG_ALTER_SCHEMA s rename t)"},
        {"ALTER SCHEMA s RENAME t", "(IMG_ALTER_SCHEMA s rename t)"},
        {"CREATE RAM BINARY LINK l ON TABLES (a, b) AS ONE TO 5 ON DELETE CASCADE OWNER a",
         "(IMG_CREATE_BINARY_LINK ram l a b one UINT:5 cascade a)"},
        {"UNLINK RECORDS (1, LAST, ?) OF a FROM EACH RECORD (TABLE t) OF b USING l IF EXISTS",
         "(IMG_UNLINK_RECORDS UINT:1 last BINDING:1 a each (QUERY_EXPRESSION (table t)) b using l exists)"},
        {"COPY LINKS FROM a AND b TO c", "(links a b to c)"},
        {"CREATE KEYVALUE k WITH KEY (LONG, VARCHAR)",
         "(IMG_CREATE_KEYVALUE k key (PREDEFINED_TYPE 8) (PREDEFINED_TYPE 20))"},
        {"KEYVALUE k OF TABLE t UPSERT ('a' : TRUE, ? : :2) FOR RECORD (3, 4)",
         "(keyvalue k table t upsert CONST_STR:a 1 BINDING:1 BINDING:2 (KV_LIST_KV UINT:3 UINT:4))"},
    };
    ExpectTrees(StatementTree, cases);
}

// The words IF, CASE and REPEAT are both statements and parts of expressions, and the cases put
// the two side by side. `REPEAT(b)` is a call, `REPEAT UNTIL` a loop; a CASE statement gives
// CASE_SIMPLE, a CASE expression gives case.
TEST(Trees, Procedural) {
    // Statements may follow each other without a semicolon, so their ends are found from what
    // comes next. In `BEGIN END IF a THEN`, END closes the inner block and IF opens a statement,
    // and is not read as END IF. In `ITERATE c = 1`, the equals sign makes c the target of an
    // assignment, whereas `LEAVE x` takes x as its label.
    const Case cases[] = {
        {"CREATE OR REPLACE FUNCTION f(a BYTE = 5) RETURNS BYTE BEGIN RETURN a; END",
         "(IMG_CREATE_FUNCTION replace f a (PREDEFINED_TYPE 3) 5 returns (PREDEFINED_TYPE 3) (begin return"
         " (EXPR @a)))"},
        {"CREATE TRIGGER g AFTER INSERT OR UPDATE OF a, b, DELETE ON t REFERENCING OLD o FOR EACH ROW "
         "BEGIN NEW.a = NULL; END",
         "(IMG_CREATE_TRIGGER g after (TRIGGER_DML insert update (COLUMN_NAME_LIST a b) delete t "
         "referencing old o for row) (begin (ASSIGN_SIMPLE_LIST (COLUMN_REFERENCE new a) null)))"},
        {"CREATE TRIGGER g AFTER CREATE OR DROP, CREATE ON DATABASE BEGIN END",
         "(IMG_CREATE_TRIGGER g after (TRIGGER_DDL create drop create) begin)"},
        {"BEGIN DECLARE a, b BYTE DEFAULT 0; DECLARE c CURSOR FOR v; FETCH ABSOLUTE 2 FROM c INTO a; SET "
         "a, b = SELECT 1; END",
         "(begin (DECLARE_VARIABLE (PREDEFINED_TYPE 3) (default 0) (VARIABLE_NAME_LIST a b)) "
         "(DECLARE_CURSOR c v) (fetch absolute UINT:2 c (VARIABLE_NAME_LIST a)) (VARIABLE_NAME_LIST a b) "
         "(QUERY_EXPRESSION (select (SELECT_LIST (SELECT_ELEM_LIST (EXPR 1))))))"},
        {"BEGIN WHILE a DO DROP TABLE IF EXISTS t; BEGIN TRAN; PRINT IF(a, NULL, REPEAT(b)); END WHILE END",
         "(begin (while (EXPR @a) (IMG_DROP_TABLE exists t) IMG_BEGIN_TRANSACTION (print (EXPR (if (EXPR "
         "@a) null (EXPR (FUNC REPEAT (EXPR @b))))))))"},
        {"BEGIN BEGIN END IF a THEN LEAVE x IF b THEN END IF ELSE ITERATE c = 1; END IF END",
         "(begin begin (if (EXPR @a) (leave x) (if (EXPR @b)) else iterate (ASSIGN_SIMPLE_LIST @c (EXPR "
         "1))))"},
        {"BEGIN CASE a WHEN 1 THEN REPEAT UNTIL CASE WHEN b THEN IF(c, NULL, NULL) END END REPEAT END CASE"
         " END",
         "(begin (CASE_SIMPLE (EXPR @a) when (EXPR 1) (repeat (EXPR (case (when (EXPR @b) (EXPR (if (EXPR "
         "@c) null null))))))))"},
        {"BEGIN EXECUTE v USING a; EXCEPTION WHEN 2300A OR x THEN RAISE 5, 'm'; WHEN OTHERS THEN END",
         "(begin (execute v (using (VARIABLE_NAME_LIST a))) (exception when EXCEPTION_ERRORCODE:2300A "
         "EXCEPTION_ERRORCODE:x (RAISE_ERROR EXCEPTION_ERRORCODE:5 (EXPR CONST_STR:m)) others))"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 hour ON COMPLETION NOT PRESERVE COMMENT 'é' DO(TABLE ü);",
         "(IMG_CREATE_EVENT e every UINT:1 hour completion not comment CONST_STR:é (EXPR_RANGE:(TABLE ü) "
         "(QUERY_EXPRESSION (NON_JOIN_TABLE (QUERY_EXPRESSION (table ü))))))"},
        {"ALTER EVENT e DO/*é*/TABLE t",
         "(IMG_ALTER_EVENT e (EXPR_RANGE:/*é*/TABLE t (QUERY_EXPRESSION (table t))))"},
        {"ALTER EVENT e ON COMPLETION PRESERVE DO SHOW  TABLES",
         "(IMG_ALTER_EVENT e completion (EXPR_RANGE:SHOW  TABLES (QUERY_EXPRESSION IMG_SHOW_TABLES)))"},
    };
    // The event cases fix where the quoted body starts and ends: directly after DO when a comment
    // or parenthesis follows it, past the blank otherwise, and before the closing semicolon.
    // Double blanks inside the body stay, as in `SHOW  TABLES`.
    ExpectTrees(StatementTree, cases);
}

// SHOW and GET PROPERTY come wrapped in a QUERY_EXPRESSION, as a SELECT does, and FOR JSON then
// follows as a sibling. Different wordings can share a node: SHOW STATISTICS and SHOW STATUS both
// give IMG_SHOW_STATUS.
TEST(Trees, Administration) {
    // Many keywords vanish once they have chosen the node or the place of a value, so order
    // carries the meaning: in the __MAIL case a, b, c and d are the sender, recipient, subject and
    // body in that order. FALSE as a property value prints as 0.
    const Case cases[] = {
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED, READ ONLY", "(IMG_SET_TRANSACTION committed only)"},
        {"CREATE USER a IDENTIFIED BY 'p' WITH ADMIN OPTION, b", "(USER_CREATE a CONST_STR:p admin b)"},
        {"GRANT READ, INSERT ON DATABASE d.* TO 'a'", "(grant read insert database d CONST_STR:a)"},
        {"BACKUP DATABASE d TO 'p' WITH DIAGNOSE", "(IMG_BACKUP_DATABASE d CONST_STR:p diagnose)"},
        {"RESTORE SQLITE DATABASE d FROM v AS e", "(IMG_RESTORE_BACKUP_DATABASE_SQLITE d v as e)"},
        {"CLONE DATABASE STRUCTURE TO 'p' WITH SET PROPERTY a, b OF INDEX STYLE s TO FALSE, -1.5",
         "(IMG_CLONE_DATABASE structure CONST_STR:p (IMG_SET_PROPERTY (PROPERTY_NAME_LIST a b) style s to "
         "0 CONST_NEG_DOUBLE:1.5))"},
        {"REGISTER PROJECT p 'dir'", "IMG_REGISTER_PROJECT p CONST_STR:dir"},
        {"DIAGNOSE FIELD t.a VERBOSE HIGH 'f'",
         "(diagnose field (TABLE_DOT_COLUMN_LIST (TABLE_DOT_COLUMN t a)) high CONST_STR:f)"},
        {"SHOW INDEX STYLES OF t FROM d", "(QUERY_EXPRESSION (IMG_SHOW_INDEXES t d))"},
        {"SHOW STATISTICS TABLE t", "(QUERY_EXPRESSION (IMG_SHOW_STATUS table t))"},
        {"SHOW STATUS FOR JSON", "(QUERY_EXPRESSION IMG_SHOW_STATUS) json"},
        {"SHOW SERVER LOG 0, 9 FROM END FOR 'x'",
         "(QUERY_EXPRESSION (IMG_SHOW_SERVER_LOG UINT:0 UINT:9 CONST_STR:x))"},
        {"GET PROPERTY a OF CONSTRAINT t.c",
         "(QUERY_EXPRESSION (IMG_GET_PROPERTY (PROPERTY_NAME_LIST a) constraint t c))"},
        {"__MAIL __FROM a __TO b __SUBJECT c __BODY d __ATTACH e AS f __SMTP g __PORT 25 __SSL TRUE",
         "(__mail a b c d __attach (ATTACH_LIST e f) g UINT:25 __ssl true)"},
        {"REPORT p.r FROM s USING q WITH a = 'x', b = y", "report p r from s using q with a CONST_STR:x b y"},
        {"NOTIFY CHANNEL 'c' WITH 1", "(notify (EXPR CONST_STR:c) (EXPR 1))"},
    };
    ExpectTrees(StatementTree, cases);
}

}  // namespace
}  // namespace ork::zsql
