// Times the making of one-row results, equi-joins and a set operation, without the SQL layer.
// Usage: bench_Derived [RECORDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ORK/prot/Structure/Tables/Derived/ORK_SetOperations.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Builder.h"
#include "ORK/publ/Quillfern.h"
#include "tests/Support/DatabaseTest.h"

namespace {

using namespace ork;

constexpr std::uint32_t kCacheSize = 256 * 1024 * 1024;

/// inWork answers the number of rows that it made.
template <class Work>
void Time(const char* inWhat, Work inWork) {
    // The steady clock is not moved by changes of the system time. The elapsed time is taken
    // before printing, so output is not counted.
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t rows = inWork();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-24s %9u rows %9.1f ms\n", inWhat, rows, elapsed.count());
}

/// Three forms of one key: close numbers, scattered numbers and texts.
I_TableEx& CreateKeys(I_Database& ioDatabase, const String& inName, std::uint32_t inCount,
                      std::uint32_t inKeyCount) {
    I_TableEx& table = *QueryAs<I_TableEx>(ioDatabase.CreateTable(inName));
    table.CreateField("close", EValueType::kLong);
    table.CreateField("scattered", EValueType::kLLong);
    table.CreateField("text", EValueType::kVarChar, {}, MakeProperties({MakeRef<Prop_MaxLen>(32)}).get());
    for (std::uint64_t record = 0; record < inCount; ++record) {
        // The product is taken in 64 bits and cannot overflow. With the default sizes the
        // multiplier shares no factor with the 100001 keys, so the customers get each key once,
        // while the 1000000 orders meet each key about ten times.
        const auto key = static_cast<std::int64_t>(record * 2654435761 % inKeyCount);
        table.get_FieldPtr(1)->get_ValueForUpdate()->put_LLong(key);
        // Key 100000 becomes 100000300000, which needs the 64-bit field.
        table.get_FieldPtr(2)->get_ValueForUpdate()->put_LLong(key * 1000003);
        table.get_FieldPtr(3)->get_ValueForUpdate()->put_String("customer " + ToString(key));
        table.AddRecord();
    }
    return table;
}

std::uint32_t SelectOneByOne(I_TableEx& inTable) {
    // Records are only added here, never deleted, so the IDs run from 1 to the record count. A new
    // result table for each record makes its creation the thing measured.
    for (RecID recID = 1; recID <= inTable.get_RecordCount(); ++recID) {
        const auto result = MakeRef<Table_Indirect>(inTable);
        result->AddAllBaseFields();
        result->SelectRecords(MakeRef<ArraySet>(std::vector{recID}));
        result->FirstRecord();
    }
    return inTable.get_RecordCount();
}

std::uint32_t JoinOn(std::uint16_t inField, I_TableEx& inLeft, I_TableEx& inRight) {
    const TableOrAlias tables[] = {{&inLeft}, {&inRight}};
    // The numbers 1 and 2 stand for the left and the right table, here and in Combine below. Both
    // sides join on the field at the same position, which works because CreateKeys gives both
    // tables the same fields.
    const JoinCondition on{.keys = {{{1, inLeft.get_FieldPtr(inField)}, {2, inRight.get_FieldPtr(inField)}}}};
    return Join_Builder(tables, nullptr)
        .Combine({1, inLeft.SelectAllRecords()}, {2, inRight.SelectAllRecords()}, EJoinType::kInnerJoin, on)
        .get_Count();
}

}  // namespace

int main(int inArgumentCount, char** inArguments) {
    const std::uint32_t count = inArgumentCount > 1 ? std::atoi(inArguments[1]) : 1'000'000;
    // The order of these declarations matters: they are destroyed in reverse, the database first,
    // then the kernel, and the folder last.
    const test::TempFolder folder;
    const test::StartedKernel kernel(kCacheSize);
    const smart_ptr<I_Database> database = CreateDatabase();
    database->put_Location(folder.LocationOf("bench.zdb").get());
    database->Create();
    // The added 1 keeps the key count above zero, as CreateKeys divides by it.
    I_TableEx& customers = CreateKeys(*database, "customers", count / 10 + 1, count / 10 + 1);
    I_TableEx& orders = CreateKeys(*database, "orders", count, count / 10 + 1);

    Time("one-row results", [&] { return SelectOneByOne(orders); });
    Time("join on close numbers", [&] { return JoinOn(1, orders, customers); });
    Time("join on scattered ones", [&] { return JoinOn(2, orders, customers); });
    Time("join on texts", [&] { return JoinOn(3, orders, customers); });
    Time("union",
         [&] { return CombineRecords(ESetOperation::kUnion, orders, customers)->get_RecordCount(); });
    database->Close();
}
