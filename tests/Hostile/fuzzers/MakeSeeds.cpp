// Usage: make_seeds SQL_FOLDER DATABASE_FOLDER DUMP_FOLDER CASE_FILE...
// Turns SQL case files into the first inputs of the three fuzzers. A seed that takes its fuzzer more than a
// second is left out: the fuzzer would only report it as slow, and search nothing near it.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <type_traits>

#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"
#include "tests/sql/runner/CaseFile.h"

namespace ork::test {
namespace {

constexpr std::size_t kRecordsInSeed = 5;
constexpr std::size_t kLongestSetUp = 1500;

std::string LineOf(const CaseRecord& inRecord) {
    std::string line = inRecord.sql;
    std::ranges::replace(line, '\n', ' ');
    return line + '\n';
}

/// The first of the statements that succeed, which make and fill the tables of the file.
std::string SetUpOf(std::span<const CaseRecord> inRecords) {
    std::string lines;
    for (const CaseRecord& record : inRecords) {
        const bool succeeds = record.Word(0) == "statement" && record.Word(1) != "error";
        if (succeeds && lines.size() + record.sql.size() < kLongestSetUp) {
            lines += LineOf(record);
        }
    }
    return lines;
}

constexpr std::chrono::seconds kSlowestSeed{1};

/// A target that answers a bool answers whether the seed is worth keeping.
template <class Target>
void Save(const std::filesystem::path& inFolder, const std::string& inSeed, Target inTarget) {
    const auto start = std::chrono::steady_clock::now();
    if constexpr (std::is_same_v<decltype(inTarget(inSeed)), bool>) {
        if (!inTarget(inSeed)) {
            std::cerr << "left out a seed of " << inFolder.filename().string()
                      << " past the cap on records\n";
            return;
        }
    } else {
        inTarget(inSeed);
    }
    if (std::chrono::steady_clock::now() - start > kSlowestSeed) {
        std::cerr << "left out a slow seed of " << inFolder.filename().string() << '\n';
        return;
    }
    std::ofstream(inFolder / std::to_string(std::hash<std::string>()(inSeed)), std::ios::binary) << inSeed;
}

/// Times the seeds as the fuzzer runs them.
void SaveSqlSeeds(std::span<const CaseRecord> inRecords, const std::filesystem::path& inFolder,
                  HostileSqlRunner& ioRunner) {
    for (std::size_t first = 0; first < inRecords.size(); first += kRecordsInSeed) {
        std::string seed = SetUpOf(inRecords.first(first));
        for (std::size_t i = first; i < std::min(first + kRecordsInSeed, inRecords.size()); ++i) {
            seed += LineOf(inRecords[i]);
        }
        // The records of a seed whose set-up fills its tables past the runner's cap never run, and such a
        // seed and what the fuzzer makes of it cost more than any other: one of a hundred thousand rows took
        // a third of the search's time.
        Save(inFolder, seed, [&](std::string_view inSeed) {
            ioRunner.Run(inSeed);
            return ioRunner.get_RanEveryLine();
        });
    }
}

}  // namespace
}  // namespace ork::test

int main(int inCount, char** inArguments) {
    using namespace ork::test;
    constexpr int kFirstCaseFile = 4;
    if (inCount <= kFirstCaseFile) {
        std::cerr << "usage: make_seeds SQL_FOLDER DATABASE_FOLDER DUMP_FOLDER CASE_FILE...\n";
        return EXIT_FAILURE;
    }
    ork::QuillfernInit(kFuzzCacheSize);
    auto runner = std::make_unique<HostileSqlRunner>();
    for (const char* path : std::span(inArguments + kFirstCaseFile, inArguments + inCount)) {
        std::ifstream file(path);
        const std::vector<CaseRecord> records = ReadCaseFile(file);
        SaveSqlSeeds(records, inArguments[1], *runner);
        Save(inArguments[2], MakePackedDatabase(SetUpOf(records)), OpenHostileDatabase);
        if (const std::string dump = MakeDump(SetUpOf(records)); !dump.empty()) {
            Save(inArguments[3], dump, LoadHostileDump);
        }
    }
    runner.reset();
    ork::QuillfernShutDown();
}
