/*
 * Checks a foreign key whose two ends lie in one table: when it is refused, which changes it
 * blocks, how its cascades run and how it goes away. AddForeignKey needs the referenced field a to
 * be unique or a primary key, so the tests see to that first. Link counts, lookups and IsSound
 * then show whether links and indexes followed.
 */
#include "tests/Tables/TableTest.h"

namespace ork::test {
namespace {

/// b references a, in the same table.
class ForeignKeys : public TableTest {
protected:
    void AddForeignKey(EOnDeletion inOnDeletion, EOnUpdate inOnUpdate = EOnUpdate::kRestrict) {
        T().CreateConstraint(
            "parent", EConstraintKind::kForeignKey, false,
            *MakeProperties({MakeRef<PropertyIUnknown>("Key", &Field("a")),
                             MakeRef<PropertyIUnknown>("Ptr", &Field("b")),
                             MakeRef<Prop_OnDeletion>(inOnDeletion), MakeRef<Prop_OnUpdate>(inOnUpdate)}));
    }
};

TEST_F(ForeignKeys, RefusedOneLeavesNoLinkAndNoIndex) {
    AddRows({{1, 2}});
    // Field a has no unique key yet, so the first call is refused for that. Once a is unique, the
    // row {1, 2} is the obstacle: no record has a = 2.
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, AddForeignKey(EOnDeletion::kRestrict));
    Field("a").put_Unique(true);
    EXPECT_ERROR(ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED,
                 AddForeignKey(EOnDeletion::kRestrict));
    EXPECT_FALSE(Field("b").get_Indexed());
    EXPECT_EQ(T().get_LinkCount(), 0);
}

TEST_F(ForeignKeys, HoldOnToTheKeyOfTheirOwnField) {
    AddFieldConstraint(Field("c"), EConstraintKind::kPrimaryKey);
    Field("a").put_Unique(true);
    AddForeignKey(EOnDeletion::kRestrict);
    AddRows({{1, 1, 1}, {2, 1, 2}});
    Reopen();

    // Both a = 3 and c = 3 are free, so b = 9, which no a holds, is the one ground for refusal.
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Add({3, 9, 3}));
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Update(1, "a", 5));
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, T().DeleteRecord(1));
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY, T().DropField(Field("a")));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, T().Truncate());
    T().get_Constrainable().DropConstraint("PK_T_c");

    T().ConvertField(Field("b"), EValueType::kLLong, kFieldNullable | kFieldIndexed);
    Reopen();
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Update(2, "b", 9));

    T().DropField(Field("b"));
    EXPECT_EQ(mDatabase->get_LinkCount(), 0u);
    T().DropField(Field("a"));
}

TEST_F(ForeignKeys, CascadesKeepCompoundIndexesInStep) {
    Field("a").put_Unique(true);
    AddForeignKey(EOnDeletion::kSetNull, EOnUpdate::kCascade);
    AddCompoundIndex("bc", {"b", "c"}, false);
    AddRows({{1, 1, 0}, {2, 1, 0}});

    // Record 1 refers to itself, so the new 5 must reach its own b as well as that of record 2.
    Update(1, "a", 5);
    EXPECT_EQ(FindKey("bc", {5, 0}), (RecIDs{1, 2}));
    T().DeleteRecord(1);
    EXPECT_EQ(FindKey("bc", {kNull, 0}), RecIDs{2});
    EXPECT_TRUE(IsSound());
}

TEST_F(ForeignKeys, TableThatRefersOnlyToItselfCanBeDropped) {
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    AddForeignKey(EOnDeletion::kRestrict);
    AddRows({{1, 1}, {2, 1}});
    I_TableEx& other = *mDatabase->CreateTableEx("other");
    other.CreateField("up", EValueType::kLong, kFieldNullable);
    other.CreateConstraint("to_T", EConstraintKind::kForeignKey, false,
                           *MakeProperties({MakeRef<PropertyIUnknown>("Key", &Field("a")),
                                            MakeRef<PropertyIUnknown>("Ptr", other.get_Field("up"))}));

    // The other table's reference causes the refusal. Both links and both of T's constraints must
    // outlast the failed drop.
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY, mDatabase->DropTable(&T()));
    EXPECT_EQ(T().get_LinkCount(), 2);
    EXPECT_EQ(ConstraintNames(), (std::vector<String>{"PK_T_a", "parent"}));
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, T().DeleteRecord(1));

    mDatabase->DropTable(&other);
    mDatabase->DropTable(&T());
    Reopen();
    EXPECT_EQ(mDatabase->get_TableCount(), 0u);
    EXPECT_EQ(mDatabase->get_LinkCount(), 0u);
    EXPECT_TRUE(mDatabase->Diagnose());
}

TEST_F(ForeignKeys, DeletionCascadesAroundALongCycle) {
    constexpr int kLength = 20000;
    Field("a").put_Unique(true);
    // This row takes RecID 1, so key k lies in record k + 1 and DeleteRecord(2) removes key 1. Key
    // 20000 refers to key 1, 19999 to 20000 and so on, a cascade 20000 records long.
    Add({0, kNull});
    for (int key = 1; key <= kLength; ++key) {
        Add({key, key % kLength + 1});
    }
    // Added after the rows, since key 1 refers to key 2 before that record exists.
    AddForeignKey(EOnDeletion::kCascade);

    T().DeleteRecord(2);
    EXPECT_EQ(ReadGrid(), (Grid{{0, kNull, kNull}}));
    EXPECT_TRUE(IsSound());
}

}  // namespace
}  // namespace ork::test
