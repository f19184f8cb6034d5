// Times a range search over an unindexed column against a plain loop, and large BLOBs against their size.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <stdexcept>

#include "ORK/publ/Quillfern.h"
#include "tests/Support/KernelTest.h"

namespace ork {
namespace {

constexpr std::uint32_t kMebibyte = 1024 * 1024;
constexpr std::uint32_t kRecordCount = 10'000'000;
constexpr std::int32_t kLow = 250'000;
constexpr std::int32_t kHigh = 500'000;

/// The best of some runs, in elapsed and in processor time: the machine may be shared, and then only the
/// processor time is a fair measure.
struct Timing {
    double wallMilliseconds = 1e300;
    double processorMilliseconds = 1e300;
};

template <class Action>
Timing BestMilliseconds(int inRuns, Action inAction) {
    Timing best;
    for (int run = 0; run < inRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t processorStart = std::clock();
        inAction();
        const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
        const double processor = 1000.0 * static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
        best.wallMilliseconds = std::min(best.wallMilliseconds, wall.count());
        best.processorMilliseconds = std::min(best.processorMilliseconds, processor);
    }
    return best;
}

/// Without a branch, which random values would defeat.
std::uint32_t MarkInPlainLoop(const std::vector<std::int32_t>& inValues) {
    BitSet found(inValues.size());
    const std::span<BitSet::Word> words = found.get_Words();
    for (std::size_t i = 0; i < inValues.size(); ++i) {
        const BitSet::Word passes = (inValues[i] >= kLow) & (inValues[i] < kHigh);
        words[i / BitSet::kWordBits] |= passes << i % BitSet::kWordBits;
    }
    found.RefreshCount_1();
    return found.get_Count();
}

void TimeRangeSearch(I_DatabaseEx& ioDatabase) {
    const smart_ptr<I_TableEx> table = ioDatabase.CreateTableEx("numbers");
    const smart_ptr<I_FieldEx> field = table->CreateFieldEx("n", EValueType::kLong);
    std::vector<std::int32_t> values(kRecordCount);
    std::mt19937 random(1);
    for (std::int32_t& value : values) {
        value = random() % 1'000'000;
        field->get_ValueForUpdate(EUpdateMode::kForAdd)->put_Long(value);
        table->AddRecord();
    }

    const Range range(true, CreateValueLLong(kLow), CreateValueLLong(kHigh), false);
    std::uint32_t byField = 0;
    std::uint32_t byLoop = 0;
    const Timing search = BestMilliseconds(5, [&] { byField = CountOf(field->FindRange(range)); });
    const Timing loop = BestMilliseconds(5, [&] { byLoop = MarkInPlainLoop(values); });
    if (byField != byLoop) {
        throw std::runtime_error("The search and the loop disagree");
    }
    std::printf("range over %u LONG values: %.1f ms, plain loop %.1f ms, ratio %.2f\n", kRecordCount,
                search.wallMilliseconds, loop.wallMilliseconds,
                search.wallMilliseconds / loop.wallMilliseconds);
    std::printf("  in processor time: %.1f ms, plain loop %.1f ms, ratio %.2f\n",
                search.processorMilliseconds, loop.processorMilliseconds,
                search.processorMilliseconds / loop.processorMilliseconds);
}

void TimeBlobs(I_DatabaseEx& ioDatabase) {
    const smart_ptr<I_TableEx> table = ioDatabase.CreateTableEx("blobs");
    const smart_ptr<I_FieldEx> field = table->CreateFieldEx("b", EValueType::kBLOB);
    I_FldBlob& blob = *QueryAs<I_FldBlob>(field);
    for (const std::uint32_t mebibytes : {25, 50, 100, 200}) {
        std::vector<std::uint8_t> data(mebibytes * kMebibyte, 'x');
        const Timing write = BestMilliseconds(1, [&] {
            blob.WriteData(data);
            table->AddRecord();
        });
        const Timing read = BestMilliseconds(1, [&] { blob.ReadData(data); });
        std::printf(
            "BLOB of %3u MiB: written in %6.1f ms (processor %6.1f), read in %6.1f ms (processor %6.1f)\n",
            mebibytes, write.wallMilliseconds, write.processorMilliseconds, read.wallMilliseconds,
            read.processorMilliseconds);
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
    const test::TempFolder folder;
    const test::StartedKernel kernel(256 * kMebibyte);
    const smart_ptr<I_Database> database = CreateDatabase();
    database->put_Location(folder.LocationOf("bench.zdb").get());
    database->Create();
    TimeRangeSearch(*QueryAs<I_DatabaseEx>(database));
    TimeBlobs(*QueryAs<I_DatabaseEx>(database));
    database->Close();
}
