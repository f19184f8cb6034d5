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

TEST_F(ReplayTest, DumpsThatOnceFailed) {
    Replay("dump", LoadHostileDump);
}

}  // namespace
}  // namespace ork::test
