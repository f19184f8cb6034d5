/*
 * Tests a field whose value is computed from SQL text, and a default that is an expression. The
 * fixture fills only f, with 1, NULL and 3; twice follows from it and carries an index, which a
 * change of a record or of the text must bring up to date.
 */
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

using enum EValueType;

class CalculatedFieldTest : public FieldTest {
protected:
    CalculatedFieldTest() {
        AddField(kLong);
        AddField(kLong, kFieldNullable, {}, "other");
        AddField(kLong, kFieldNullable | kFieldIndexed, {MakeRef<Prop_MethodSql>("f * 2")}, "twice");
        AddValues({"1", "NULL", "3"});
    }
};

TEST_F(CalculatedFieldTest, TheIndexFollowsTheRecordsAndTheText) {
    Reopen();
    EXPECT_TRUE(Field("twice").get_Method()->DependsOn(Field()));
    EXPECT_FALSE(Field("twice").get_Method()->DependsOn(Field("other")));
    // A null f makes f * 2 null, and the index must agree with a search that does not use it.
    for (const ESearch search : {ESearch::kPreferIndexed, ESearch::kPreferNotIndexed}) {
        EXPECT_EQ(ItemsOf(Field("twice").FindNulls(nullptr, search)), RecIDs{2});
    }

    T().put_RecID(1);
    Field().put_Value(*Text("5"));
    T().UpdateRecord();
    EXPECT_EQ(Field("twice").FindSingle(*Text("10")), 1u);
    // Zero means not found: the entry for 1 * 2 must be gone once record 1 holds 5 and gives 10.
    EXPECT_EQ(Field("twice").FindSingle(*Text("2")), 0u);

    Field("twice").put_MethodText("f + 100");
    EXPECT_EQ(Field("twice").FindSingle(*Text("103")), 3u);
    Reopen();
    EXPECT_EQ(ReadRows(T())[0], (Row{"5", "NULL", "105"}));
}

TEST_F(CalculatedFieldTest, BadTextReadsAsNullAndACircleIsAnError) {
    AddField(kLong, kFieldNullable, {MakeRef<Prop_MethodSql>("missing +")}, "bad");
    EXPECT_EQ(ReadRows(T())[0][3], "NULL");
    // Setting a text that refers to its own field is accepted; the circle is reported when a
    // record is read.
    Field("bad").put_MethodText("bad + 1");
    EXPECT_ERROR(ERR_FIELD_METHOD_DEPENDS, Field("bad").ReadRecord(1));
}

TEST_F(CalculatedFieldTest, ARefusedDefaultExpressionLeavesTheOldDefault) {
    const String longSum = "40 +" + String(600, u' ') + "2";
    Field().put_DefaultExpression(longSum);
    EXPECT_ERROR(ERR_FIELD_WRONG_DEFAULT_EXPRESSION, Field().put_DefaultExpression("other + 1"));
    EXPECT_THROW(Field().put_DefaultExpression("1 +"), xException);
    Reopen();
    EXPECT_EQ(Field().get_DefaultExpression(), longSum);
    EXPECT_EQ(Field().ComputeDefaultValue()->get_LLong(), 42);

    Field().put_DefaultValue(Text("7").get());
    EXPECT_FALSE(Field().get_HasDefaultExpression());
}

}  // namespace
}  // namespace ork::test
