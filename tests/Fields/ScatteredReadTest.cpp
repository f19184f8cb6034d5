#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

// Millions of records spread over a column are read by the kernel's workers beside the calling thread, from
// pages pinned for them. They must give what one thread reading batch by batch gives.
class ScatteredReadTest : public FieldTest {
protected:
    static constexpr std::uint32_t kRecordCount = 5000;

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
        ASSERT_TRUE(ReadNumbersShared<T>(ioFile, recIDs, std::span(shared)));
        std::vector<Result> alone(recIDs.size());
        ReadNumbersOf<T, true>(ioFile, recIDs, std::span(alone));
        EXPECT_EQ(shared, alone);
        EXPECT_EQ(shared[std::ranges::find(recIDs, RecID{0}) - recIDs.begin()], Result{0});
    }
};

TEST_F(ScatteredReadTest, SharedReadsGiveWhatOneThreadGives) {
    ExpectAsOneThreadReads<double, double>(FillColumn(EValueType::kDouble));
}

TEST_F(ScatteredReadTest, SharedReadsOfNarrowIntegersGiveWhatOneThreadGives) {
    ExpectAsOneThreadReads<std::int32_t, std::int64_t>(FillColumn(EValueType::kLong));
}

}  // namespace
}  // namespace ork::test
