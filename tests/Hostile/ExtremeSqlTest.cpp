#include <malloc.h>

#include "tests/Support/ExpectError.h"
#include "tests/Support/ProcessMemory.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// SQL that grows with a count: `head open... core close... tail`. In the repeated parts, '#' stands for the
/// number of the repetition, from 1, and '@' for the number before it.
struct Shape {
    const char* name;
    std::string_view head;
    std::string_view open;
    std::string_view core;
    std::string_view close;
    std::string_view tail;
    std::vector<int> counts;
};

void PrintTo(const Shape& inShape, std::ostream* ioStream) {
    *ioStream << inShape.name;
}

std::string Repeated(std::string_view inPattern, int inCount) {
    std::string text;
    for (int number = 1; number <= inCount; ++number) {
        for (const char letter : inPattern) {
            switch (letter) {
                case '#': text += std::to_string(number); break;
                case '@': text += std::to_string(number - 1); break;
                default: text += letter;
            }
        }
    }
    return text;
}

// Just below the limits of the parser, where the most stack is needed, and far beyond them.
const std::vector<int> kNested = {244, 490, 10'000};
const std::vector<int> kChained = {2480, 100'000};
const std::vector<int> kChainedSlowly = {2480, 10'000};
const std::vector<int> kWide = {2000};

// Trees that the parser accepts one by one, and that lead into each other.
const std::string kTallSum = Repeated("+0", 2400);
const std::string kTallMethod = ", c# INT METHOD('c@" + kTallSum + "')";
const std::string kTallView = "CREATE VIEW t# AS SELECT a" + kTallSum + " AS a FROM t@;";

const Shape kShapes[] = {
    {"Parentheses", "SELECT ", "(", "a", ")", " FROM t0", kNested},
    {"Negations", "SELECT a FROM t0 WHERE ", "NOT (", "a = 1", ")", "", kNested},
    {"AndsInOrs", "SELECT a FROM t0 WHERE ", "a = # OR (a > 0 AND (", "a = 1", "))", "", kNested},
    {"Calls", "SELECT ", "ABS(", "a", ")", " FROM t0", kNested},
    {"Cases", "SELECT ", "CASE WHEN a = 1 THEN ", "a", " END", " FROM t0", kNested},
    {"Arrays", "SELECT ARRAY", "[", "1", "]", "", {60, 10'000}},
    {"QueryParentheses", "", "(", "SELECT 1", ")", "", kNested},
    {"Betweens", "SELECT a FROM t0 WHERE 1 = ", "(a BETWEEN 0 AND ", "1", ")", "", kNested},
    {"ScalarQueries", "SELECT ", "(SELECT ", "1", ")", "", kNested},
    {"InQueries", "", "SELECT a FROM t0 WHERE a IN (", "SELECT 1", ")", "", kNested},
    {"CorrelatedQueries", "SELECT a FROM t0 x0 WHERE ", "EXISTS (SELECT a FROM t0 x# WHERE x#.a = x@.a AND ",
     "a = 1", ")", "", kNested},
    {"DerivedTables", "", "SELECT a + a AS a FROM (", "SELECT a * 0 AS a FROM t0", ") x", "", kNested},
    {"Sums", "SELECT a", " + a", "", "", " FROM t0", kChained},
    {"SumsInCondition", "SELECT a FROM t0 WHERE 0 < a", " + a", "", "", "", kChained},
    {"Concatenations", "SELECT 'a'", " || a", "", "", " FROM t0", kChained},
    {"Ands", "SELECT a FROM t0 WHERE a = 1", " AND a > -#", "", "", "", kChainedSlowly},
    {"Ors", "SELECT a FROM t0 WHERE a = 0", " OR a = #", "", "", "", kChainedSlowly},
    {"Unions", "SELECT 1", " UNION SELECT 1", "", "", "", kChained},
    {"Joins", "SELECT t0.a FROM t0", " JOIN t0 t# ON t#.a = t@.a", "", "", "", {300, 10'000}},
    {"TableList", "SELECT t0.a FROM t0", ", t0 t#", " WHERE t0.a = 1", " AND t#.a = t@.a", "", {300}},
    {"InList", "SELECT a FROM t0 WHERE a IN (0", ", #", "", "", ")", {20'000}},
    {"Whens", "SELECT CASE a", " WHEN -# THEN 0", "", "", " END FROM t0", {10'000}},
    {"SelectList", "SELECT a", ", a + #", "", "", " FROM t0", kWide},
    {"SortKeys", "SELECT a FROM t0 ORDER BY a", ", a", "", "", "", kWide},
    {"Columns",
     "CREATE TABLE w (c0 INT",
     ", c# INT",
     "",
     "",
     "); INSERT INTO w (c0) VALUES (1); SELECT * FROM w",
     {1000}},
    {"ViewsOnViews", "", "CREATE VIEW t# AS SELECT a FROM t@;", "", "", "SELECT a FROM t70", {70}},
    {"MethodsOnMethods",
     "CREATE TABLE m (c0 INT",
     ", c# INT METHOD('c@ + 1')",
     "",
     "",
     "); INSERT INTO m (c0) VALUES (1); SELECT c1000 FROM m",
     {1000}},
    {"TallViews", "", kTallView, "", "", "SELECT a FROM t12", {12}},
    {"TallMethods",
     "CREATE TABLE m (c0 INT",
     kTallMethod,
     "",
     "",
     "); INSERT INTO m (c0) VALUES (1); SELECT c40 FROM m",
     {40}},
    // Deep in a value rather than in the statement.
    {"JsonArrays", "SELECT JSON_TYPEOF('", "[", "", "]", "')", {100, 200'000}},
    {"JsonObjects", "SELECT JSON_EXTRACT_PATH('", "{\"a\":", "1", "}", "', 'a')", {100, 200'000}},
    // Long rather than deep.
    {"LongText", "SELECT '", "x", "", "", "'", {4'000'000}},
    {"LongName", "SELECT a AS ", "x", "", "", " FROM t0", {100'000}},
    {"Statements", "", "SELECT 1;", "", "", "SELECT a FROM t0", {20'000}},
    {"Rows",
     "CREATE TABLE v (a INT); INSERT INTO v VALUES (0)",
     ", (#)",
     "",
     "",
     "; SELECT COUNT(*) FROM v",
     {100'000}},
};

class ExtremeSqlTest : public SqlTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(ExtremeSqlTest, GetsAnAnswerOrAnError) {
    Execute("CREATE TABLE t0 (a INT); INSERT INTO t0 VALUES (1)");
    const Shape& shape = GetParam();
    for (const int count : shape.counts) {
        std::string sql(shape.head);
        sql.append(Repeated(shape.open, count)).append(shape.core);
        sql.append(Repeated(shape.close, count)).append(shape.tail);
        std::cout << count << ": " << std::flush;
        try {
            EXPECT_EQ(Query(sql).size(), 1u);
            std::cout << "answered\n";
        } catch (const xException& error) {
            std::cout << error.what() << '\n';
            EXPECT_TRUE(std::string_view(error.what()).find("deep") != std::string_view::npos);
        }
    }
    EXPECT_EQ(Query("SELECT a FROM t0"), Rows{{"1"}});
}

INSTANTIATE_TEST_SUITE_P(Shapes, ExtremeSqlTest, ::testing::ValuesIn(kShapes),
                         ::testing::PrintToStringParamName());

// Each link of the chain nests the formula two levels deeper than the one before.
TEST_F(SqlTest, ACalculatedFieldThatWouldNestTooDeeplyIsRefusedWhenItIsMade) {
    const auto chain = [](int inLast) { return "c0 INT" + Repeated(", c# INT METHOD('c@ + 1')", inLast); };
    EXPECT_ERROR(ERR_SQL_PARSER_ERROR, Execute("CREATE TABLE m (" + chain(1300) + ")"));
    EXPECT_EQ(mDatabase->FindTable("m"), nullptr);

    Execute("CREATE TABLE m (" + chain(1200) + "); INSERT INTO m (c0) VALUES (1)");
    EXPECT_ERROR(ERR_SQL_PARSER_ERROR,
                 Execute("ALTER TABLE m ADD c1300 INT METHOD('c1200 + c1200" + Repeated(" + 1", 200) + "')"));
    EXPECT_EQ(Query("SELECT c1200 FROM m"), Rows{{"1201"}});

    // A new formula is measured before the column changes, also where another calculated field reads it.
    EXPECT_ERROR(ERR_SQL_PARSER_ERROR,
                 Execute("ALTER TABLE m MODIFY c1 INT METHOD('c0 + c0" + Repeated(" + 1", 1400) + "')"));
    EXPECT_ERROR(ERR_SQL_PARSER_ERROR,
                 Execute("ALTER TABLE m MODIFY c0 INT METHOD('1" + Repeated(" + 1", 1400) + "')"));
    EXPECT_EQ(Query("SELECT c1, c1200 FROM m"), (Rows{{"2", "1201"}}));
    Execute("ALTER TABLE m MODIFY c1 INT METHOD('c0 + 5')");
    EXPECT_EQ(Query("SELECT c1200 FROM m"), Rows{{"1205"}});
}

// A host that reads a long text through the cursor holds it twice at most beside what the engine holds: in
// the result's column and in the value that it reads. The peak is set back to what is in use first, so that
// what the process held before does not hide it.
TEST_F(SqlTest, ALongTextReadThroughTheCursorIsHeldTwiceAtMost) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep freed memory for a while";
#endif
    constexpr std::size_t kLetters = 16 << 20;
    constexpr std::uint64_t kTextBytes = kLetters * sizeof(char16_t);
    constexpr std::uint64_t kEngineBytes = 16 << 20;
    Query("SELECT REPEAT('x', 10)");
    if (!ResetMemoryPeak()) {
        GTEST_SKIP() << "the system does not let the peak of memory be set back";
    }
    const std::uint64_t before = MemoryFigure("VmRSS");
    {
        const auto cursor = mSql->SqlSelect("SELECT REPEAT('x', " + std::to_string(kLetters) + ")");
        ASSERT_TRUE(cursor->NextRecord());
        const auto value = ReadFieldContent(*cursor->get_Field(1));
        EXPECT_EQ(value->get_TextView().size(), kLetters);
    }
    const std::uint64_t peak = MemoryFigure("VmHWM") - before;
    std::cout << "peak beside what was in use: " << peak / 1024 / 1024 << " MiB\n";
    EXPECT_LT(peak, 2 * kTextBytes + kEngineBytes);
}

/// The bytes of the heap in use, as the C library's allocator counts them.
std::uint64_t LiveHeap() {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A function of a long text leaves no copy of it with the thread once its statement is gone: the thread may
// live as long as the host.
TEST_F(SqlTest, AFunctionOfALongTextLeavesNoCopyOfItBehind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator counts its own way";
#endif
    constexpr std::size_t kLetters = 16 << 20;
    for (const char* function : {"MURMURHASH", "LENGTH", "UPPER"}) {
        const std::string shortSql = std::string("SELECT ") + function + "('y')";
        const std::string longSql =
            std::string("SELECT ") + function + "(REPEAT('x', " + std::to_string(kLetters) + "))";
        Query(String(shortSql));
        const std::uint64_t before = LiveHeap();
        Query(String(longSql));
        const std::uint64_t after = LiveHeap();
        EXPECT_LT(after - std::min(after, before), kLetters / 16) << function;
    }
}

// A long stored text that was read leaves no copy of it behind once its cursor is gone: the field gathered it
// from its pages into room that it kept until another value was read.
TEST_F(SqlTest, ALongStoredTextReadLeavesNoCopyOfItBehind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator counts its own way";
#endif
    constexpr std::size_t kLetters = 24 << 20;
    Execute("CREATE TABLE t (s TEXT)");
    Execute(String("INSERT INTO t VALUES (REPEAT('x', " + std::to_string(kLetters) + "))"));
    const std::uint64_t before = LiveHeap();
    {
        const auto cursor = mSql->SqlSelect("SELECT s FROM t");
        ASSERT_TRUE(cursor->NextRecord());
        EXPECT_EQ(ReadFieldContent(*cursor->get_Field(1))->get_TextView().size(), kLetters);
    }
    const std::uint64_t after = LiveHeap();
    EXPECT_LT(after - std::min(after, before), kLetters / 16);
}

}  // namespace
}  // namespace ork::test
