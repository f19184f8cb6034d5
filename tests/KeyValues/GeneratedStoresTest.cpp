/*
 * Runs generated steps on key-value stores once per seed; the fixture lends the generator its
 * database, folder and reopening.
 */
#include "tests/KeyValues/StoresGenerator.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class GeneratedStores : public SqlTest, public StoresHost, public testing::WithParamInterface<std::uint32_t> {
protected:
    zsql::I_SqlDatabase& Sql() override { return *mSql; }
    // The qualified name reaches the base fixture; a plain Reopen() would call this override again
    // without end.
    void Reopen() override { SqlTest::Reopen(); }
    std::string PathOf(const std::string& inName) override { return mFolder.PathOf(inName); }
};

TEST_P(GeneratedStores, HoldWhatTheModelHolds) {
    StoresGenerator(GetParam(), *this).Run(StoreSteps());
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedStores, testing::ValuesIn(StoreSeeds()));

}  // namespace
}  // namespace ork::test
