// Times a unique index of random 32-bit keys against SQLite, and the sorts against std::sort, each by the
// best of three runs.

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ZShared/Values/Value_Numeric.h"
#include "bench/Sql/Measuring.h"
#include "tests/Support/KernelTest.h"

namespace ork {
namespace {

constexpr std::uint32_t kCacheSize = 256 * 1024 * 1024;
constexpr std::uint32_t kMillion = 1'000'000;

using Keys = std::vector<std::uint32_t>;

struct Times {
    double insert = 0;
    double lookup = 0;
};

// Throws, so that a wrong result ends the program instead of being reported as a time.
void Require(bool inCondition, const char* inWhat) {
    if (!inCondition) {
        throw std::runtime_error(inWhat);
    }
}

/// Distinct, spread over all 32 bits, and in random order.
Keys MakeKeys(std::uint32_t inCount) {
    constexpr std::uint32_t kOddMultiplier = 2654435761;
    Keys keys(inCount);
    for (std::uint32_t place = 0; place < inCount; ++place) {
        // The product wraps at 32 bits: place 2 gives 1013904226. Multiplying by an odd number
        // modulo a power of two maps no two places to the same key, which the unique index and the
        // primary key both need.
        keys[place] = place * kOddMultiplier;
    }
    std::ranges::shuffle(keys, std::mt19937(1));
    return keys;
}

Times TimeIndex(const Keys& inKeys) {
    const test::TempFolder folder;
    const smart_ptr<DbStorage> storage = MakeRef<DbStorage>(EStorageType::kDisk);
    storage->put_Location(folder.LocationOf("keys.db"));
    storage->Create();
    // Serves as the model for the index and is then refilled for each key, so no value is built
    // inside the timed loops.
    Value_ulong key;
    const smart_ptr<I_File> file =
        storage->get_Volume(EVolumeRole::kIndex)->MakeFile(MakeFileIdentity(1, 5, 1));
    const smart_ptr<I_Index> index = CreateIndex(EIndexKind::kUnique, nullptr, key, file, 1, "keys");
    index->Create();

    Times times;
    times.insert = bench::SecondsOf([&] {
        // Record IDs start at 1 and places at 0, so the key at place 0 belongs to record 1. The
        // lookup below checks the same pairing.
        for (RecID recID = 1; recID <= inKeys.size(); ++recID) {
            key.put_ULong(inKeys[recID - 1]);
            index->AddRecord(key, recID);
        }
        // Both flushes are inside the timed part, so the insert time includes handing the changes
        // on to storage.
        index->Flush();
        storage->Flush();
    });
    times.lookup = bench::SecondsOf([&] {
        for (RecID recID = 1; recID <= inKeys.size(); ++recID) {
            key.put_ULong(inKeys[recID - 1]);
            Require(index->FindFirstRecID(key) == recID, "the index lost a key");
        }
    });
    return times;
}

Times TimeSqlite(const Keys& inKeys) {
    const test::TempFolder folder;
    sqlite3* database = nullptr;
    sqlite3_open(folder.PathOf("keys.sqlite").c_str(), &database);
    const auto execute = [&](const std::string& inSql) {
        Require(sqlite3_exec(database, inSql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK,
                "SQLite failed");
    };
    // Runs the statement once for each key, all in one transaction.
    const auto timeForEachKey = [&](const char* inSql, auto inRun) {
        // Preparing is not timed, while BEGIN, finalizing and COMMIT are. The table must already
        // exist, as SQLite resolves its name here.
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, inSql, -1, &statement, nullptr);
        return bench::SecondsOf([&] {
            execute("BEGIN");
            for (RecID recID = 1; recID <= inKeys.size(); ++recID) {
                // Parameter 1 is the key in both statements; inRun binds whatever else its
                // statement has.
                sqlite3_bind_int64(statement, 1, inKeys[recID - 1]);
                Require(inRun(statement, recID), "SQLite lost a key");
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                // The SELECT stops at its first row, so it needs this as much as the INSERT, and
                // only after inRun has read the column.
                sqlite3_reset(statement);
            }
            sqlite3_finalize(statement);
            execute("COMMIT");
        });
    };
    // A negative cache_size counts KiB, not pages: 262144 KiB are the 256 MiB that the kernel is
    // started with.
    execute("PRAGMA cache_size = -" + std::to_string(kCacheSize / 1024));
    // An INTEGER PRIMARY KEY is SQLite's own row ID, so keys are found in the table's B-tree
    // without a second index.
    execute("CREATE TABLE keys (k INTEGER PRIMARY KEY, record INTEGER)");

    Times times;
    times.insert =
        timeForEachKey("INSERT INTO keys VALUES (?, ?)", [](sqlite3_stmt* ioStatement, RecID inRecID) {
            sqlite3_bind_int64(ioStatement, 2, inRecID);
            return sqlite3_step(ioStatement) == SQLITE_DONE;
        });
    times.lookup =
        timeForEachKey("SELECT record FROM keys WHERE k = ?", [](sqlite3_stmt* ioStatement, RecID inRecID) {
            // The row must also carry the right record ID, the same check that TimeIndex makes.
            return sqlite3_step(ioStatement) == SQLITE_ROW && sqlite3_column_int64(ioStatement, 0) == inRecID;
        });
    sqlite3_close(database);
    return times;
}

void Report(const char* inStep, double inSeconds, const char* inYardstick, double inYardstickSeconds) {
    // A ratio below 1 means that the step took less time than its yardstick.
    std::printf("%-24s %7.3f s   %-12s %7.3f s   ratio %5.2f\n", inStep, inSeconds, inYardstick,
                inYardstickSeconds, inSeconds / inYardstickSeconds);
}

/// The shared machines that this runs on are seldom quiet, so each step counts by its best of a few runs.
constexpr int kRuns = 3;

template <class Time>
Times BestOf(Time inTime) {
    Times best{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int run = 0; run < kRuns; ++run) {
        const Times times = inTime();
        // Insert and lookup are minimised apart, so the two may come from different runs.
        best = {std::min(best.insert, times.insert), std::min(best.lookup, times.lookup)};
    }
    return best;
}

void CompareIndexes() {
    const Keys keys = MakeKeys(kMillion);
    const Keys tenfoldKeys = MakeKeys(10 * kMillion);
    const Times ours = BestOf([&] { return TimeIndex(keys); });
    const Times theirs = BestOf([&] { return TimeSqlite(keys); });
    // Measured against our own time for 1M keys and not against SQLite: a ratio of 10 would be
    // growth in step with the number of keys.
    const Times tenfold = BestOf([&] { return TimeIndex(tenfoldKeys); });
    Report("insert 1M keys", ours.insert, "SQLite", theirs.insert);
    Report("look up 1M keys", ours.lookup, "SQLite", theirs.lookup);
    Report("insert 10M keys", tenfold.insert, "1M keys", ours.insert);
    Report("look up 10M keys", tenfold.lookup, "1M keys", ours.lookup);
}

void CompareSorts() {
    std::vector<KeyedItem> pairs;
    for (const std::uint32_t key : MakeKeys(10 * kMillion)) {
        // The size is read before the pair is added, so the first pair gets 0 and each carries its
        // original place.
        pairs.push_back({key, static_cast<std::uint32_t>(pairs.size())});
    }
    // Looks at the key alone, which settles the order completely because the keys are distinct.
    const auto less = [](const KeyedItem& inLeft, const KeyedItem& inRight) {
        return inLeft.key < inRight.key;
    };
    const auto timeSort = [&](auto inSort) {
        double best = std::numeric_limits<double>::max();
        for (int run = 0; run < kRuns; ++run) {
            // Each run needs a new unsorted copy, or the later runs would sort sorted data.
            // Copying and checking stay outside the timed part.
            std::vector<KeyedItem> items = pairs;
            best = std::min(best, bench::SecondsOf([&] { inSort(items); }));
            Require(std::ranges::is_sorted(items, less), "a sort failed");
        }
        return best;
    };
    // Timed first, since both reports below use it as their yardstick.
    const double standard = timeSort([&](auto& ioItems) { std::sort(ioItems.begin(), ioItems.end(), less); });
    const double parallel =
        timeSort([&](auto& ioItems) { qsort_auto(ioItems.data(), ioItems.data() + ioItems.size(), less); });
    Report("parallel sort 10M pairs", parallel, "std::sort", standard);
    Report("radix sort 10M pairs", timeSort([](auto& ioItems) { RadixSort(ioItems); }), "std::sort",
           standard);
}

}  // namespace
}  // namespace ork

int main() {
    // Has to live through both comparisons, as the storage and the indexes work within the started
    // kernel.
    const ork::test::StartedKernel kernel(ork::kCacheSize);
    ork::CompareIndexes();
    ork::CompareSorts();
}
