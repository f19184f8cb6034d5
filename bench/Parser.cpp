// Times the way from SQL text to a syntax tree against SQLite's sqlite3_prepare_v2, and shows that the time
// grows in proportion to a text's length and depth.
//
// Usage: bench_Parser
//        bench_Parser --statements [--runs=N] [--catalogue] [FILE...]
// The second form parses statements and builds their nodes, N times each (10 by default), without running
// them: the catalogue's statements on a thousand tables, the statements of SQL case files (FILE.test) and the
// lines of any other FILE, each a statement, as the SQL fuzzer's inputs are. A failing statement counts as
// well. It prints the time of one round; under callgrind, collect RunStatements alone.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <fstream>
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "ORK/publ/Kernel/ORK_Startup.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"
#include "ZSQL/Grammar/ZSQL_SyntaxParser.h"
#include "ZShared/Errors/Exception.h"
#include "tests/sql/runner/CaseFile.h"

namespace {

/// The best of several rounds, in microseconds for one run.
template <class Action>
double Time(int inRuns, Action inAction) {
    double best = std::numeric_limits<double>::max();
    // Other work on the machine can only lengthen a round, so the shortest of the seven comes
    // closest to the true cost. A round of 20,000 runs in 50,000 us counts as 2.5 us.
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
    // Made once outside the timed part and used again for all runs.
    ork::zsql::SyntaxParser parser;
    return Time(inRuns, [&] { parser.ParseStatements(inSql); });
}

double TimeSqlite(sqlite3* inDatabase, const char* inSql, int inRuns) {
    // Preparing and finalizing are timed together, as a statement left open would hold memory and
    // keep sqlite3_close from closing the database. A text that fails ends the program, since its
    // time would mean nothing.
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
    // SQLite looks up tables and columns while it prepares, so the table must exist. Our parser is
    // given the text alone.
    sqlite3_exec(database, "CREATE TABLE person (id INTEGER, name TEXT, score REAL)", nullptr, nullptr,
                 nullptr);
    for (const char* sql : {"INSERT INTO person (id, name, score) VALUES (17, 'Ada Lovelace', 99.5)",
                            "SELECT id, name FROM person WHERE score > 50 AND id <> ? ORDER BY name"}) {
        const double ours = TimeQuillfern(sql, kRuns);
        const double theirs = TimeSqlite(database, sql, kRuns);
        // The first six characters, INSERT or SELECT, serve as the label.
        std::printf("%.6s: %.2f us, SQLite %.2f us, ratio %.2f\n", sql, ours, theirs, ours / theirs);
    }
    sqlite3_close(database);
}

// The times are divided by the number of rows or levels, so growth in proportion shows as figures
// that stay about level from line to line, and anything steeper as figures that climb.
void ShowGrowth() {
    for (const int rows : {1'000, 10'000, 100'000}) {
        std::string sql = "INSERT INTO t VALUES (0, 'a')";
        // Starts at 1 because the text already holds the first row.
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

std::vector<ork::String> CatalogueStatements() {
    // Four statements for each table make 4,000 in all, on names from t00001 to t01000.
    constexpr int kTables = 1000;
    std::vector<ork::String> statements;
    for (int table = 1; table <= kTables; ++table) {
        char name[16];
        std::snprintf(name, sizeof name, "t%05d", table);
        const std::string tableName = name;
        for (const std::string& sql :
             {"SET PROPERTY note OF TABLE " + tableName + " TO 'x'",
              "GET PROPERTY FieldCount, IndexCount, RecordCount, PrimaryKey OF TABLE " + tableName,
              "SHOW PROPERTIES OF TABLE " + tableName, "SHOW COLUMNS FROM " + tableName}) {
            statements.emplace_back(sql);
        }
    }
    return statements;
}

void ReadStatements(const char* inPath, std::vector<ork::String>& ioStatements) {
    std::ifstream file(inPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", inPath);
        std::exit(EXIT_FAILURE);
    }
    // The ending of the path alone decides how the file is read.
    if (std::string_view(inPath).ends_with(".test")) {
        for (const ork::test::CaseRecord& record : ork::test::ReadCaseFile(file)) {
            if (!record.sql.empty()) {
                ioStatements.emplace_back(record.sql);
            }
        }
        return;
    }
    // An empty line is kept as a statement too, unlike a case record without SQL.
    for (std::string line; std::getline(file, line);) {
        ioStatements.emplace_back(line);
    }
}

/// Answers how many statements failed.
[[gnu::noinline]] std::size_t RunStatements(std::span<const ork::String> inStatements) {
    std::size_t failures = 0;
    for (const ork::String& statement : inStatements) {
        try {
            // The holder is a temporary, so it is destroyed before the next statement is parsed,
            // also when this one throws.
            ork::PoolObjectHolder<ork::zsql::SqlParser>()->ParseCommand(nullptr, statement);
        } catch (const ork::xException&) {
            ++failures;
        }
    }
    return failures;
}

int ParseAndBuild(std::span<char*> inArguments) {
    int runs = 10;
    std::vector<ork::String> statements;
    for (const std::string_view argument : inArguments) {
        if (argument.starts_with("--runs=")) {
            // The view covers a whole argument, so the text after the seven characters of the
            // switch still ends in the null that atoi needs.
            runs = std::atoi(argument.substr(7).data());
        } else if (argument == "--catalogue") {
            const std::vector<ork::String> catalogue = CatalogueStatements();
            statements.insert(statements.end(), catalogue.begin(), catalogue.end());
        } else {
            ReadStatements(argument.data(), statements);
        }
    }
    // The statements are gathered before this, so reading files is never part of the time.
    ork::QuillfernInit(0x1000000);
    // A first round outside the timing, so that what is set up on first use is not charged to the
    // rounds that count.
    std::size_t failures = RunStatements(statements);
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < runs; ++run) {
        // Assigned and not added, so the number printed is that of one round.
        failures = RunStatements(statements);
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    // Without statements the divisor is raised to 1, which avoids dividing by zero.
    std::printf("%zu statements, %zu failing: %.0f us a round, %.3f us a statement\n", statements.size(),
                failures, spent.count() / runs,
                spent.count() / runs / std::max<std::size_t>(statements.size(), 1));
    ork::QuillfernShutDown();
    return EXIT_SUCCESS;
}

}  // namespace

int main(int inCount, char** inArguments) {
    const std::span<char*> arguments(inArguments + 1, inArguments + inCount);
    // The switch is recognized only as the first argument; ParseAndBuild gets what follows it.
    if (!arguments.empty() && std::string_view(arguments.front()) == "--statements") {
        return ParseAndBuild(arguments.subspan(1));
    }
    CompareWithSqlite();
    ShowGrowth();
}
