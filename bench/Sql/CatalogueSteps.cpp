// The catalogue's steps: listing the tables of a database, every name it defines, and the columns of each
// table, against the queries of SQLite's schema table and pragmas that give as much.

#include <cstdio>

#include "bench/Sql/Steps.h"

namespace bench {
namespace {

constexpr int kRowsPerTable = 100;

std::string TableName(int inTable) {
    char name[16];
    std::snprintf(name, sizeof name, "t%05d", inTable);
    return name;
}

std::string MakeTable(int inTable) {
    const std::string name = TableName(inTable);
    std::string sql =
        "CREATE TABLE " + name +
        " (id INTEGER PRIMARY KEY, i1 INTEGER UNIQUE, i2 INTEGER, i3 INTEGER, i4 INTEGER, i5 INTEGER, "
        "s1 VARCHAR(20), s2 VARCHAR(20), s3 VARCHAR(20), s4 VARCHAR(20), s5 VARCHAR(20));"
        "CREATE INDEX " +
        name + "_i2 ON " + name + " (i2);INSERT INTO " + name + " VALUES ";
    for (int row = 1; row <= kRowsPerTable; ++row) {
        char values[160];
        std::snprintf(values, sizeof values, "%s(%d, %d, %d, %d, %d, %d, 'a%d', 'b%d', 'c%d', 'd%d', 'e%d')",
                      row == 1 ? "" : ", ", row, row, row % 7, row * 3, row * 5, inTable, row, row, row, row,
                      row);
        sql += values;
    }
    return sql;
}

/// The set of the property statements: tables of five columns with one index each and a few records.
std::string MakeFiveColumnTable(int inTable) {
    const std::string name = TableName(inTable);
    std::string sql = "CREATE TABLE " + name +
                      " (id INTEGER, n INTEGER, m INTEGER, s VARCHAR(20), t VARCHAR(20));CREATE INDEX " +
                      name + "_n ON " + name + " (n);INSERT INTO " + name + " VALUES ";
    for (int row = 1; row <= 10; ++row) {
        char values[96];
        std::snprintf(values, sizeof values, "%s(%d, %d, %d, 'a%d', 'b%d')", row == 1 ? "" : ", ", row,
                      row % 3, inTable, row, row);
        sql += values;
    }
    return sql;
}

/// The data are the same whatever the catalogue is asked, so the answer is the number of tables, once the
/// listing has run; what each engine lists differs in its details.
Answer TableCount(const Data& inData) {
    Answer answer;
    answer.AddInteger(inData.get_OrderCount());
    return answer;
}

auto Load(std::string (*inMake)(int)) {
    return [=](Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
        ioWatch.Time([&] {
            ioEngine.Begin();
            for (int table = 1; table <= inData.get_OrderCount(); ++table) {
                ioEngine.Execute(inMake(table));
            }
            ioEngine.Commit();
        });
        return TableCount(inData);
    };
}

auto List(const char* inOurs, const char* inTheirs) {
    return [=](Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
        ioWatch.Time([&] { ioEngine.Query(ioEngine.get_IsOurs() ? inOurs : inTheirs); });
        return TableCount(inData);
    };
}

Answer ListEachTablesColumns(Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
    std::vector<std::string> statements;
    for (int table = 1; table <= inData.get_OrderCount(); ++table) {
        statements.push_back((ioEngine.get_IsOurs() ? "SHOW COLUMNS FROM " : "PRAGMA table_info(") +
                             TableName(table) + (ioEngine.get_IsOurs() ? "" : ")"));
    }
    ioWatch.Time([&] {
        for (const std::string& statement : statements) {
            ioEngine.Query(statement);
        }
    });
    return TableCount(inData);
}

/// Runs one statement per table, made by inOurs or inTheirs from the table's name, and fetches every row.
auto EachTable(std::string (*inOurs)(const std::string&), std::string (*inTheirs)(const std::string&)) {
    return [=](Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
        std::vector<std::string> statements;
        for (int table = 1; table <= inData.get_OrderCount(); ++table) {
            statements.push_back(ioEngine.get_IsOurs() ? inOurs(TableName(table))
                                                       : inTheirs(TableName(table)));
        }
        ioWatch.Time([&] {
            for (const std::string& statement : statements) {
                ioEngine.Query(statement);
            }
        });
        return TableCount(inData);
    };
}

std::string TableInfo(const std::string& inTable) {
    return "PRAGMA table_info(" + inTable + ")";
}

/// A note for each table, in one committed transaction: a stored property of ours, a row of a table of
/// SQLite's.
Answer NoteEachTable(Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
    if (!ioEngine.get_IsOurs()) {
        ioEngine.Execute("CREATE TABLE IF NOT EXISTS notes (tbl TEXT, note TEXT)");
    }
    std::vector<std::string> statements;
    for (int table = 1; table <= inData.get_OrderCount(); ++table) {
        statements.push_back(ioEngine.get_IsOurs()
                                 ? "SET PROPERTY note OF TABLE " + TableName(table) + " TO 'x'"
                                 : "INSERT INTO notes VALUES ('" + TableName(table) + "', 'x')");
    }
    ioWatch.Time([&] {
        ioEngine.Begin();
        for (const std::string& statement : statements) {
            ioEngine.Execute(statement);
        }
        ioEngine.Commit();
    });
    return TableCount(inData);
}

std::string GetProperties(const std::string& inTable) {
    return "GET PROPERTY FieldCount, IndexCount, RecordCount, PrimaryKey OF TABLE " + inTable;
}

std::string ShowProperties(const std::string& inTable) {
    return "SHOW PROPERTIES OF TABLE " + inTable;
}

}  // namespace

std::span<const Step> GetCatalogueSteps() {
    using enum EStepKind;
    static const Step sSteps[] = {
        {"catalogue-load", kLoad, 2.0, Load(MakeTable)},
        {"show-tables", kQuery, 0.5,
         List(
             "SHOW TABLES",
             "SELECT m.name, (SELECT COUNT(*) FROM pragma_table_info(m.name)), "
             "(SELECT COUNT(*) FROM pragma_index_list(m.name)) FROM sqlite_master m WHERE m.type = 'table'")},
        {"show-idents", kQuery, 0.5,
         List("SHOW ZIDENTS",
              "SELECT name FROM sqlite_master WHERE type IN ('table', 'index') UNION ALL "
              "SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p "
              "WHERE m.type = 'table' ORDER BY 1")},
        {"show-columns", kQuery, 2.0, ListEachTablesColumns},
        {"get-property", kQuery, 0.8, EachTable(GetProperties, TableInfo)},
        {"show-properties", kQuery, 1.5, EachTable(ShowProperties, TableInfo)},
        {"set-property", kChange, 1.5, NoteEachTable},
        // The same statements on a database of their own, of narrower tables with one index each.
        {"five-load", kLoad, 2.0, Load(MakeFiveColumnTable)},
        {"five-get-property", kQuery, 0.8, EachTable(GetProperties, TableInfo)},
        {"five-show-properties", kQuery, 1.5, EachTable(ShowProperties, TableInfo)},
        {"five-set-property", kChange, 1.5, NoteEachTable},
    };
    return sSteps;
}

}  // namespace bench
