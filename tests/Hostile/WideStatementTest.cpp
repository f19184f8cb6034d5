#include <sys/resource.h>

#include <functional>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// A statement whose text holds a list of inCount items.
struct WideStatement {
    const char* name;
    std::function<std::string(int inCount)> make;
    bool readsWideTable = false;
};

void PrintTo(const WideStatement& inCase, std::ostream* ioStream) {
    *ioStream << inCase.name;
}

/// inItem(1), inItem(2), ... inItem(inCount), between the separators.
std::string List(int inCount, const std::function<std::string(int)>& inItem,
                 std::string_view inSeparator = ", ") {
    std::string text;
    for (int number = 1; number <= inCount; ++number) {
        text.append(number == 1 ? "" : inSeparator).append(inItem(number));
    }
    return text;
}

std::string Column(int inNumber) {
    return "c" + std::to_string(inNumber);
}

constexpr int kSmall = 4000;
constexpr int kLarge = 4 * kSmall;

const WideStatement kWideStatements[] = {
    {"Stars", [](int n) { return "SELECT " + List(n, [](int) { return "*"; }) + " FROM t0"; }},
    {"SelectList",
     [](int n) {
         return "SELECT " + List(n, [](int i) { return "a + " + std::to_string(i); }) + " FROM t0";
     }},
    {"CreateColumns",
     [](int n) {
         return "CREATE TABLE w" + std::to_string(n) + " (" +
                List(n, [](int i) { return Column(i) + " INT"; }) + ")";
     }},
    {"InsertColumns",
     [](int n) {
         return "INSERT INTO wide (" + List(n, Column) + ") VALUES (" +
                List(n, [](int i) { return std::to_string(i); }) + ")";
     },
     true},
    {"UpdateSet",
     [](int n) { return "UPDATE wide SET " + List(n, [](int i) { return Column(i) + " = 2"; }); }, true},
    {"ValuesRows",
     [](int n) {
         return "INSERT INTO t0 VALUES " + List(n, [](int i) { return "(" + std::to_string(i) + ")"; });
     }},
    {"GroupBy", [](int n) { return "SELECT COUNT(*) FROM wide GROUP BY " + List(n, Column); }, true},
    {"OrderBy", [](int n) { return "SELECT c1 FROM wide ORDER BY " + List(n, Column); }, true},
    {"InList",
     [](int n) {
         return "SELECT a FROM t0 WHERE a IN (" + List(n, [](int i) { return std::to_string(i); }) + ")";
     }},
    {"Statements",
     [](int n) {
         return List(
             n, [](int) { return "SELECT a FROM t0"; }, "; ");
     }},
};

double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& inTime) { return double(inTime.tv_sec) + inTime.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class WideStatementTest : public SqlTest, public ::testing::WithParamInterface<WideStatement> {
protected:
    double Time(const std::string& inSql) {
        const double start = ProcessSeconds();
        Execute(inSql);
        return ProcessSeconds() - start;
    }
};

// A list that the text makes long must cost each item the same: a quadratic step would take sixteen times as
// long for four times the items, a linear one four times. The processor time of this process is measured,
// which other work on the machine does not inflate, and short times are given a floor against the clock's
// grain.
TEST_P(WideStatementTest, TakesTimeInProportionToItsItems) {
    Execute("CREATE TABLE t0 (a INT); INSERT INTO t0 VALUES (1), (2), (3)");
    const WideStatement& statement = GetParam();
    if (statement.readsWideTable) {
        Execute("CREATE TABLE wide (" + List(kLarge, [](int i) { return Column(i) + " INT"; }) + ")");
        Execute("INSERT INTO wide (c1) VALUES (1)");
    }
    Time(statement.make(kSmall / 4));
    const double small = Time(statement.make(kSmall));
    const double large = Time(statement.make(kLarge));
    std::cout << kSmall << " items: " << small << " s, " << kLarge << ": " << large << " s\n";
    EXPECT_LT(large, 8 * std::max(small, 0.02));
}

INSTANTIATE_TEST_SUITE_P(Lists, WideStatementTest, ::testing::ValuesIn(kWideStatements),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
