#include <numeric>
#include <utility>

#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

// Millions of records spread over a column are read, and a column's numbers are tested for millions of
// records, by the kernel's workers beside the calling thread, from pages pinned for them. They must give what
// one thread reading batch by batch gives.
class ScatteredReadTest : public FieldTest {
protected:
    static constexpr std::uint32_t kRecordCount = 5000;

    // Two levels of sorting tasks, so that the workers share the reads however few cores the machine has.
    const StValue<std::uint32_t> mLevels{gQSort_MaxRecursionLevels, 2};

    LogicalFile_Imp& FillColumn(EValueType inType) {
        AddField(inType);
        for (std::uint32_t record = 1; record <= kRecordCount; ++record) {
            AddRow(T(), {record % 7 == 0 ? "NULL" : std::to_string(3 * static_cast<int>(record) - 7000)});
        }
        return dynamic_cast<FldStorage&>(*Field().get_FldStorage()).get_DataFile();
    }

    /// As many records as make a read shared out, in any order and with repeats, with RecID 0 and records
    /// past the last one among them.
    static RecIDs ScatteredRecIDs() {
        std::mt19937 random(11);
        RecIDs recIDs(kItemsToShareOut + 77);
        std::ranges::generate(recIDs, [&] { return random() % (kRecordCount + 900); });
        return recIDs;
    }

    template <class T, class Result>
    void ExpectAsOneThreadReads(LogicalFile_Imp& ioFile) {
        ASSERT_EQ(ioFile.get_Length(), kRecordCount * sizeof(T));
        const RecIDs recIDs = ScatteredRecIDs();
        std::vector<Result> shared(recIDs.size(), Result{42});
        ASSERT_TRUE((ReadNumbersShared<T, true>(ioFile, recIDs, std::span(shared), kItemsToShareOut)));
        std::vector<Result> alone(recIDs.size());
        ReadNumbersOf<T, true>(ioFile, recIDs, std::span(alone));
        EXPECT_EQ(shared, alone);
        EXPECT_EQ(shared[std::ranges::find(recIDs, RecID{0}) - recIDs.begin()], Result{0});
    }

    /// Records that follow each other are read a page at a time; what they read must be what reading them one
    /// by one gives, across pages, past the column's end and next to lists that only look like runs.
    template <class T, class Result>
    void ExpectRunsReadAsOneByOne(LogicalFile_Imp& ioFile) {
        constexpr auto kPerPage = static_cast<RecID>(kPageSize / sizeof(T));
        const auto run = [](RecID inFirst, RecID inCount) {
            RecIDs recIDs(inCount);
            std::iota(recIDs.begin(), recIDs.end(), inFirst);
            return recIDs;
        };
        // Runs with two records swapped, among the first eight and past the last whole eight, whose ends are
        // a run's.
        const auto swapped = [&](std::size_t inFirst, std::size_t inSecond) {
            RecIDs recIDs = run(100, 21);
            std::swap(recIDs[inFirst], recIDs[inSecond]);
            return recIDs;
        };
        const std::vector<RecIDs> lists = {
            run(1, 1),
            run(1, 1024),
            run(kPerPage - 3, 3 * kPerPage),
            run(kRecordCount - 10, 40),
            {0, 1, 2, 3},
            {5, 5, 7},
            {9, 8, 10},
            swapped(3, 4),
            swapped(17, 18),
        };
        for (const RecIDs& recIDs : lists) {
            std::vector<Result> inOrder(recIDs.size(), Result{42});
            ReadNumbersOf<T, false>(ioFile, recIDs, std::span(inOrder));
            std::vector<Result> oneByOne(recIDs.size(), Result{42});
            for (std::size_t at = 0; at < recIDs.size(); ++at) {
                ReadNumbersOf<T, true>(ioFile, std::span(recIDs).subspan(at, 1),
                                       std::span(oneByOne).subspan(at, 1));
            }
            EXPECT_EQ(inOrder, oneByOne) << recIDs.front() << ", " << recIDs.size();
        }
    }

