// Times a range search over an unindexed column against a plain loop, and large BLOBs against their size.

#include <cstdio>
#include <random>
#include <stdexcept>

#include "ORK/publ/Quillfern.h"
#include "bench/Sql/Measuring.h"
#include "tests/Support/KernelTest.h"

namespace ork {
namespace {

constexpr std::uint32_t kMebibyte = 1024 * 1024;
constexpr std::uint32_t kRecordCount = 10'000'000;
constexpr std::int32_t kLow = 250'000;
constexpr std::int32_t kHigh = 500'000;

/// The best of some runs, of the wall times and apart from them of the processor times, in milliseconds.
template <class Action>
bench::Duration BestMilliseconds(int inRuns, Action inAction) {
    // The start values are so large that the first run replaces them. The two minimums are kept
    // apart and may come from different runs; the factor 1000 turns seconds into milliseconds.
    bench::Duration best{1e300, 1e300};
    for (int run = 0; run < inRuns; ++run) {
        const bench::Duration taken = bench::TimeOf(inAction);
        best.wall = std::min(best.wall, 1000 * taken.wall);
        best.processor = std::min(best.processor, 1000 * taken.processor);
    }
    return best;
}

/// Without a branch, which random values would defeat.
std::uint32_t MarkInPlainLoop(const std::vector<std::int32_t>& inValues) {
    BitSet found(inValues.size());
    const std::span<BitSet::Word> words = found.get_Words();
    for (std::size_t i = 0; i < inValues.size(); ++i) {
        // The single & evaluates both comparisons, where && could jump. The upper bound is left
        // out: 250000 passes, 500000 does not.
        const BitSet::Word passes = (inValues[i] >= kLow) & (inValues[i] < kHigh);
        // The remainder is taken before the shift: with words of 64 bits, value 70 sets bit 6 of
        // word 1.
        words[i / BitSet::kWordBits] |= passes << i % BitSet::kWordBits;
    }
    // The bits were written directly into the words, so the set has to count them again before
    // get_Count.
    found.RefreshCount_1();
    return found.get_Count();
}

void TimeRangeSearch(I_DatabaseEx& ioDatabase) {
    const smart_ptr<I_TableEx> table = ioDatabase.CreateTableEx("numbers");
    const smart_ptr<I_FieldEx> field = table->CreateFieldEx("n", EValueType::kLong);
    std::vector<std::int32_t> values(kRecordCount);
    // A fixed seed gives the same values in each run of the program.
    std::mt19937 random(1);
    for (std::int32_t& value : values) {
        // Values lie from 0 to 999999, so about a quarter of them, some 2.5 million, fall into the
        // range. Each is kept in the vector as well, for the plain loop to search.
        value = random() % 1'000'000;
        field->get_ValueForUpdate(EUpdateMode::kForAdd)->put_Long(value);
        table->AddRecord();
    }

    // Has to match the loop's test, lower bound included and upper bound excluded, or the counts
    // compared below would differ.
    const Range range(true, CreateValueLLong(kLow), CreateValueLLong(kHigh), false);
    std::uint32_t byField = 0;
    std::uint32_t byLoop = 0;
    const bench::Duration search = BestMilliseconds(5, [&] { byField = CountOf(field->FindRange(range)); });
    const bench::Duration loop = BestMilliseconds(5, [&] { byLoop = MarkInPlainLoop(values); });
    if (byField != byLoop) {
        throw std::runtime_error("The search and the loop disagree");
    }
    std::printf("range over %u LONG values: %.1f ms, plain loop %.1f ms, ratio %.2f\n", kRecordCount,
                search.wall, loop.wall, search.wall / loop.wall);
    std::printf("  in processor time: %.1f ms, plain loop %.1f ms, ratio %.2f\n", search.processor,
                loop.processor, search.processor / loop.processor);
}

void TimeBlobs(I_DatabaseEx& ioDatabase) {
    const smart_ptr<I_TableEx> table = ioDatabase.CreateTableEx("blobs");
    const smart_ptr<I_FieldEx> field = table->CreateFieldEx("b", EValueType::kBLOB);
    I_FldBlob& blob = *QueryAs<I_FldBlob>(field);
    // Each size doubles the one before, so a cost that grows with the size alone should about
    // double from line to line.
    for (const std::uint32_t mebibytes : {25, 50, 100, 200}) {
        std::vector<std::uint8_t> data(mebibytes * kMebibyte, 'x');
        // Runs once only, because each run adds a record.
        const bench::Duration write = BestMilliseconds(1, [&] {
            blob.WriteData(data);
            table->AddRecord();
        });
        const bench::Duration read = BestMilliseconds(1, [&] { blob.ReadData(data); });
        std::printf(
            "BLOB of %3u MiB: written in %6.1f ms (processor %6.1f), read in %6.1f ms (processor %6.1f)\n",
            mebibytes, write.wall, write.processor, read.wall, read.processor);
        // The size has to be read before the record is deleted. Deleting it within the pass means
        // that the values do not pile up from one size to the next.
        const double stored = static_cast<double>(field->get_Size()) / kMebibyte;
        table->DeleteRecord();
        std::printf("  files: %.1f MiB with the value, %.1f MiB after its deletion\n", stored,
                    static_cast<double>(field->get_Size()) / kMebibyte);
    }
}

}  // namespace
}  // namespace ork

int main() {
    using namespace ork;
    // Declared first and so destroyed last, after the kernel and the database that use files in
    // it.
    const test::TempFolder folder;
    const test::StartedKernel kernel(256 * kMebibyte);
    const smart_ptr<I_Database> database = CreateDatabase();
    database->put_Location(folder.LocationOf("bench.zdb").get());
    database->Create();
    TimeRangeSearch(*QueryAs<I_DatabaseEx>(database));
    TimeBlobs(*QueryAs<I_DatabaseEx>(database));
    database->Close();
}
