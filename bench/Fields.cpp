// Times a range search over an unindexed column against a plain loop, and large BLOBs against their size.

#include <chrono>
#include <cstdio>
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

template <class Action>
double BestMilliseconds(int inRuns, Action inAction) {
    std::chrono::duration<double, std::milli> best = std::chrono::hours(1);
    for (int run = 0; run < inRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        inAction();
        best = std::min<decltype(best)>(best, std::chrono::steady_clock::now() - start);
    }
    return best.count();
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
    const double search = BestMilliseconds(5, [&] { byField = CountOf(field->FindRange(range)); });
    const double loop = BestMilliseconds(5, [&] { byLoop = MarkInPlainLoop(values); });
    if (byField != byLoop) {
        throw std::runtime_error("The search and the loop disagree");
    }
    std::printf("range over %u LONG values: %.1f ms, plain loop %.1f ms, ratio %.2f\n", kRecordCount, search,
                loop, search / loop);
}

void TimeBlobs(I_DatabaseEx& ioDatabase) {
    const smart_ptr<I_TableEx> table = ioDatabase.CreateTableEx("blobs");
    I_FldBlob& blob = *QueryAs<I_FldBlob>(table->CreateFieldEx("b", EValueType::kBLOB));
    for (const std::uint32_t mebibytes : {25, 50, 100, 200}) {
        std::vector<std::uint8_t> data(mebibytes * kMebibyte, 'x');
        const double write = BestMilliseconds(1, [&] {
            blob.WriteData(data);
            table->AddRecord();
        });
        const double read = BestMilliseconds(1, [&] { blob.ReadData(data); });
        std::printf("BLOB of %3u MiB: written in %6.1f ms, read in %6.1f ms\n", mebibytes, write, read);
        table->DeleteRecord();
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
