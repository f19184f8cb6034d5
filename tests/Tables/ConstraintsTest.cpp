/*
 * Tests how constraints and compound indexes are named, enforced, refused and dropped, on the
 * fixture's table T with its fields a, b and c. The tests make a change or a refused request, then
 * compare constraint names, field flags, rows or index lookups with what should be there. Many do
 * so after Reopen, so that the stored state is checked and not only the one in memory.
 */
#include "ORK/publ/Table/ORK_TableNames.h"
#include "tests/Tables/TableTest.h"

namespace ork::test {
namespace {

using Constraints = TableTest;
using Names = std::vector<String>;

TEST_F(Constraints, AreOrderedByKindNamedAndKeptAcrossReopening) {
    AddFieldConstraint(Field("c"), EConstraintKind::kIndex);
    AddFieldConstraint(Field("b"), EConstraintKind::kUnique);
    AddFieldConstraint(Field("b"), EConstraintKind::kUnique);
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey)->put_Name("key");
    // The third argument makes this constraint a passing one: it is missing from the names
    // expected after the reopening.
    T().CreateConstraint("fleeting", EConstraintKind::kIndex, true,
                         *MakeProperties({MakeRef<Prop_Indexed>(&Field("a"))}));
    Reopen();

    // The order is primary key, unique, index, though they were created the other way round. Names
    // are built from kind, table and field, and the second unique constraint on b gets a 1 to stay
    // distinct.
    EXPECT_EQ(ConstraintNames(), (Names{"key", "U_T_b", "U_T_b1", "I_T_c"}));
    EXPECT_TRUE(IsPrimaryKey(Field("a")));
    EXPECT_FALSE(Field("a").get_Nullable());

    // Names match regardless of case. U_T_b1 still covers b, so the field stays unique until that
    // one is dropped as well.
    T().get_Constrainable().DropConstraint("u_t_B");
    EXPECT_TRUE(Field("b").get_Unique());
    T().get_Constrainable().DropConstraint("U_T_b1");
    T().get_Constrainable().DropConstraint("I_T_c");
    Reopen();
    EXPECT_FALSE(Field("b").get_Unique());
    EXPECT_FALSE(Field("c").get_Indexed());
    EXPECT_EQ(ConstraintNames(), Names{"key"});
}

TEST_F(Constraints, BadRequestsAreRefused) {
    // The first two cases below need this key: one asks for a second primary key, the other reuses
    // the name PK_T_a in different case.
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    const auto twoFields =
        MakeRef<ArrayOfSmartPtrs<I_Field>>(std::vector<smart_ptr<I_Field>>{&Field("b"), &Field("c")});
    // The property decides most of the errors. A missing or unrelated one counts as a required
    // property not given; a table in place of a field, or an empty check condition, counts as the
    // wrong type; a list of two fields is not supported for a unique constraint.
    const struct {
        ErrorCode code;
        const char* name;
        EConstraintKind kind;
        smart_ptr<I_Property> property;
    } cases[] = {
        {ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED, "", EConstraintKind::kPrimaryKey,
         MakeRef<Prop_PrimaryKey>(&Field("b"))},
        {ERR_CONSTRAINT_NAME_NOT_UNIQUE, "pk_t_A", EConstraintKind::kUnique,
         MakeRef<Prop_Unique>(&Field("b"))},
        {ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, "", EConstraintKind::kUnique, nullptr},
        {ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, "", EConstraintKind::kIndex,
         MakeRef<PropertyString>("IndexName", "x")},
        {ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, "", EConstraintKind::kIndex, MakeRef<Prop_Indexed>(&T())},
        {ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, "", EConstraintKind::kCheck, MakeRef<Prop_MethodSql>("")},
        {ERR_FEATURE_NOT_SUPPORTED, "", EConstraintKind::kUnique, MakeRef<Prop_Unique>(twoFields)},
        {ERR_FEATURE_NOT_SUPPORTED, "", EConstraintKind::kForeignKey, nullptr},
    };
    for (const auto& entry : cases) {
        EXPECT_ERROR(entry.code,
                     T().CreateConstraint(entry.name, entry.kind, false, *MakeProperties({entry.property})));
    }
    EXPECT_ERROR(ERR_CONSTRAINT_NOT_FOUND, T().get_Constrainable().DropConstraint("none"));
    // Only the key from the start may remain, which shows that no refused request left a
    // constraint behind.
    EXPECT_EQ(ConstraintNames(), Names{"PK_T_a"});
    EXPECT_FALSE(Field("b").get_Unique());
}

TEST_F(Constraints, RefusalByTheStoredRecordsChangesNothing) {
    T().CreateField("flag", EValueType::kBoolean, kFieldNullable);
    Field("b").put_Indexed(true);
    // The null in a and the repeated 1 in b, c and flag each break one of the keys requested
    // below.
    AddRows({{kNull, 1, 1, 1}, {2, 1, 1, 1}});
    const Grid before = ReadGrid();

    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION,
                 AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey));
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION,
                 AddFieldConstraint(Field("b"), EConstraintKind::kPrimaryKey));
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, Field("c").put_Unique(true));
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, Field("flag").put_Unique(true));
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, AddCompoundIndex("bc", {"b", "c"}, true));

    // The first round checks the state in memory; the loop's step then reopens, so the second
    // checks what was stored.
    for (int round = 0; round < 2; ++round, Reopen()) {
        EXPECT_EQ(Field("a").get_Flags(), kFieldNullable);
        EXPECT_EQ(Field("b").get_Flags(), kFieldNullable | kFieldIndexed);
        EXPECT_EQ(Field("c").get_Flags(), kFieldNullable);
        // No line here asks for I_T_flag: the index is expected to come with the Boolean field
        // itself.
        EXPECT_EQ(ConstraintNames(), (Names{"I_T_flag", "I_T_b"}));
        EXPECT_EQ(mDatabase->FindIndex("bc"), nullptr);
        EXPECT_EQ(ReadGrid(), before);
    }
}

