#include <random>
#include <span>

#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_I_FldString.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// A table t that a test fills, and the check that a condition over it finds the same records whether the
/// kernel's workers share the scan, the calling thread scans alone, or a CASE tests each record by itself.
class SharedScanFixture : public SqlTest {
protected:
    explicit SharedScanFixture(std::uint32_t inCacheSize = StartedKernel::kDefaultCacheSize)
        : SqlTest(inCacheSize) {}

    // Two levels of sorting tasks, so that the workers share the scans however few cores the machine has.
    const StValue<std::uint32_t> mLevels{gQSort_MaxRecursionLevels, 2};

    void ExpectEachFindsWhatOneThreadAndEachRecordFind(std::span<const char* const> inConditions) {
        for (const char* condition : inConditions) {
            SCOPED_TRACE(condition);
            const String found =
                String("SELECT COUNT(*), SUM(id), MIN(id), MAX(id) FROM t WHERE ") + condition;
            const Rows shared = Query(found);
            const StValue noManager(gTaskManager, nullptr);
            EXPECT_TRUE(Query(found) == shared);
            EXPECT_EQ(
                Query(String("SELECT SUM(CASE WHEN ") + condition + " THEN 1 ELSE 0 END) FROM t").at(0).at(0),
                shared.at(0).at(0));
        }
    }
};

// A comparison of a stored integer column, with arithmetic on it by constants, against a constant tests the
// column's pages a word of records at a time, and shares a long table out to the kernel's workers. It must
// find what one thread finds, and what the same comparison finds record by record.
class SharedScanTest : public SharedScanFixture {
protected:
    SharedScanTest() {
        // 300,000 records of three widths of integer, negative and positive, NULL among them, and holes.
        MakeCountingTables();
        Execute("CREATE TABLE t (id INTEGER, i INTEGER, s SMALLINT, b LLONG)");
        Execute(String("INSERT INTO t SELECT ") + kRowNumber + " + 1, MOD(" + kRowNumber +
                " * 7919, 200001) - 100000, MOD(" + kRowNumber + ", 30001) - 15000, (" + kRowNumber +
                " - 150000) * 99999999989" + kCountedRows);
        Execute(
            "UPDATE t SET i = NULL WHERE MOD(id, 11) = 0;"
            "UPDATE t SET s = NULL, b = NULL WHERE MOD(id, 17) = 3;"
            "DELETE FROM t WHERE MOD(id, 97) = 5");
    }
};

TEST_F(SharedScanTest, ConditionsOnAnIntegerColumnFindWhatOneThreadAndEachRecordFind) {
    // Remainders of either sign and by 0 and -1, chains of operators, operands of several constants, widths
    // past 32 bits, every kind of comparison; and, taking the batch road, a division and a second field.
    const char* const conditions[] = {
        "i % 10 = 0",      "i % -7 <> 3",    "i % 0 = 0",          "i % -1 = 0",  "i * 5 % 3 > 1",
        "i * 3 - 7 <= 20", "i - 1 - 2 >= 5", "i % 10 + 1 = 1",     "i % 2 = -1",  "i % (2 + 3) < 2",
        "s % 100 >= 50",   "s * 7 > -1000",  "b % 1000000007 < 9", "b + 1 > 0",   "b * 3 % 5 = 1",
        "-5 < i % 4",      "i / 3 = -2",     "s * i > 100",        "id % 10 = 1", "i + 0 = i - 0",
    };
    ASSERT_GT(CountRangesToShareOut(300000, kRecordsToFilterShared), 1U);
    ExpectEachFindsWhatOneThreadAndEachRecordFind(conditions);
}

// A pattern's test of a VARCHAR column shares a long table's records out to the kernel's workers, each range
// testing its own words of the set: from pinned pages where the cache holds the column, and from pages that
// each range reads from the file itself where the column is longer than the cache. It must find what one
// thread finds, and what the same pattern finds record by record.
class SharedScanOfTextsTest : public SharedScanFixture, public testing::WithParamInterface<std::uint32_t> {
protected:
    SharedScanOfTextsTest() : SharedScanFixture(GetParam()) {
        // 300,000 records whose notes are drawn from 4,001 random texts, a third of them made different by
        // the record's number, of units that patterns treat apart, in both cases and beyond ASCII; some long
        // enough to fill a good part of a page; NULL among them, and holes.
        MakeCountingTables();
        Execute(
            "CREATE TABLE pieces (k INTEGER PRIMARY KEY, x VARCHAR(2000));"
            "CREATE TABLE t (id INTEGER, k INTEGER, note VARCHAR(2000))");
        std::mt19937 random(20261230);
        const std::u16string units = u"77aAb%_!\\x \u00e9\u00c9\u00df";
        for (int k = 0; k < kPieceCount; ++k) {
            const std::size_t length = random() % 50 == 0 ? 500 + random() % 1000 : random() % 25;
            std::u16string text;
            for (std::size_t unit = 0; unit < length; ++unit) {
                text += units[random() % units.size()];
            }
            Execute("INSERT INTO pieces VALUES (?, ?)",
                    Binds({CreateValueLLong(k), CreateValueString(text)}));
        }
        Execute(String("INSERT INTO t SELECT ") + kRowNumber + " + 1, MOD(" + kRowNumber + " * 7919, " +
                std::to_string(kPieceCount).c_str() + "), NULL" + kCountedRows);
        Execute(
            "UPDATE t SET note = (SELECT x FROM pieces WHERE pieces.k = t.k);"
            "UPDATE t SET note = CONCAT(note, id) WHERE MOD(id, 3) = 0;"
            "UPDATE t SET note = NULL WHERE MOD(id, 13) = 0;"
            "DELETE FROM t WHERE MOD(id, 97) = 5");
    }