    /// Seeded records: as many as make a filter shared out, most of them past the end of the column, where
    /// numbers read as 0, and some words of them empty.
    static BitSet RandomRecords(std::uint32_t inSeed) {
        std::mt19937 random(inSeed);
        const auto last = static_cast<RecID>(kRecordsToFilterShared + 999);
        BitSet records(last);
        for (RecID record = 1; record <= last; ++record) {
            if (random() % 3 != 0 && (record / BitSet::kWordBits) % 5 != 0) {
                records.Append(record);
            }
        }
        return records;
    }

    /// A filter shared among the workers keeps the records that one thread keeps, where the numbers are
    /// read from the column and past its end, with one interval, an open one and several.
    template <class T>
    void ExpectFilterAsOneThread(LogicalFile_Imp& ioFile) {
        const std::vector<std::vector<Interval<T>>> filters = {
            {{T(-500), T(2000)}},
            {{T(0), Interval<T>::kHighest}},
            {{T(-6000), T(-4000)}, {T(-1), T(1)}, {T(7000), T(7999)}},
        };
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            const BitSet records = RandomRecords(seed);
            ASSERT_GT(CountRangesToShareOut(records.get_MaxValue(), kRecordsToFilterShared), 1U);
            ASSERT_TRUE(ioFile.get_FitsCacheTwice());
            for (const std::vector<Interval<T>>& filter : filters) {
                BitSet shared = records;
                BitSet alone = records;
                FilterByIntervals<T>(ioFile, shared, kNoRecordLimit, filter);
                // A limit keeps a filter on the calling thread; this one is never reached.
                FilterByIntervals<T>(ioFile, alone, kNoRecordLimit - 1, filter);
                ASSERT_TRUE(std::ranges::equal(shared.get_Words(), alone.get_Words())) << seed;
                EXPECT_EQ(shared.get_Count(), alone.get_Count());
                EXPECT_GT(shared.get_Count(), 0U);
            }
        }
    }
};

TEST_F(ScatteredReadTest, SharedFiltersKeepWhatOneThreadKeeps) {
    ExpectFilterAsOneThread<double>(FillColumn(EValueType::kDouble));
}

TEST_F(ScatteredReadTest, SharedFiltersOfNarrowIntegersKeepWhatOneThreadKeeps) {
    ExpectFilterAsOneThread<std::int32_t>(FillColumn(EValueType::kLong));
}

TEST_F(ScatteredReadTest, SharedReadsGiveWhatOneThreadGives) {
    ExpectAsOneThreadReads<double, double>(FillColumn(EValueType::kDouble));
}

/// Without the workers, so many records spread over a column are still read from their pages pinned first, on
/// the calling thread; fewer are left to the batches.
TEST_F(ScatteredReadTest, ManyScatteredRecordsReadOnOneThreadFromPinnedPagesGiveWhatBatchesGive) {
    LogicalFile_Imp& file = FillColumn(EValueType::kDouble);
    const StValue noManager(gTaskManager, nullptr);
    const RecIDs recIDs = ScatteredRecIDs();
    ASSERT_EQ(CountRangesToShareOut(recIDs.size()), 1U);
    std::vector<double> pinned(recIDs.size(), 42.0);
    ASSERT_TRUE((ReadNumbersShared<double, true>(file, recIDs, std::span(pinned), kItemsToShareOut)));
    std::vector<double> batches(recIDs.size());
    ReadNumbersOf<double, true>(file, recIDs, std::span(batches));
    EXPECT_EQ(pinned, batches);
    const std::span<const RecID> fewer = std::span(recIDs).first(kScatteredRecordsToPin - 1);
    EXPECT_FALSE((ReadNumbersShared<double, true>(file, fewer, std::span(pinned).first(fewer.size()),
                                                  kItemsToShareOut)));
}

TEST_F(ScatteredReadTest, RunsOfRecordsReadAsRecordsOneByOne) {
    ExpectRunsReadAsOneByOne<double, double>(FillColumn(EValueType::kDouble));
}

TEST_F(ScatteredReadTest, RunsOfNarrowIntegersReadAsRecordsOneByOne) {
    ExpectRunsReadAsOneByOne<std::int32_t, std::int64_t>(FillColumn(EValueType::kLong));
}

TEST_F(ScatteredReadTest, SharedReadsOfNarrowIntegersGiveWhatOneThreadGives) {
    ExpectAsOneThreadReads<std::int32_t, std::int64_t>(FillColumn(EValueType::kLong));
}

}  // namespace
}  // namespace ork::test
