// Times Quillfern against SQLite and, given its library, against the column store on one thread and on all,
// through their public interfaces, and checks that their answers agree.
// Every step runs in a new process that opens the database, so nothing is warm but the system's file cache.
// With --cold, not even that. With --ours, only Quillfern runs, to time how its steps grow with the rows.
// With --bridge, the first side is an SQLite file read through the kernel's SQLite objects.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <sched.h>

#include "bench/Sql/Steps.h"
#include "tests/Support/TempFolder.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: bench_Sql [--runs=N] [--cold] [--ours] [--bridge] [--catalogue] [--dumps] [--duckdb=LIBRARY] "
    "[--no-sqlite] [ROWS] [STEP]...\n"
    "With --catalogue, ROWS is the number of tables, 1000 unless given; with --dumps, the steps are those of "
    "the dump.\nsteps:";
constexpr std::string_view kRunsOption = "--runs=";
constexpr std::string_view kColdOption = "--cold";
constexpr std::string_view kOursOption = "--ours";
constexpr std::string_view kBridgeOption = "--bridge";
constexpr std::string_view kCatalogueOption = "--catalogue";
constexpr std::string_view kDumpsOption = "--dumps";
constexpr std::string_view kDuckdbOption = "--duckdb=";
constexpr std::string_view kNoSqliteOption = "--no-sqlite";
constexpr char kStartUp[] = "start-up";
constexpr double kFirstRunTarget = 1.0;
constexpr double kStartUpTarget = 5.0;

struct Options {
    int rows = 1'000'000;
    int runs = 5;
    bool isCold = false;                  ///< Whether each step finds its database on the disk alone.
    bool isOursOnly = false;              ///< Whether SQLite sits out, so that nothing is compared.
    bool isBridge = false;                ///< Whether our side is SQLite through the kernel's SQLite objects.
    bool isCatalogue = false;             ///< Whether the rows are tables, and the steps list them.
    bool isDumps = false;                 ///< Whether the steps are those of the dump.
    bool isSqlite = true;                 ///< Whether SQLite runs, unless --ours.
    std::string duckdb;                   ///< The column store's library, or empty if it sits out.
    std::vector<std::string_view> steps;  ///< Empty for all.

    bool Wants(std::string_view inStep) const { return steps.empty() || std::ranges::count(steps, inStep); }
};

/// The cores that the benchmark may use, which taskset may have narrowed.
unsigned CountCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

struct Contender {
    const char* name;
    std::unique_ptr<Engine> (*open)(const fs::path&);
    const char* shell;  ///< Null for an engine without a shell here.
    bool isColumnStore = false;
};

constexpr std::array kContenders = {
    Contender{"quillfern", OpenQuillfern, QUILLFERN_SHELL}, Contender{"sqlite", OpenSqlite, "sqlite3"},
    Contender{"duckdb-1", [](const fs::path& inFile) { return OpenDuckdb(inFile, 1); }, nullptr, true},
    Contender{"duckdb-all", [](const fs::path& inFile) { return OpenDuckdb(inFile, CountCores()); }, nullptr,
              true}};
constexpr std::size_t kSqliteSide = 1;
constexpr std::size_t kOneThreadSide = 2;
constexpr std::size_t kAllThreadsSide = 3;
constexpr Contender kBridge{"bridge", OpenBridge, QUILLFERN_SHELL};

/// What the column store lacks.
constexpr std::array<std::string_view, 2> kRowStoreSteps = {"insert-trigger", "update-trigger"};
/// Of the dump set, what the column store runs: its export of a database stands beside the others' dumps, but
/// it has no script of SQL.
constexpr std::array<std::string_view, 6> kColumnStoreDumpSteps = {"dump-load",  "dump-xml",   "load-xml",
                                                                   "export-csv", "import-csv", "for-json"};
/// The column store plans each statement anew, which makes these slow enough to run once a set.
constexpr std::array<std::string_view, 2> kOnceASetSteps = {"lookups", "load-text"};
/// Of the order set, what an SQLite file through the bridge cannot do: it writes no script of SQL.
constexpr std::array<std::string_view, 2> kScriptSteps = {"dump", "reload"};

/// One for each contender, ours first.
template <class T>
using Both = std::array<T, kContenders.size()>;
using Samples = Both<std::vector<Duration>>;

