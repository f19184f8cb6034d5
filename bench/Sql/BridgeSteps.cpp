// The steps that only an SQLite file has, read through the bridge against SQLite's own interface and shell:
// a cursor that holds every row, the rows printed by each side's shell, the rows as JSON text, and the
// conversion into a native database against the shell's .dump read by ours. Each side's bars for the order
// steps too.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "bench/Sql/Steps.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr char kAllOrders[] = "SELECT * FROM orders";
constexpr char kCountOrders[] = "SELECT COUNT(*), SUM(id) FROM orders";
constexpr char kCheckConverted[] =
    "SELECT COUNT(*), SUM(id), SUM(customer), SUM(amount), MIN(status), MAX(note) FROM orders; "
    "SELECT COUNT(*), SUM(id), MIN(name), MAX(region) FROM customers";

/// What our shell prints of the native database's rows.
Answer CheckNative(const fs::path& inDatabase) {
    const std::string command =
        "'" QUILLFERN_SHELL "' " + ShellWord(inDatabase) + " " + ShellWord(std::string(kCheckConverted));
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> output(popen(command.c_str(), "r"), pclose);
    if (!output) {
        throw std::runtime_error("failed: " + command);
    }
    Answer answer;
    std::array<char, 4096> block;
    for (std::size_t count; (count = std::fread(block.data(), 1, block.size(), output.get())) != 0;) {
        answer.AddText(std::span<const char>(block.data(), count));
    }
    return answer;
}

Answer ReadWhole(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    Answer answer;
    ioWatch.Time([&] { answer = ioEngine.QueryWhole(kAllOrders); });
    return answer;
}

Answer Print(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    ioWatch.Time([&] { ioEngine.PrintRows(kAllOrders); });
    return ioEngine.Query(kCountOrders);
}

Answer Json(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    ioWatch.Time([&] { ioEngine.QueryAsJson(kAllOrders); });
    return ioEngine.Query(kCountOrders);
}

Answer Convert(Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
    const fs::path folder = fs::temp_directory_path() / "bench-convert";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "converted.zdb";
    ioWatch.Time([&] { ioEngine.ConvertToNative(target); });
    const Answer answer = CheckNative(target);
    fs::remove_all(folder);
    return answer;
}

constexpr double kNoBar = std::numeric_limits<double>::quiet_NaN();

}  // namespace

std::span<const Step> GetSqliteFileSteps() {
    using enum EStepKind;
    static const Step sSteps[] = {
        {"client-cursor", kQuery, 2.0, ReadWhole},
        {"print", kQuery, 1.2, Print},
        {"json", kQuery, 1.0, Json},
        {"convert", kChange, 0.15, Convert},
    };
    return sSteps;
}

bool IsSqliteFileStep(const Step& inStep) {
    return std::ranges::count(GetSqliteFileSteps(), std::string_view(inStep.name), &Step::name) != 0;
}

double GetBridgeTarget(const Step& inStep) {
    if (IsSqliteFileStep(inStep)) {
        return inStep.target;
    }
    const std::string_view name = inStep.name;
    if (name == "lookups") {
        return 1.5;
    }
    if (name == "backup") {
        return 1.2;
    }
    return inStep.kind == EStepKind::kQuery ? 1.25 : kNoBar;
}

}  // namespace bench
