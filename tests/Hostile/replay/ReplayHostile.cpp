// Usage: replay_hostile sql|database|dump|sqlite|journal|encrypted|import FILE...
// Runs each input as the fuzzer of that kind does, and prints the seconds that it took: SQL on one database
// in memory kept from one input to the next. A fuzzer built under the sanitizers is many times slower, so
// scripts/fuzz asks this program whether a slow input is slow here too.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"

namespace {

/// Made once the kernel has started, and gone before it stops.
std::unique_ptr<ork::test::HostileSqlRunner> gRunner;

void RunKeptSql(std::string_view inLines) {
    gRunner->Run(inLines);
}

}  // namespace

int main(int inCount, char** inArguments) {
    using namespace ork::test;
    constexpr int kFirstFile = 2;
    const std::string_view kind = inCount > 1 ? inArguments[1] : "";
    void (*target)(std::string_view) = kind == "sql"         ? RunKeptSql
                                       : kind == "database"  ? OpenHostileDatabase
                                       : kind == "dump"      ? LoadHostileDump
                                       : kind == "sqlite"    ? ConvertHostileSqlite
                                       : kind == "journal"   ? RecoverHostileDatabase
                                       : kind == "encrypted" ? OpenHostileEncryptedDatabase
                                       : kind == "import"    ? ImportHostileText
                                                             : nullptr;
    if (inCount <= kFirstFile || !target) {
        std::fprintf(stderr,
                     "usage: replay_hostile sql|database|dump|sqlite|journal|encrypted|import FILE...\n");
        return EXIT_FAILURE;
    }
    ork::QuillfernInit(kFuzzCacheSize);
    if (target == RunKeptSql) {
        gRunner = std::make_unique<HostileSqlRunner>();
    }
    for (const char* path : std::span(inArguments + kFirstFile, inArguments + inCount)) {
        std::ifstream file(path, std::ios::binary);
        const std::string input(std::istreambuf_iterator<char>(file), {});
        const auto start = std::chrono::steady_clock::now();
        target(input);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        std::printf("%.3f %s\n", spent.count(), path);
    }
    gRunner.reset();
    ork::QuillfernShutDown();
}