TEST_F(Constraints, KeysRefuseDuplicatesButNotNulls) {
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    AddFieldConstraint(Field("b"), EConstraintKind::kUnique);
    AddRows({{1, 1}, {2, kNull}, {3, kNull}});

    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, Add({2, 5}));
    // After the refusal the table can name the stored record that holds the same key, here record
    // 2 with a = 2.
    EXPECT_EQ(T().FindDuplicateRecord(), 2u);
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, Add({4, 1}));
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, Update(3, "a", 1));
    // Writing a record's own key back is no duplicate, so this must pass.
    Update(1, "a", 1);
    // No stored record has 7, but the two records of this one update would share it.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, UpdateAll({2, 3}, "b", 7));
    UpdateAll({1, 2, 3}, "b", kNull);
    EXPECT_EQ(ReadGrid(), (Grid{{1, kNull, kNull}, {2, kNull, kNull}, {3, kNull, kNull}}));
}

TEST_F(Constraints, DisabledKeyLetsDuplicatesIn) {
    const smart_ptr<I_Constraint> key = AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    Add({1});
    key->put_IsEnabled(false);
    // The duplicate is accepted while the key is off, and deleted before the key is switched on
    // again, so that enabling meets a single 1.
    T().DeleteRecord(Add({1}));
    key->put_IsEnabled(true);
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, Add({1}));
}

TEST_F(Constraints, CompoundIndexesKeepTheirOwnFilesThroughDropsAndRebuilds) {
    AddRows({{1, 2, 3}, {4, 5, 6}});
    AddCompoundIndex("ab", {"a", "b"}, false);
    AddCompoundIndex("bc", {"b", "c"}, true);
    AddCompoundIndex("ca", {"c", "a"}, false);
    EXPECT_ERROR(ERR_CONSTRAINT_NAME_NOT_UNIQUE, AddCompoundIndex("AB", {"a", "c"}, false));
    T().DropCompoundIndex(*T().get_CompoundIndex(1));
    Reopen();
    AddCompoundIndex("cb", {"c", "b"}, false);
    T().get_Constrainable().get_Constraint("ca")->put_Name("renamed");
    T().Reindex();
    Reopen();

    EXPECT_EQ(T().get_CompoundIndexCount(), 3);
    // Keys are given in the index's own field order. Record 2 is {4, 5, 6}, so bc finds it by {5,
    // 6} and cb by {6, 5}; record 1 is {1, 2, 3}, so the renamed ca finds it by {3, 1}. A mix-up
    // between the files after the drop of ab would show here.
    EXPECT_EQ(FindKey("bc", {5, 6}), RecIDs{2});
    EXPECT_EQ(FindKey("renamed", {3, 1}), RecIDs{1});
    EXPECT_EQ(FindKey("cb", {6, 5}), RecIDs{2});
}

TEST_F(Constraints, CompoundIndexWithoutAFileIsRefilled) {
    AddCompoundIndex("ab", {"a", "b"}, true);
    Add({1, 2});
    T().get_CompoundIndex(1)->ThrowOut();
    Reopen();
    // The refusal proves that the index was refilled from the stored record; an empty one would
    // let the second {1, 2} in.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, Add({1, 2}));
}

TEST_F(Constraints, CompoundIndexTakesAnyFieldNames) {
    for (const char* name : {"a,x", "q\"", "q\"`"}) {
        T().CreateField(name, EValueType::kLong);
    }
    AddCompoundIndex("odd", {"a,x", "a", "q\""}, false);
    AddCompoundIndex("odder", {"a", "q\"`"}, false);
    Reopen();
    // A name with a double quote is put between backticks instead. One that has both kinds cannot
    // be quoted, so listing the second index fails although creating it worked.
    EXPECT_EQ(MakeQuotedNameList(*T().get_CompoundIndex(1)), "\"a,x\",\"a\",`q\"`");
    EXPECT_ERROR(ERR_FIELD_BAD_NAME, MakeQuotedNameList(*T().get_CompoundIndex(2)));
    EXPECT_ERROR(ERR_INTERNAL_ERROR, ParseFieldNameList(T(), "a,gone,"));
}

TEST_F(Constraints, CompoundIndexFollowsTheTablesKey) {
    const EncryptionKey key("secret", 6);
    CreateVarCharField(T(), "text", 40, kFieldNullable);
    AddCompoundIndex("at", {"a", "text"}, true);
    // Each call stores the same values, so the second one has to hit the unique index.
    const auto addRow = [&] {
        T().SetBlank();
        Field("text").put_Value(*CreateValueString(u"confidential"));
        T().AddRecord();
    };
    addRow();
    QueryAs<I_Encryptable>(&T())->Encrypt(&key);
    Reopen();

    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, T().FirstRecord());
    QueryAs<I_Encryptable>(&T())->put_EncryptionKey(&key);
    // The duplicate is found only if the index can be searched under the key just given to the
    // table.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, addRow());
    EXPECT_TRUE(IsSound());
}

}  // namespace
}  // namespace ork::test
