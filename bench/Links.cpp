// Times linking and walking many-to-many pairs against a table of pairs in SQLite that is indexed both ways.
// Usage: bench_Links [PAIRS]

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "ORK/publ/Quillfern.h"
#include "bench/Sql/Measuring.h"
#include "bench/SqlitePeer.h"
#include "tests/Support/DatabaseTest.h"

namespace {

using namespace ork;

constexpr std::uint32_t kCacheSize = 256 * 1024 * 1024;

// The pairs name records by number, left from 1 to leftCount and right from 1 to rightCount, so
// the tables must be filled with that many records first.
struct Workload {
    const char* name;
    RecID leftCount;
    RecID rightCount;
    std::vector<RecordPair> pairs;
};

struct Result {
    bench::Duration link;
    bench::Duration walk;
    std::uint64_t checksum = 0;
};

/// Distinct pairs in random order, the same number for each left record.
Workload MakeWorkload(const char* inName, RecID inLeftCount, RecID inRightCount, std::uint32_t inPairCount) {
    Workload work = {inName, inLeftCount, inRightCount, {}};
    std::mt19937 random(1);
    // Whole division drops a remainder: 105 pairs over 10 left records make 10 each, 100 in all.
    // There must be at least as many pairs as left records, or the next line divides by zero.
    const std::uint32_t perLeft = inPairCount / inLeftCount;
    // The right records are cut into perLeft bands and one is drawn from each, which makes the
    // pairs distinct without looking any up. With 100,000 right records and 10 pairs per left one,
    // a band is 10,000 wide and i = 3 draws from 30,001 to 40,000. A band must not be empty, as
    // the draw is taken modulo its width.
    const std::uint32_t band = inRightCount / perLeft;
    for (RecID left = 1; left <= inLeftCount; ++left) {
        for (std::uint32_t i = 0; i < perLeft; ++i) {
            work.pairs.push_back({left, static_cast<RecID>(i * band + random() % band + 1)});
        }
    }
    std::ranges::shuffle(work.pairs, random);
    return work;
}

I_Table& CreateFilledTable(I_Database& ioDatabase, const String& inName, RecID inCount) {
    I_Table& table = *ioDatabase.CreateTable(inName);
    table.CreateField("n", EValueType::kLong);
    for (RecID count = 0; count < inCount; ++count) {
        table.AddRecord();
    }
    return table;
}

// A null set counts as no partners. A sum does not depend on order, so engines that list partners
// differently still agree.
std::uint64_t Sum(const smart_ptr<I_RowSet>& inRecords) {
    std::uint64_t sum = 0;
    if (inRecords) {
        for (const RecID recID : *inRecords) {
            sum += recID;
        }
    }
    return sum;
}

Result TimeOurs(const Workload& inWork) {
    const test::TempFolder folder;
    const smart_ptr<I_Database> database = CreateDatabase();
    database->put_Location(folder.LocationOf("bench.zdb").get());
    database->Create();
    I_Table& left = CreateFilledTable(*database, "a", inWork.leftCount);
    I_Table& right = CreateFilledTable(*database, "b", inWork.rightCount);
    const auto properties = Create_Binary_Link_Properties(left, right, ELinkType::kMany, ELinkType::kMany);
    I_Link& link = *database->CreateLink("pairs", ELinkKind::kBinary, properties.get());
    // Writes the filled tables out now, so that the flush timed below is not charged for them.
    database->Flush();

    Result result;
    result.link = bench::TimeOf([&] {
        for (const RecordPair pair : inWork.pairs) {
            link.LinkRecords(pair);
        }
        database->Flush();
    });
    result.walk = bench::TimeOf([&] {
        for (RecID recID = 1; recID <= inWork.leftCount; ++recID) {
            // Walking from both sides meets a pair twice: left 3 with right 7 adds 7 here and 3 in
            // the second loop.
            result.checksum += Sum(link.FindLinked(recID, left, right));
        }
        for (RecID recID = 1; recID <= inWork.rightCount; ++recID) {
            result.checksum += Sum(link.FindLinked(recID, right, left));
        }
    });
    return result;
}

class SqlitePairs : public bench::SqlitePeer {
public:
    explicit SqlitePairs(const test::TempFolder& inFolder) : SqlitePeer(inFolder, kCacheSize) {
        // WITHOUT ROWID makes the primary key the table itself, ordered by a and then b, so the
        // partners of one a lie together. The index on (b, a) holds both columns and answers the
        // opposite question without visiting the table.
        Execute("CREATE TABLE pairs(a INT, b INT, PRIMARY KEY(a, b)) WITHOUT ROWID");
        Execute("CREATE INDEX back ON pairs(b, a)");
    }