struct Outcome {
    Answer answer;
    Duration first;
    Duration again;
};

struct Record {
    Samples first;
    Samples again;
    Both<double> peakMemory{};
};

std::optional<Options> ParseOptions(std::span<char*> inWords) {
    Options options;
    // The set of steps decides which names are steps, and what the number of rows counts.
    if (std::ranges::count(inWords, kCatalogueOption)) {
        UseCatalogueSteps();
        options.rows = 1'000;
        options.isCatalogue = true;
    } else if (std::ranges::count(inWords, kDumpsOption)) {
        UseDumpSteps();
        options.isDumps = true;
    } else if (std::ranges::count(inWords, kBridgeOption)) {
        UseSqliteFileSteps();
    }
    for (const std::string_view word : inWords) {
        if (word == kCatalogueOption || word == kDumpsOption) {
            continue;
        }
        if (word.starts_with(kRunsOption)) {
            options.runs = std::atoi(word.substr(kRunsOption.size()).data());
        } else if (word == kColdOption) {
            options.isCold = true;
        } else if (word == kOursOption) {
            options.isOursOnly = true;
        } else if (word == kBridgeOption) {
            options.isBridge = true;
        } else if (word == kNoSqliteOption) {
            options.isSqlite = false;
        } else if (word.starts_with(kDuckdbOption)) {
            options.duckdb = word.substr(kDuckdbOption.size());
        } else if (word == kStartUp || std::ranges::count(GetSteps(), word, &Step::name)) {
            options.steps.push_back(word);
        } else if ((options.rows = std::atoi(word.data())) <= 0) {
            return std::nullopt;
        }
    }
    return options.runs > 0 ? std::optional(options) : std::nullopt;
}

/// The cells of a line for SQLite against ours, and after them those of the column store.
/// A target of NaN is no bar.
void PrintTimes(const std::string& inName, const Samples& inSamples, double inTarget) {
    const Duration ours = Median(inSamples.front());
    char target[16] = "-";
    if (!std::isnan(inTarget)) {
        std::snprintf(target, sizeof target, "%.2f", inTarget);
    }
    if (inSamples[kSqliteSide].empty()) {
        std::printf("| %-21s | %9.1f | %9s | %5s | %6s | %-4s | %9s |", inName.c_str(), ours.wall * 1000, "-",
                    "-", target, "-", "-");
    } else {
        const Duration theirs = Median(inSamples[kSqliteSide]);
        const double ratio = ours.wall / theirs.wall;
        const char* met = std::isnan(inTarget) ? "-" : ratio <= inTarget ? "yes" : "NO";
        std::printf("| %-21s | %9.1f | %9.1f | %5.2f | %6s | %-4s | %9.2f |", inName.c_str(),
                    ours.wall * 1000, theirs.wall * 1000, ratio, target, met,
                    ours.processor / theirs.processor);
    }
    for (const std::size_t side : {kOneThreadSide, kAllThreadsSide}) {
        if (inSamples[side].empty()) {
            std::printf(" %9s | %5s |", "-", "-");
        } else {
            const Duration theirs = Median(inSamples[side]);
            std::printf(" %9.1f | %5.2f |", theirs.wall * 1000, ours.wall / theirs.wall);
        }
    }
    if (inSamples[kAllThreadsSide].empty()) {
        std::printf(" %5s |", "-");
    } else {
        const Duration theirs = Median(inSamples[kAllThreadsSide]);
        std::printf(" %5.1f |", theirs.processor / theirs.wall);
    }
}

class Benchmark {
public:
    explicit Benchmark(const Options& inOptions) : mOptions(inOptions), mData(inOptions.rows) {
        // The steps' copies, dumps and scratch files go into the run's own folder, which the steps' processes
        // inherit: benchmarks that run side by side would otherwise clear each other's fixed folders of the
        // system's temporary folder in the middle of a step.
        ::setenv("TMPDIR", mFolder.PathOf().c_str(), 1);
    }

    void RunRound() {
        for (std::size_t index = 0; index < GetSteps().size(); ++index) {
            const Step& step = GetSteps()[index];
            if (mOptions.Wants(step.name) || IsNeededByOthers(step)) {
                RunStep(step, mRecords[index]);
            }
        }
        if (mOptions.Wants(kStartUp)) {
            TimeStartUps();
        }
        ++mRound;
    }

