// The dump set: one table of many rows of five types, a tenth of each column but the first NULL, written as a
// text that rebuilds the database and read back into a new one, against the shell of SQLite doing the same
// with its own script form, and beside them the column store's export and import of a database; and the same
// table written as delimited text and as JSON, and delimited text read into a table, against the shell and
// the column store.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/Sql/Steps.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kBatchSize = 500;
constexpr char kCreateItems[] =
    "CREATE TABLE items (id INTEGER, name VARCHAR(32), price DOUBLE, day DATE, remark TEXT)";
constexpr char kCheckItems[] =
    "SELECT COUNT(*), SUM(id), SUM(price), COUNT(name), COUNT(day), COUNT(remark) FROM items";

/// The values of a row, or NULL where the row's number picks the column.
std::string MakeRow(int inID) {
    char row[256];
    const int blank = inID % 10;
    char name[48] = "NULL";
    char price[32] = "NULL";
    char day[32] = "NULL";
    char remark[128] = "NULL";
    if (blank != 1) {
        std::snprintf(name, sizeof name, "'item %d'", inID * 7 % 100'003);
    }
    if (blank != 2) {
        std::snprintf(price, sizeof price, "%d.%02d", inID * 37 % 10'000, inID % 100);
    }
    if (blank != 3) {
        std::snprintf(day, sizeof day, "'%04d-%02d-%02d'", 1990 + inID % 35, 1 + inID % 12, 1 + inID % 28);
    }
    if (blank != 4) {
        std::snprintf(remark, sizeof remark, "'a remark, \"quoted\" %d, and more, to the end of line %d'",
                      inID * 13 % 1'000'003, inID);
    }
    std::snprintf(row, sizeof row, "(%d, %s, %s, %s, %s)", inID, name, price, day, remark);
    return row;
}

std::filesystem::path WriteSharedCsv(int inRows);

/// The column store reads the same rows from delimited text, its own road for them.
Answer Load(Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
    if (ioEngine.get_IsColumnStore()) {
        const fs::path file = WriteSharedCsv(inData.get_OrderCount());
        ioEngine.Execute(kCreateItems);
        ioWatch.Time([&] { ioEngine.ImportCsv(file, "items"); });
        fs::remove(file);
        return ioEngine.Query(kCheckItems);
    }
    ioEngine.Begin();
    ioEngine.Execute(kCreateItems);
    for (int id = 1; id <= inData.get_OrderCount(); id += kBatchSize) {
        std::string insert = "INSERT INTO items VALUES ";
        for (int row = id; row < std::min(id + kBatchSize, inData.get_OrderCount() + 1); ++row) {
            insert += (row == id ? "" : ", ") + MakeRow(row);
        }
        ioWatch.Time([&] { ioEngine.Execute(insert); });
    }
    ioWatch.Time([&] { ioEngine.Commit(); });
    return ioEngine.Query(kCheckItems);
}

/// A folder for each engine's dump, which the load after the dump reads. Both sides of the column store write
/// the same export into theirs in turn, so it stays there until the next dump.
fs::path DumpFolder(const Engine& inEngine) {
    return fs::temp_directory_path() / (inEngine.get_IsOurs()          ? "bench-dump-ours"
                                        : inEngine.get_IsColumnStore() ? "bench-dump-columns"
                                                                       : "bench-dump-theirs");
}

/// The column store's export is a folder of its own.
fs::path DumpFile(const Engine& inEngine) {
    return DumpFolder(inEngine) / (inEngine.get_IsOurs()          ? "dump.xml"
                                   : inEngine.get_IsColumnStore() ? "export"
                                                                  : "dump.sql");
}

Answer Dump(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    fs::remove_all(DumpFolder(ioEngine));
    fs::create_directories(DumpFolder(ioEngine));
    ioWatch.Time([&] { ioEngine.DumpText(DumpFile(ioEngine)); });
    return ioEngine.Query(kCheckItems);
}

/// Into a new database, which the check reads.
Answer LoadDump(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    const fs::path folder = DumpFolder(ioEngine) / "loaded";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / (ioEngine.get_IsOurs() ? "loaded.zdb" : "loaded.db");
    ioWatch.Time([&] { ioEngine.LoadText(DumpFile(ioEngine), target); });
    const Answer answer = ioEngine.QueryFile(target, kCheckItems);
    if (ioEngine.get_IsColumnStore()) {
        fs::remove_all(folder);
    } else {
        fs::remove_all(DumpFolder(ioEngine));
    }
    return answer;
}

fs::path ScriptFile(const Engine& inEngine) {
    return DumpFolder(inEngine) / "script.sql";
}

/// Each engine's script of SQL: ours in its default encoding, the shell's .dump.
Answer DumpScript(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    fs::remove_all(DumpFolder(ioEngine));
    fs::create_directories(DumpFolder(ioEngine));
    ioWatch.Time([&] { ioEngine.DumpScript(ScriptFile(ioEngine)); });
    return ioEngine.Query(kCheckItems);
}

Answer LoadScript(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    const fs::path folder = DumpFolder(ioEngine) / "reloaded";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / (ioEngine.get_IsOurs() ? "reloaded.zdb" : "reloaded.db");
    ioWatch.Time([&] { ioEngine.LoadScript(ScriptFile(ioEngine), target); });
    const Answer answer = ioEngine.QueryFile(target, kCheckItems);
    fs::remove_all(DumpFolder(ioEngine));
    return answer;
}

/// The lines of a file.
std::int64_t CountLines(const fs::path& inFile) {
    std::ifstream file(inFile, std::ios::binary);
    std::int64_t count = 0;
    for (std::string line; std::getline(file, line);) {
        ++count;
    }
    return count;
}

Answer ExportCsv(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    fs::remove_all(DumpFolder(ioEngine));
    fs::create_directories(DumpFolder(ioEngine));
    const fs::path file = DumpFolder(ioEngine) / "items.csv";
    ioWatch.Time([&] { ioEngine.ExportCsv(file); });
    Answer answer;
    answer.AddInteger(CountLines(file));
    fs::remove_all(DumpFolder(ioEngine));
    return answer;
}

/// The file that every engine imports, holding the rows of the load: texts quoted with their quotes doubled,
/// NULL as nothing, and no text empty, since one of the engines reads an empty field as an empty text.
fs::path WriteSharedCsv(int inRows) {
    const fs::path file = fs::temp_directory_path() / "bench-items.csv";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string line;
    for (int id = 1; id <= inRows; ++id) {
        const int blank = id % 10;
        line = std::to_string(id) + ",";
        if (blank != 1) {
            line += "\"item " + std::to_string(id * 7 % 100'003) + "\"";
        }
        line += ",";
        if (blank != 2) {
            char price[32];
            std::snprintf(price, sizeof price, "%d.%02d", id * 37 % 10'000, id % 100);
            line += price;
        }
        line += ",";
        if (blank != 3) {
            char day[32];
            std::snprintf(day, sizeof day, "%04d-%02d-%02d", 1990 + id % 35, 1 + id % 12, 1 + id % 28);
            line += day;
        }
        line += ",";
        if (blank != 4) {
            line += "\"a remark, \"\"quoted\"\" " + std::to_string(id * 13 % 1'000'003) +
                    ", and more, to the end of line " + std::to_string(id) + "\"";
        }
        line += "\n";
        out << line;
    }
    return file;
}

/// Blind to the difference between NULL and an empty text, which is all that the engines' reading differs in.
constexpr char kCheckImported[] =
    "SELECT COUNT(*), SUM(id), SUM(price), SUM(LENGTH(name)), SUM(LENGTH(remark)) FROM imported";

Answer ImportCsv(Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
    const fs::path file = WriteSharedCsv(inData.get_OrderCount());
    ioEngine.Execute(
        "CREATE TABLE imported (id INTEGER, name VARCHAR(32), price DOUBLE, day DATE, remark TEXT)");
    ioWatch.Time([&] { ioEngine.ImportCsv(file, "imported"); });
    const Answer answer = ioEngine.Query(kCheckImported);
    ioEngine.Execute("DROP TABLE imported");
    fs::remove(file);
    return answer;
}

/// The whole table as one JSON text, which each engine makes by its own road.
Answer ForJson(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    fs::remove_all(DumpFolder(ioEngine));
    fs::create_directories(DumpFolder(ioEngine));
    std::uint64_t length = 0;
    ioWatch.Time([&] { length = ioEngine.MakeJson(DumpFolder(ioEngine) / "items.json"); });
    fs::remove_all(DumpFolder(ioEngine));
    if (length == 0) {
        throw std::runtime_error("no JSON was made");
    }
    return ioEngine.Query(kCheckItems);
}

}  // namespace

std::span<const Step> GetDumpSteps() {
    using enum EStepKind;
    static const Step sSteps[] = {
        {"dump-load", kLoad, 2.0, Load},         {"dump-xml", kChange, 0.6, Dump},
        {"load-xml", kChange, 0.6, LoadDump},    {"dump", kChange, 0.5, DumpScript},
        {"reload", kChange, 1.0, LoadScript},    {"export-csv", kChange, 1.0, ExportCsv},
        {"import-csv", kChange, 1.0, ImportCsv}, {"for-json", kChange, 2.0, ForJson},
    };
    return sSteps;
}

}  // namespace bench