    void Link(std::span<const RecordPair> inPairs) {
        Execute("BEGIN");
        const Statement insert = Prepare("INSERT INTO pairs VALUES(?, ?)");
        for (const RecordPair pair : inPairs) {
            sqlite3_bind_int64(insert.get(), 1, pair.left);
            sqlite3_bind_int64(insert.get(), 2, pair.right);
            sqlite3_step(insert.get());
            Check(sqlite3_reset(insert.get()));
        }
        Execute("COMMIT");
    }

    std::uint64_t SumPartners(const char* inQuery, RecID inCount) {
        Execute("BEGIN");
        const Statement query = Prepare(inQuery);
        std::uint64_t sum = 0;
        for (RecID recID = 1; recID <= inCount; ++recID) {
            sqlite3_bind_int64(query.get(), 1, recID);
            while (sqlite3_step(query.get()) == SQLITE_ROW) {
                sum += static_cast<std::uint64_t>(sqlite3_column_int64(query.get(), 0));
            }
            // The loop ends on an error just as it does after the last row. The reset tells them
            // apart, as it returns the error of the last step, and it readies the statement for
            // the next binding.
            Check(sqlite3_reset(query.get()));
        }
        Execute("COMMIT");
        return sum;
    }
};

Result TimeSqlite(const Workload& inWork) {
    const test::TempFolder folder;
    SqlitePairs pairs(folder);
    Result result;
    result.link = bench::TimeOf([&] { pairs.Link(inWork.pairs); });
    result.walk = bench::TimeOf([&] {
        result.checksum = pairs.SumPartners("SELECT b FROM pairs WHERE a = ?", inWork.leftCount) +
                          pairs.SumPartners("SELECT a FROM pairs WHERE b = ?", inWork.rightCount);
    });
    return result;
}

bool Compare(const Workload& inWork) {
    const Result ours = TimeOurs(inWork);
    const Result theirs = TimeSqlite(inWork);
    const auto report = [&](const char* inStep, bench::Duration inOurs, bench::Duration inTheirs) {
        std::printf(
            "%-10s %s %zu pairs: %.3f s, SQLite %.3f s, ratio %.2f; processor %.3f s, SQLite %.3f s, "
            "ratio %.2f\n",
            inWork.name, inStep, inWork.pairs.size(), inOurs.wall, inTheirs.wall, inOurs.wall / inTheirs.wall,
            inOurs.processor, inTheirs.processor, inOurs.processor / inTheirs.processor);
    };
    report("link", ours.link, theirs.link);
    report("walk", ours.walk, theirs.walk);
    return ours.checksum == theirs.checksum;
}

}  // namespace

int main(int inCount, char** inArguments) {
    // At least 100 pairs, since MakeWorkload needs a band of one or more: 100 gives 10 right
    // records for 10 pairs each, while 90 would give 9 records for 10 pairs and a band of zero.
    const auto pairs =
        static_cast<std::uint32_t>(std::max(inCount > 1 ? std::atoi(inArguments[1]) : 1'000'000, 100));
    const test::StartedKernel kernel(kCacheSize);
    // The second workload links each left record to both right ones, so the walk back reads two
    // very large sets. It is skipped if the first one disagrees.
    const bool agree = Compare(MakeWorkload("spread", pairs / 10, pairs / 10, pairs)) &&
                       Compare(MakeWorkload("two hubs", pairs / 2, 2, pairs));
    if (!agree) {
        std::puts("The two engines found different partners.");
    }
    return agree ? EXIT_SUCCESS : EXIT_FAILURE;
}
