/*
 * Checks that a key-value result made for a million pairs is kept as a database table, owned in
 * the end by the cursor that reads it.
 */
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeyValueResult.h"
#include "tests/KeyValues/StoreTest.h"

namespace ork::test {
namespace {

TEST_F(StoreTest, TheResultForAMillionPairsIsATableThatGoesWithItsCursor) {
    const std::uint32_t tableCount = mDatabase->get_TableCount();
    zsql::SqlEnvironment environment(dynamic_cast<zsql::I_SqlDatabaseEx&>(*mSql), String());
    // The announced number decides, not the rows added: three are enough here to get a table.
    auto result = zsql::KeyValueResult::Make(*mDatabase, 1'000'000);
    result->AddRow(u"a", *CreateValueLLong(1));
    result->AddRow(u"b", *CreateValue(EValueType::kVariant));
    result->AddRow(u"c", *Text(String(5000, u'x')));
    result->Publish(environment);
    // From here on only the cursor keeps the table, so the rows must still be readable.
    result.reset();

    EXPECT_EQ(mDatabase->get_TableCount(), tableCount + 1);
    EXPECT_EQ(FetchRows(*environment.mResultCursor),
              (Rows{{"a", "1"}, {"b", "NULL"}, {"c", std::string(5000, 'x')}}));
    // Releasing the cursor must remove the table.
    environment.mResultCursor = nullptr;
    EXPECT_EQ(mDatabase->get_TableCount(), tableCount);
}

}  // namespace
}  // namespace ork::test
