#include <filesystem>
#include <fstream>

#include "tests/Hostile/FuzzTargets.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

class ReplayTest : public KernelTest {
protected:
    template <class Target>
    static void Replay(const std::string& inKind, Target inTarget) {
        for (const auto& entry : std::filesystem::directory_iterator(HOSTILE_INPUTS_FOLDER "/" + inKind)) {
            // Printed first, since a relapse is likely to end the process.
            std::cout << entry.path().filename() << std::endl;
            std::ifstream file(entry.path(), std::ios::binary);
            EXPECT_NO_THROW(inTarget(std::string(std::istreambuf_iterator<char>(file), {})));
        }
    }
};

TEST_F(ReplayTest, SqlThatOnceFailed) {
    Replay("sql", RunHostileSql);
}

// As the fuzzer runs them, one after another on a database that it keeps, with a repeat to meet what the
// first run left behind.
TEST_F(ReplayTest, SqlThatOnceFailedOnADatabaseKeptBetweenInputs) {
    HostileSqlRunner runner;
    const auto run = [&](std::string_view inLines) { runner.Run(inLines); };
    Replay("sql", run);
    Replay("sql", run);
    constexpr std::string_view kObjects =
        "CREATE TABLE t (a INT PRIMARY KEY)\nCREATE TABLE u (b INT REFERENCES t)\nCREATE VIEW v AS SELECT a "
        "FROM t\n"
        "CREATE VIEW w AS SELECT a FROM v\nCREATE KEYVALUE k\nCREATE SEQUENCE s\nINSERT INTO t VALUES (1)";
    EXPECT_TRUE(runner.Run(kObjects));
    EXPECT_TRUE(runner.Run(kObjects));
}

TEST_F(ReplayTest, DatabasesThatOnceFailed) {
    Replay("database", OpenHostileDatabase);
}

// A file that ends inside a block, with blank blocks and blocks that end in zeros, comes back whole; a packed
// file that is cut, or whose numbers lie, comes back as a shorter or blanker file.
TEST(PackedFileTest, UnpacksWhatWasPackedAndCutsWhatIsDamaged) {
    std::string file(5 * SparseFile::kBlockSize + 100, '\0');
    file.replace(3, 4, "head");
    file.replace(2 * SparseFile::kBlockSize + 500, 14, "across a block");
    file.back() = 'z';
    const std::string packed = PackFile(file);
    EXPECT_EQ(UnpackFile(packed), file);
    EXPECT_EQ(SparseFile::Read(packed).blocks.size(), 4U);

    const auto isPartOfFile = [&](const std::string& inCut) {
        return std::ranges::equal(inCut, file,
                                  [](char inCut, char inWhole) { return inCut == 0 || inCut == inWhole; });
    };
    for (std::size_t length = 4; length < packed.size(); ++length) {
        EXPECT_TRUE(isPartOfFile(UnpackFile(packed.substr(0, length)))) << length;
    }
    EXPECT_EQ(UnpackFile(packed.substr(0, 3)), "");
    std::string lying = packed;
    lying[9] = '\xFF';  // The first block says it is longer than a block.
    EXPECT_EQ(UnpackFile(lying), std::string(file.size(), '\0'));
}

TEST_F(ReplayTest, DumpsThatOnceFailed) {
    Replay("dump", LoadHostileDump);
}

}  // namespace
}  // namespace ork::test