    static constexpr int kPieceCount = 4001;
};

TEST_P(SharedScanOfTextsTest, PatternsFindWhatOneThreadAndEachRecordFind) {
    // Plain text between two "%", "_" and "%" anywhere, escapes by the backslash and by ESCAPE, patterns that
    // take every text or none, case rules, and a test within a selection.
    const char* const conditions[] = {
        "note LIKE '%777%'",
        "note LIKE '%7%'",
        "note LIKE '7%'",
        "note LIKE '%a'",
        "note LIKE 'a_b%'",
        "note LIKE '%_%_%'",
        "note LIKE '%'",
        "note LIKE ''",
        "note LIKE '_'",
        "note LIKE '%\\%%'",
        "note LIKE '%!_!%%' ESCAPE '!'",
        "note LIKE '%x%7' ESCAPE 'x'",
        "note LIKE '%\u00e9%'",
        "note ILIKE '%\u00c9a%'",
        "note ILIKE 'A%B%'",
        "note ILIKE '%\u00df%'",
        "note NOT LIKE '%7%'",
        "note NOT ILIKE '%a%'",
        "note LIKE '%1%' AND id > 150000",
        "note LIKE '%a%' OR note LIKE '%b%'",
    };
    ASSERT_TRUE(CanSortInParallel());
    ExpectEachFindsWhatOneThreadAndEachRecordFind(conditions);
}

TEST_P(SharedScanOfTextsTest, ComparisonsWithTextsFindWhatOneThreadAndEachRecordFind) {
    // Equality with one text and with several, the empty one among them, ranges open and closed, and case.
    const char* const conditions[] = {
        "note = '7'",
        "note IN ('a', 'A', '', '\u00df')",
        "note = 'no such text'",
        "note > 'a' AND note < 'b'",
        "note BETWEEN '7' AND '8'",
        "note >= '\u00e9'",
        "note = 'a' AND id > 150000",
    };
    ExpectEachFindsWhatOneThreadAndEachRecordFind(conditions);
}

TEST_P(SharedScanOfTextsTest, TheFieldsSearchesForAPartFindWhatOneThreadFinds) {
    // Searches of a start, an end or a part take the shared scan too, under the collation's rules.
    const smart_ptr<I_Field> field = mDatabase->get_Table(u"t")->get_Field(u"note");
    auto* const texts = QueryAs<I_FldString>(field);
    ASSERT_TRUE(texts);
    using Search = smart_ptr<I_RowSet> (I_FldString::*)(const I_Value&, I_RowSet*, ESearch);
    const auto itemsOf = [](const smart_ptr<I_RowSet>& inFound) {
        std::vector<RecID> items;
        for (const RecID recID : inFound ? *inFound : *MakeRef<ArraySet>()) {
            items.push_back(recID);
        }
        return items;
    };
    const std::pair<Search, std::u16string_view> searches[] = {
        {&I_FldString::FindStartsWith, u"7"},
        {&I_FldString::FindEndsWith, u"\u00c9"},
        {&I_FldString::FindContains, u"Ab"},
    };
    for (const auto& [search, part] : searches) {
        const smart_ptr<I_Value> text = CreateValueString(part);
        const std::vector<RecID> shared = itemsOf((texts->*search)(*text, nullptr, ESearch::kPreferIndexed));
        const StValue noManager(gTaskManager, nullptr);
        EXPECT_EQ(itemsOf((texts->*search)(*text, nullptr, ESearch::kPreferIndexed)), shared);
        EXPECT_FALSE(shared.empty());
    }
}

// The notes take about 20 MiB: the default cache is shorter, and the larger one holds them.
INSTANTIATE_TEST_SUITE_P(CacheSizes, SharedScanOfTextsTest,
                         testing::Values(StartedKernel::kDefaultCacheSize, std::uint32_t{64} << 20));

}  // namespace
}  // namespace ork::test
