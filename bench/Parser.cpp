// Times the way from SQL text to a syntax tree against SQLite's sqlite3_prepare_v2, and shows that the time
// grows in proportion to a text's length and depth.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "ZSQL/Grammar/ZSQL_SyntaxParser.h"

namespace {

/// The best of several rounds, in microseconds for one run.
template <class Action>
double Time(int inRuns, Action inAction) {
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < 7; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int run = 0; run < inRuns; ++run) {
            inAction();
        }
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / inRuns);
    }
    return best;
}

double TimeQuillfern(const std::string& inSql, int inRuns) {
    ork::zsql::SyntaxParser parser;
    return Time(inRuns, [&] { parser.ParseStatements(inSql); });
}

double TimeSqlite(sqlite3* inDatabase, const char* inSql, int inRuns) {
    return Time(inRuns, [&] {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(inDatabase, inSql, -1, &statement, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(inDatabase));
            std::exit(EXIT_FAILURE);
        }
        sqlite3_finalize(statement);
    });
}

void CompareWithSqlite() {
    constexpr int kRuns = 20'000;
    sqlite3* database = nullptr;
    sqlite3_open(":memory:", &database);
    sqlite3_exec(database, "CREATE TABLE person (id INTEGER, name TEXT, score REAL)", nullptr, nullptr,
                 nullptr);
    for (const char* sql : {"INSERT INTO person (id, name, score) VALUES (17, 'Ada Lovelace', 99.5)",
                            "SELECT id, name FROM person WHERE score > 50 AND id <> ? ORDER BY name"}) {
        const double ours = TimeQuillfern(sql, kRuns);
        const double theirs = TimeSqlite(database, sql, kRuns);
        std::printf("%.6s: %.2f us, SQLite %.2f us, ratio %.2f\n", sql, ours, theirs, ours / theirs);
    }
    sqlite3_close(database);
}

void ShowGrowth() {
    for (const int rows : {1'000, 10'000, 100'000}) {
        std::string sql = "INSERT INTO t VALUES (0, 'a')";
        for (int row = 1; row < rows; ++row) {
            sql += ", (1, 'a')";
        }
        std::printf("%6d rows: %.3f us a row\n", rows, TimeQuillfern(sql, 3) / rows);
    }
    for (const int depth : {25, 100, 400}) {
        const std::string sql =
            "DELETE FROM t WHERE " + std::string(depth, '(') + "a = 1" + std::string(depth, ')');
        std::printf("%6d levels: %.3f us a level\n", depth, TimeQuillfern(sql, 200) / depth);
    }
}

}  // namespace

int main() {
    CompareWithSqlite();
    ShowGrowth();
}
