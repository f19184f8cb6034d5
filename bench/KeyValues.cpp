// Times putting and reading keys in a key-value store against an indexed table of SQLite.
// Usage: bench_KeyValues [KEYS]

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "ORK/publ/Quillfern.h"
#include "bench/Sql/Measuring.h"
#include "bench/SqlitePeer.h"
#include "tests/Support/KernelTest.h"

namespace {

using namespace ork;

constexpr std::uint32_t kCacheSize = 256 * 1024 * 1024;

/// Both engines are given UTF-8, and commit once, after the last key. Reading answers the sum of the values.
class OurStore {
public:
    explicit OurStore(const test::TempFolder& inFolder) {
        mDatabase->put_Location(inFolder.LocationOf("bench.zdb").get());
        mDatabase->Create();
        mStore = mDatabase->CreateKeyValue("pairs");
    }

    // The values are 1, 2, 3 and so on in the order of the keys, written through one value object
    // that is raised before each Insert. Three keys get 1 + 2 + 3 = 6, and Read must find that sum
    // in whatever order it asks.
    void Put(const std::vector<std::string>& inKeys) {
        const smart_ptr<I_Value> value = CreateValueLLong(0);
        for (const std::string& key : inKeys) {
            value->put_LLong(value->get_LLong() + 1);
            mStore->Insert(AsText(key), *value);
        }
        // Flushed inside Put, so that the time measured for putting includes the write, as COMMIT
        // does for SQLite.
        mDatabase->Flush();
    }

    std::int64_t Read(const std::vector<std::string>& inKeys) {
        std::int64_t sum = 0;
        for (const std::string& key : inKeys) {
            sum += mStore->Get(AsText(key))->get_LLong();
        }
        return sum;
    }

private:
    // One string is cleared and refilled for all keys, so the text from one call must be used
    // before the next.
    const String& AsText(const std::string& inKey) {
        mKey.clear();
        return mKey.appendUtf8(inKey);
    }

    smart_ptr<I_Database> mDatabase = CreateDatabase();
    smart_ptr<I_KeyValue> mStore;
    String mKey;
};

class SqliteStore : public bench::SqlitePeer {
public:
    explicit SqliteStore(const test::TempFolder& inFolder) : SqlitePeer(inFolder, kCacheSize) {
        Execute("CREATE TABLE pairs(key TEXT PRIMARY KEY, value)");
        // SQLite resolves names when it prepares, so the table has to exist by now.
        Check(sqlite3_prepare_v2(get_Handle(), "INSERT INTO pairs VALUES(?, ?)", -1, &mInsert, nullptr));
        Check(
            sqlite3_prepare_v2(get_Handle(), "SELECT value FROM pairs WHERE key = ?", -1, &mSelect, nullptr));
    }

    ~SqliteStore() {
        sqlite3_finalize(mInsert);
        sqlite3_finalize(mSelect);
    }

    void Put(const std::vector<std::string>& inKeys) {
        Execute("BEGIN");
        std::int64_t value = 0;
        for (const std::string& key : inKeys) {
            sqlite3_bind_int64(mInsert, 2, ++value);
            Step(mInsert, key);
            // sqlite3_reset returns the error of the step before it, so a duplicate key shows here
            // although Step drops its own result.
            Check(sqlite3_reset(mInsert));
        }
        Execute("COMMIT");
    }

    std::int64_t Read(const std::vector<std::string>& inKeys) {
        Execute("BEGIN");
        std::int64_t sum = 0;
        for (const std::string& key : inKeys) {
            Step(mSelect, key);
            sum += sqlite3_column_int64(mSelect, 0);
            Check(sqlite3_reset(mSelect));
        }
        Execute("COMMIT");
        return sum;
    }

private:
    // SQLITE_STATIC keeps SQLite from copying the text, so inKey must stay alive and unchanged
    // while the statement runs. Both callers pass elements of a vector that outlives the step.
    static void Step(sqlite3_stmt* ioStatement, const std::string& inKey) {
        sqlite3_bind_text(ioStatement, 1, inKey.data(), static_cast<int>(inKey.size()), SQLITE_STATIC);
        sqlite3_step(ioStatement);
    }

    sqlite3_stmt* mInsert = nullptr;
    sqlite3_stmt* mSelect = nullptr;
};

void TimeBoth(const char* inOrder, const std::vector<std::string>& inPutKeys,
              const std::vector<std::string>& inReadKeys) {
    const test::TempFolder folder;
    OurStore ours(folder);
    SqliteStore sqlite(folder);
    const auto time = [&](const char* inStep, const auto& inWork) {
        const bench::Duration our = bench::TimeOf([&] { inWork(ours); });
        const bench::Duration theirs = bench::TimeOf([&] { inWork(sqlite); });
        std::printf(
            "%-4s %zu keys %-9s %.3f s, SQLite %.3f s, ratio %.2f; processor %.3f s, SQLite %.3f s, "
            "ratio %.2f\n",
            inStep, inPutKeys.size(), inOrder, our.wall, theirs.wall, our.wall / theirs.wall, our.processor,
            theirs.processor, our.processor / theirs.processor);
    };
    time("put", [&](auto& ioStore) { ioStore.Put(inPutKeys); });
    time("read", [&](auto& ioStore) {
        // Put gave the values 1 to count, so four keys must sum to 4 * 5 / 2 = 10. This holds only
        // if inReadKeys has the same keys as inPutKeys, in any order.
        if (const std::int64_t count = std::ssize(inReadKeys);
            ioStore.Read(inReadKeys) != count * (count + 1) / 2) {
            throw std::runtime_error("The values read are not those put");
        }
    });
}

}  // namespace

int main(int inArgumentCount, char** inArguments) {
    const test::StartedKernel kernel(kCacheSize);
    std::vector<std::string> keys(inArgumentCount > 1 ? std::atoi(inArguments[1]) : 1'000'000);
    // Starting at 10,000,000 gives all numbers eight digits for up to 90 million keys, so their
    // order as text is also their order as numbers and "in order" is true for an index.
    std::ranges::generate(keys,
                          [number = 10'000'000]() mutable { return "user:" + std::to_string(number++); });
    TimeBoth("in order", keys, keys);

    std::mt19937 random(1);
    std::vector<std::string> readKeys = keys;
    std::ranges::shuffle(keys, random);
    // Shuffled apart from the keys to put, so that reading does not follow the order of insertion.
    std::ranges::shuffle(readKeys, random);
    TimeBoth("at random", keys, readKeys);
}
