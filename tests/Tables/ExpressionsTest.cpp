/*
 * Tests check conditions, calculated fields and the indexes built on them. The fixture adds two
 * helpers that create a check or a calculated LONG field from an expression; the tests then change
 * the inputs and see whether violations, lookups and soundness follow.
 */
#include "tests/Tables/TableTest.h"

namespace ork::test {
namespace {

class Expressions : public TableTest {
protected:
    void AddCheck(const String& inName, const String& inCondition) {
        T().CreateConstraint(inName, EConstraintKind::kCheck, false,
                             *MakeProperties({MakeRef<Prop_MethodSql>(inCondition)}));
    }

    void AddCalculated(const String& inName, const String& inMethod, FieldFlags inFlags = kFieldNullable) {
        CreateFieldWithMethod(T(), inName, EValueType::kLong, inFlags, inMethod);
    }
};

TEST_F(Expressions, CheckGuardsStoredNewAndChangedRecords) {
    AddRows({{1, 2}, {5, 9}});
    // Record 2 has a = 5, so a stored record already breaks the condition.
    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, AddCheck("small", "a < 5"));
    AddCheck("", "a < b" + String(600, u' ') + "and b < 100");
    Reopen();
    // Without a given name, the constraint is named after the table and the fields in its
    // condition, b once though it occurs twice.
    EXPECT_EQ(ConstraintNames(), std::vector<String>{"CK_T_a_b"});

    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, Add({3, 100}));
    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, Update(1, "a", 2));
    // Record 2 would pass with 4 < 9 while record 1 fails with 4 < 2, so the check must read each
    // updated record and not the current one.
    T().put_RecID(2);
    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, UpdateAll({1, 2}, "a", 4));
    UpdateAll({1, 2}, "b", 6);
    EXPECT_EQ(ReadGrid(), (Grid{{1, 6, kNull}, {5, 6, kNull}}));

    // The check goes with the field it reads; otherwise the next record could not be added.
    T().DropField(Field("b"));
    Add({1000});
    mDatabase->DropTable(&T());
}

TEST_F(Expressions, IndexesOverCalculatedFieldsFollowTheirInputs) {
    AddCalculated("total", "a + b");
    AddCalculated("twice", "total * 2", kFieldNullable | kFieldIndexed);
    AddCompoundIndex("ct", {"c", "total"}, false);
    AddRows({{1, 10, 0}, {2, 20, 0}, {3, 30, 0}});

    Update(1, "b", 40);
    UpdateAll({1, 2}, "a", 5);
    T().AssignFieldValue(Field("a"), RecIDs{3}, *CreateValueLLong(15));
    T().DeleteRecord(2);
    Reopen();

    // Records 1 and 3 both reach a total of 45, as 5 + 40 and 15 + 30, and so 90 for twice.
    EXPECT_EQ(Find("twice", 90), (RecIDs{1, 3}));
    EXPECT_EQ(FindKey("ct", {0, 45}), (RecIDs{1, 3}));
    EXPECT_TRUE(IsSound());
    EXPECT_ERROR(ERR_FIELD_METHOD_DEPENDS, T().DropField(Field("a")));
}

TEST_F(Expressions, CalculatedKeyRefusesOnlyRealDuplicates) {
    AddCalculated("total", "a + b", kFieldNullable | kFieldUnique);
    AddRows({{0, 1}, {0, 2}, {0, 4}});
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, Add({1, 1}));

    // The first record takes over the key that the second gives up.
    UpdateAll({1, 2}, "a", 1);
    // Record 1 would get 3, which is free, but record 2 would get 4, which record 3 holds. Record
    // 1 must then still be found under 2.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, UpdateAll({1, 2}, "a", 2));
    EXPECT_EQ(Find("total", 2), RecIDs{1});
    EXPECT_TRUE(IsSound());
}

TEST_F(Expressions, CalculatedFieldReadsItsConvertedInput) {
    T().CreateField("real", EValueType::kDouble);
    AddCalculated("tenfold", "\"real\" * 10", kFieldNullable | kFieldIndexed);
    T().SetBlank();
    Field("real").put_Value(*CreateValueDouble(1.5));
    T().AddRecord();

    T().ConvertField(Field("real"), EValueType::kLong);
    // The conversion turns 1.5 into 1, so the indexed result has to move from 15 to 10.
    EXPECT_EQ(Find("tenfold", 10), RecIDs{1});
}

TEST_F(Expressions, IdentityFieldIsAKeyByItself) {
    T().CreateField("id", EValueType::kULong, kFieldIdentity);
    AddFieldConstraint(Field("id"), EConstraintKind::kPrimaryKey);
    AddCompoundIndex("ai", {"a", "id"}, true);
    AddCheck("few", "id <= 2");
    AddRows({{7}, {7}});
    // The identity numbers the records itself; the third would get 3 and break the check.
    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, Add({7}));
    EXPECT_EQ(FindKey("ai", {7, 2}), RecIDs{2});
}

}  // namespace
}  // namespace ork::test
