#include <filesystem>
#include <fstream>

#include "tests/Hostile/FuzzTargets.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

class ReplayTest : public KernelTest {
protected:
    static void Replay(const std::string& inKind, void (&inTarget)(std::string_view)) {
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

TEST_F(ReplayTest, DatabasesThatOnceFailed) {
    Replay("database", OpenHostileDatabase);
}

TEST_F(ReplayTest, DumpsThatOnceFailed) {
    Replay("dump", LoadHostileDump);
}

}  // namespace
}  // namespace ork::test