    void Print() const {
        std::printf("%d %s, medians of %d runs%s%s; %s.\n\n", mOptions.rows,
                    mOptions.isCatalogue ? "tables" : "orders", mOptions.runs,
                    mOptions.isCold ? ", each step reading from the disk" : "",
                    mOptions.isBridge ? ", ours through the SQLite bridge" : "",
                    mOptions.isOursOnly ? "no other engine ran" : "the answers agree");
        std::printf(
            "| step                  |  ours, ms | SQLite, ms| ratio | target | met  | CPU ratio | DuckDB 1, "
            "ms "
            "| ratio | DuckDB %2u, ms | ratio | cores | MiB (SQLite, DuckDB 1, %u) |\n"
            "|-----------------------|----------:|----------:|------:|-------:|------|----------:|-----------"
            "--:"
            "|------:|--------------:|------:|------:|---------------------------:|\n",
            CountCores(), CountCores());
        for (std::size_t index = 0; index < GetSteps().size(); ++index) {
            if (mOptions.Wants(GetSteps()[index].name) && !mRecords[index].first.front().empty()) {
                PrintStep(GetSteps()[index], mRecords[index], mOptions.isBridge);
            }
        }
        if (mOptions.Wants(kStartUp)) {
            PrintTimes(kStartUp, mStartUps, kStartUpTarget);
            std::puts("                            |");
        }
    }

private:
    const Contender& SideOf(std::size_t inSide) const {
        return inSide == 0 && mOptions.isBridge ? kBridge : kContenders[inSide];
    }

    fs::path FileOf(std::size_t inSide) const {
        return fs::path(mFolder.PathOf(SideOf(inSide).name)) /
               (inSide == 0 && mOptions.isBridge ? "bench.sqlite" : "bench.zdb");
    }

    bool IsRunning(std::size_t inSide) const {
        if (inSide == 0) {
            return true;
        }
        if (mOptions.isOursOnly) {
            return false;
        }
        return inSide == kSqliteSide ? mOptions.isSqlite : IsDuckdbLoaded() && !mOptions.isCatalogue;
    }

    /// A start takes a few milliseconds, and single starts spread by more than that, so each round starts
    /// every shell a few times, the shells taking turns to go first. Each is first read as an installed
    /// program is held, so that a shell just linked is not timed from the pieces that the linker left in the
    /// cache.
    void TimeStartUps() {
        constexpr int kStartsARound = 5;
        std::vector<std::size_t> sides;
        for (std::size_t side = 0; side < kContenders.size(); ++side) {
            if (IsRunning(side) && SideOf(side).shell) {
                sides.push_back(side);
            }
        }
        if (mRound == 0) {
            for (const std::size_t side : sides) {
                ReadProgramAsInstalled(SideOf(side).shell);
            }
        }
        if (mRound % 2 != 0) {
            std::ranges::reverse(sides);
        }
        for (int start = 0; start < kStartsARound; ++start) {
            for (const std::size_t side : sides) {
                mStartUps[side].push_back(TimeProgram({SideOf(side).shell, FileOf(side), "SELECT 1"}));
            }
            std::ranges::reverse(sides);
        }
    }

    /// Whether the side runs the step in this round.
    bool Runs(std::size_t inSide, const Step& inStep) const {
        if (!IsRunning(inSide)) {
            return false;
        }
        // Neither side runs what the bridge cannot, so that no answer is held against a missing one.
        if (mOptions.isBridge && !mOptions.isDumps && std::ranges::count(kScriptSteps, inStep.name)) {
            return false;
        }
        if (!SideOf(inSide).isColumnStore) {
            return true;
        }
        if (mOptions.isDumps) {
            return std::ranges::count(kColumnStoreDumpSteps, inStep.name) != 0;
        }
        if (IsSqliteFileStep(inStep)) {
            return false;
        }
        // A set runs the first load each round, so a load that is left out leaves the same rows.
        return !std::ranges::count(kRowStoreSteps, inStep.name) &&
               (mRound == 0 || !std::ranges::count(kOnceASetSteps, inStep.name));
    }

