/*
 * Tests two kinds of expression node directly, without a query: the current moment, read as text
 * and as a value, and a stored list of numbers, read by position.
 */
#include <regex>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Special.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/Values/I_Value.h"
#include "tests/Support/DatabaseTest.h"

namespace ork::test {
namespace {

using SpecialNodes = DatabaseTest;

TEST_F(SpecialNodes, TheCurrentMomentIsADateTimeInEveryForm) {
    const auto now = MakeRef<ENode_Current_TimeStamp>();
    EXPECT_EQ(now->get_Type(), EExprType::kDateTime);
    const std::string text = String(now->GetString(0)).toUtf8();
    EXPECT_FALSE(now->get_IsNull());
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d+)?)"))) << text;
    const I_Value& value = now->GetValue(0);
    EXPECT_EQ(value.get_Type(), EValueType::kDateTime);
    EXPECT_FALSE(value.get_IsNull());

    const auto today = MakeRef<ENode_Current_TimeStamp>(EExprType::kDate);
    EXPECT_EQ(String(today->GetString(0)).toUtf8(), text.substr(0, 10));
}

TEST_F(SpecialNodes, AStoredListIsNullOnlyWhereItHasNoNumber) {
    const auto node = MakeRef<ENode_Storage>(MakeRef<ArraySet>(std::vector<RecID>{7, 9}));
    // Positions count from 1: 1 gives 7, 2 gives 9, and 3 or 5 gives nothing. Position 0 repeats
    // the read before it, 9 after position 2 and null after position 5, so the order of these
    // reads matters.
    const std::pair<RecID, std::optional<std::int64_t>> reads[] = {
        {3, std::nullopt}, {2, 9}, {0, 9}, {1, 7}, {5, std::nullopt}, {0, std::nullopt}, {2, 9}};
    for (const auto& [recID, expected] : reads) {
        SCOPED_TRACE(recID);
        EXPECT_EQ(node->TryLLong(recID), expected);
    }
}

}  // namespace
}  // namespace ork::test
