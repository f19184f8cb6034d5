// The dump set: one table of many rows of five types, a tenth of each column but the first NULL, written as a
// text that rebuilds the database and read back into a new one, against the shell of SQLite doing the same
// with its own script form.

#include <cstdio>
#include <filesystem>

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

Answer Load(Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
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

/// A folder for each engine's dump, which the load after the dump reads.
fs::path DumpFolder(const Engine& inEngine) {
    return fs::temp_directory_path() / (inEngine.get_IsOurs() ? "bench-dump-ours" : "bench-dump-theirs");
}

fs::path DumpFile(const Engine& inEngine) {
    return DumpFolder(inEngine) / (inEngine.get_IsOurs() ? "dump.xml" : "dump.sql");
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
    fs::remove_all(DumpFolder(ioEngine));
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

}  // namespace

std::span<const Step> GetDumpSteps() {
    using enum EStepKind;
    static const Step sSteps[] = {
        {"dump-load", kLoad, 2.0, Load},      {"dump-xml", kChange, 0.6, Dump},
        {"load-xml", kChange, 0.6, LoadDump}, {"dump", kChange, 0.5, DumpScript},
        {"reload", kChange, 1.0, LoadScript},
    };
    return sSteps;
}

}  // namespace bench