    /// Whether a step that was not asked for must run to give the others their database.
    bool IsNeededByOthers(const Step& inStep) const {
        if (&inStep == &GetSteps().front()) {
            return mLastWrite != EStepKind::kIndex || mOptions.Wants("create-index");
        }
        return inStep.kind == EStepKind::kIndex && mLastWrite == EStepKind::kLoad;
    }

    void RunStep(const Step& inStep, Record& ioRecord) {
        Both<Outcome> outcomes;
        for (std::size_t side = 0; side < kContenders.size(); ++side) {
            if (!Runs(side, inStep)) {
                continue;
            }
            if (mOptions.isCold && inStep.kind != EStepKind::kLoad) {
                DropFromSystemCache(FileOf(side).parent_path());
            }
            Outcome& outcome = outcomes[side];
            const double memory = RunInNewProcess(side == 0 ? inStep.name : SideOf(side).name,
                                                  std::as_writable_bytes(std::span(&outcome, 1)),
                                                  [&] { outcome = Measure(inStep, side); });
            ioRecord.first[side].push_back(outcome.first);
            ioRecord.again[side].push_back(outcome.again);
            ioRecord.peakMemory[side] = std::max(ioRecord.peakMemory[side], memory);
        }
        for (std::size_t side = 1; side < kContenders.size(); ++side) {
            if (Runs(side, inStep) && outcomes[side].answer != outcomes.front().answer) {
                throw std::runtime_error(std::string(SideOf(side).name) + " disagrees with ours on " +
                                         inStep.name);
            }
        }
        if (inStep.kind != EStepKind::kQuery) {
            mLastWrite = inStep.kind;
        }
    }

    Outcome Measure(const Step& inStep, std::size_t inSide) const {
        const fs::path file = FileOf(inSide);
        if (inStep.kind == EStepKind::kLoad) {
            fs::remove_all(file.parent_path());
            fs::create_directory(file.parent_path());
        }
        const auto engine = SideOf(inSide).open(file);
        Stopwatch first;
        Stopwatch again;
        const Answer answer = inStep.run(*engine, mData, first);
        if (inStep.kind == EStepKind::kQuery && inStep.run(*engine, mData, again) != answer) {
            throw std::runtime_error("the second run gave another answer");
        }
        return {answer, first.get_Total(), again.get_Total()};
    }

    /// With an SQLite file on our side, against the bridge's bars, the same for the first run of a query.
    static void PrintStep(const Step& inStep, const Record& inRecord, bool inIsBridge) {
        const bool isQuery = inStep.kind == EStepKind::kQuery;
        const double target = inIsBridge ? GetBridgeTarget(inStep) : inStep.target;
        PrintTimes(inStep.name, isQuery ? inRecord.again : inRecord.first, target);
        std::printf(" %5.0f", inRecord.peakMemory.front());
        for (std::size_t side = 1; side < kContenders.size(); ++side) {
            if (inRecord.first[side].empty()) {
                std::printf("%s%4s", side == 1 ? " (" : ", ", "-");
            } else {
                std::printf("%s%4.0f", side == 1 ? " (" : ", ", inRecord.peakMemory[side]);
            }
        }
        std::puts(") |");
        if (isQuery) {
            PrintTimes(inStep.name + std::string(", first"), inRecord.first,
                       inIsBridge ? target : kFirstRunTarget);
            std::puts("                            |");
        }
    }

    const Options mOptions;
    const Data mData;
    const ork::test::TempFolder mFolder;
    std::optional<EStepKind> mLastWrite;
    int mRound = 0;
    std::vector<Record> mRecords{GetSteps().size()};
    Samples mStartUps;
};

}  // namespace
}  // namespace bench

int main(int inCount, char** inWords) {
    const auto options = bench::ParseOptions(std::span(inWords, inCount).subspan(1));
    if (!options) {
        std::fputs(bench::kUsage, stderr);
        for (const bench::Step& step : bench::GetSteps()) {
            std::fprintf(stderr, " %s", step.name);
        }
        std::fprintf(stderr, " %s\n", bench::kStartUp);
        return EXIT_FAILURE;
    }
    try {
        if (!options->duckdb.empty() && !options->isOursOnly) {
            bench::LoadDuckdb(options->duckdb);
        }
        bench::Benchmark benchmark(*options);
        for (int run = 0; run < options->runs; ++run) {
            benchmark.RunRound();
        }
        benchmark.Print();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_Sql: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
