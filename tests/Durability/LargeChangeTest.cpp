#include "ZShared/Codecs/Random.h"
#include "tests/Durability/WorkloadTest.h"

namespace ork::test {
namespace {

/// Enough that the files of a change stay in memory until the volume writes them behind their growing ends.
constexpr std::uint32_t kLargeCacheSize = 96 * 1024 * 1024;

/// Rows of about a kilobyte, with a few values of tag, so that a change of 9000 of them outgrows 8 MiB.
std::string AddRows(const char* inTable, int inFirst, int inLast, Random& ioRandom) {
    std::string text = std::string("INSERT INTO ") + inTable + " (id, tag, body) VALUES ";
    for (int id = inFirst; id <= inLast; ++id) {
        text += (id == inFirst ? "(" : ", (") + std::to_string(id) + ", " +
                std::to_string(ioRandom.UpTo(40)) + ", RPAD('r', " + std::to_string(900 + ioRandom.UpTo(90)) +
                ", '" + std::to_string(ioRandom.UpTo(999'999)) + "'))";
    }
    return text + ";";
}

/// Changes that each grow the volumes by more than they write behind at a time, in one text: pages written
/// early and changed again, a table's room freed and used again, and committed pages changed before the
/// growth and freed during it.
std::vector<Visit> MakeLargeChanges(std::uint32_t inSeed) {
    Random random(inSeed, 0);
    const char kSchema[] = "CREATE TABLE big (id INT, tag INT INDEXED, body VARCHAR(1000));";
    return {
        {kSchema, AddRows("big", 1, 9000, random)},
        {"UPDATE big SET tag = tag + 1, body = RPAD('u', 990, 'x') WHERE id % 3 = 0;" +
         AddRows("big", 9001, 18000, random) +
         "UPDATE big SET tag = 0 WHERE id % 11 = 0; DELETE FROM big WHERE id % 4 = 0;"
         "CREATE TABLE scratch (id INT, tag INT, body VARCHAR(1000));" +
         AddRows("scratch", 1, 2000, random) + "DROP TABLE scratch;" + AddRows("big", 18001, 20000, random)},
        {"DROP TABLE big; CREATE TABLE letters (id INT, tag INT, body VARCHAR(1000));" +
         AddRows("letters", 1, 9000, random)},
    };
}

class LargeChangeTest : public WorkloadTest {
protected:
    LargeChangeTest() : WorkloadTest(kLargeCacheSize, MakeLargeChanges) {}
};

TEST_P(LargeChangeTest, APowerCutLeavesOneFlushWhole) {
    std::cout << CutPowerInTrials() << " power cuts\n";
}

TEST_P(LargeChangeTest, AFullDiskLosesNoFlush) {
    std::cout << FillDiskInTrials() << " failures\n";
}

// Encrypted pages are not written behind.
INSTANTIATE_TEST_SUITE_P(Layouts, LargeChangeTest, testing::Values(kLayouts[0], kLayouts[2]),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
